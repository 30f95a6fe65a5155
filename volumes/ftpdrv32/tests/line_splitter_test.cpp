// The long listing's line splitter: each listing below is fed in pieces of every size from one
// byte to the whole, and must come out as the same lines.
// The expected lines were written by hand from the rules of a listing line: CR LF ends it, a
// lone CR or LF stays in it, an empty line is no line, a line of more than 2046 characters is
// dropped whole, and what follows the last CR LF is a line of its own.
#include "listing/line_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ftpdrv {
namespace {

using Lines = std::vector<std::string>;

// Feeds text in pieces of the given size, taking lines whenever the splitter has them.
Lines split(const std::string& text, std::size_t piece) {
    LineSplitter splitter;
    Lines lines;
    for (std::size_t at = 0;; at += piece) {
        while (const auto line = splitter.next_line()) lines.emplace_back(*line);
        if (at >= text.size()) break;
        splitter.append(std::string_view(text).substr(at, piece));
    }
    if (const auto line = splitter.last_line()) lines.emplace_back(*line);
    EXPECT_TRUE(splitter.empty());
    EXPECT_FALSE(splitter.last_line());
    return lines;
}

TEST(FtpLineSplitter, SameLinesHoweverTheListingArrives) {
    const std::string longest(2046, 'x');
    const std::string too_long(2047, 'y');
    const std::string far_too_long(5000, 'z');
    struct Case {
        const char* what;
        std::string text;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"plain lines", "one\r\ntwo\r\n", {"one", "two"}},
        {"empty lines vanish", "\r\none\r\n\r\n\r\ntwo\r\n\r\n", {"one", "two"}},
        {"only empty lines", "\r\n\r\n", {}},
        {"nothing", "", {}},
        {"a lone CR stays", "a\rb\r\nc\r\r\n", {"a\rb", "c\r"}},
        {"a bare LF stays", "a\nb\r\n\n\r\n", {"a\nb", "\n"}},
        {"CR LF CR LF after a CR", "a\r\r\n\r\nb\r\n", {"a\r", "b"}},
        {"an unended last line", "one\r\ntwo", {"one", "two"}},
        {"a last line ending in CR", "one\r\ntwo\r", {"one", "two\r"}},
        {"the longest line", longest + "\r\nnext\r\n", {longest, "next"}},
        {"the longest line last", "a\r\n" + longest, {"a", longest}},
        {"the longest line and a lone CR last", longest + "\r", {longest + "\r"}},
        {"one more is dropped", too_long + "\r\nnext\r\n", {"next"}},
        {"and so is one last", "a\r\n" + too_long, {"a"}},
        {"a line far too long", "a\r\n" + far_too_long + "\r\nb\r\n", {"a", "b"}},
        {"with a CR before its end", far_too_long + "\r\r\nb\r\n", {"b"}},
        {"with lone CRs and LFs inside", far_too_long + "\r" + far_too_long + "\n\r\nb", {"b"}},
        {"two dropped in a row", too_long + "\r\n" + far_too_long + "\r\n\r\nc\r\n", {"c"}},
        {"a dropped line unended", "a\r\n" + far_too_long, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t piece = 1; piece <= c.text.size() + 1; ++piece) {
            SCOPED_TRACE(piece);
            ASSERT_EQ(split(c.text, piece), c.lines);
            // Long texts are slow a byte at a time; their boundaries sit at the ends.
            if (c.text.size() > 64 && piece == 64) piece = c.text.size() - 64;
        }
    }
}

// A listing longer than any receive, taken a line at a time and a receive at a time as the
// reader does, gives every line once and in order.
TEST(FtpLineSplitter, ManyReceivesKeepEveryLine) {
    Lines expected;
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        expected.push_back("-rw-r--r-- 1 u g " + std::to_string(i * 37) + " Dec 18 18:00 f" +
                           std::to_string(i));
        text += expected.back() + "\r\n";
    }
    for (std::size_t piece : {std::size_t{2048}, std::size_t{65536}, std::size_t{4093}})
        EXPECT_EQ(split(text, piece), expected) << piece;
}

} // namespace
} // namespace ftpdrv
