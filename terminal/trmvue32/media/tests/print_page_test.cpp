// The text print's page reader: overstrikes, tabs, wrapping and page ends.
#include "print_page.h"

#include <gtest/gtest.h>

#include <string>

namespace trmvue32 {
namespace {

std::string attributes(const PrintPage& page, int line, int count) {
    std::string out;
    for (int c = 0; c < count; ++c) out += char('0' + page.cell(line, c).attribute);
    return out;
}

TEST(PrintPage, OverstrikesMakeBoldAndUnderline) {
    PrintPage page(66, 80);
    std::size_t at = 0;
    ASSERT_TRUE(page.read("abc\rabc\n\rabc\r___\n\rab \rab\r__", at));
    EXPECT_EQ(page.line_text(0), "abc");
    EXPECT_EQ(attributes(page, 0, 3), "222");
    EXPECT_EQ(attributes(page, 1, 3), "333");
    EXPECT_EQ(attributes(page, 2, 2), "44");
    EXPECT_TRUE(page.flagged(0));
    EXPECT_FALSE(page.flagged(3));
    EXPECT_EQ(page.line_text(3), " ");
}

TEST(PrintPage, TabsLineFeedsAndWrapping) {
    PrintPage page(66, 10);
    std::size_t at = 0;
    ASSERT_TRUE(page.read("ab\tc\nd\r\n0123456789XY", at));
    EXPECT_EQ(page.line_text(0), "ab");
    EXPECT_EQ(page.cell(1, 0).character, 'c'); // column 10 wrapped to the next row
    EXPECT_EQ(page.cell(2, 1).character, 'd'); // LF keeps the column
    EXPECT_EQ(page.line_text(3), "0123456789");
    EXPECT_EQ(page.line_text(4), "XY");
}

TEST(PrintPage, PagesEndAtFormFeedsAndAtTheLastLine) {
    PrintPage page(2, 80);
    std::size_t at = 0;
    const std::string text = "one\fa\r\nb\r\nc";
    ASSERT_TRUE(page.read(text, at));
    EXPECT_EQ(page.line_text(0), "one");
    page.clear();
    ASSERT_TRUE(page.read(text, at));
    EXPECT_EQ(page.line_text(0), "a");
    EXPECT_EQ(page.line_text(1), "b");
    page.clear();
    ASSERT_TRUE(page.read(text, at));
    EXPECT_EQ(page.line_text(0), "c");
    page.clear();
    EXPECT_FALSE(page.read(text, at));
    // A form feed at the start of a page is an empty page, not the end of the file.
    std::size_t again = 0;
    page.clear();
    EXPECT_TRUE(page.read("\fnext", again));
    page.clear();
    ASSERT_TRUE(page.read("\fnext", again));
    EXPECT_EQ(page.line_text(0), "next");
}

} // namespace
} // namespace trmvue32
