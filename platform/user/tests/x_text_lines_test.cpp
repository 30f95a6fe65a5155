// Line ends between clipboard text and X selections, at the edges the X test does not reach:
// a lone CR or LF, text that already has the other side's ends, ends at either end.
#include "display/x11/x_text_lines.h"

#include <gtest/gtest.h>

using kvt::display::x11::text_for_x;
using kvt::display::x11::text_from_x;

namespace {

struct Case {
    const char* clipboard; // as a Win32 program has it
    const char* x;         // as an X program has it
};

// Each row converts both ways.
const Case round_trips[] = {
    {"", ""},
    {"one line", "one line"},
    {"a\r\nb\r\n", "a\nb\n"},
    {"\r\n\r\nend", "\n\nend"},
};

TEST(XTextLines, CrLfAndLfConvertBothWays) {
    for (const Case& c : round_trips) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(text_for_x(c.clipboard), c.x);
        EXPECT_EQ(text_from_x(c.x), c.clipboard);
    }
}

TEST(XTextLines, EndsAlreadyRightAndLoneCarriageReturnsStay) {
    EXPECT_EQ(text_for_x("a\rb\nc"), "a\rb\nc"); // no CR LF pair to fold
    EXPECT_EQ(text_from_x("a\r\nb"), "a\r\nb");  // an X program that wrote CR LF
    EXPECT_EQ(text_from_x("a\rb"), "a\rb");
}

} // namespace
