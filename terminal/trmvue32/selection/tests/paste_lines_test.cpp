// Pasted text cut into pieces: line ends, the 132-byte limit, translation and the stop.
#include "paste_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace trmvue32 {
namespace {

// The tests run text through PasteInPieces and collect each piece that the callback receives. The
// callback answers false once stop_after pieces have been taken; the default of -1 lets the whole
// text through.
std::vector<std::string> pieces_of(std::string_view text, int stop_after = -1,
                                   PasteTranslate translate = nullptr) {
    std::vector<std::string> sent;
    PasteInPieces(text, translate, [&](std::string_view piece) {
        sent.emplace_back(piece);
        return stop_after < 0 || int(sent.size()) < stop_after;
    });
    return sent;
}

TEST(PasteInPieces, CutsAtLineEndsAndTheLimit) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(pieces_of("ls -l\r\npwd"), (Pieces{"ls -l\r", "pwd"}));
    const std::string long_line(300, 'x');
    // 300 bytes without a line end split as 132 + 132 + 36.
    EXPECT_EQ(pieces_of(long_line),
              (Pieces{std::string(132, 'x'), std::string(132, 'x'), std::string(36, 'x')}));
    EXPECT_EQ(pieces_of(std::string(132, 'y') + "\n\nz"), (Pieces{std::string(132, 'y'), "z"}))
        << "no empty piece is sent";
    EXPECT_EQ(pieces_of("a\nb\nc", 2), (Pieces{"a", "b"})) << "stops when the session closed";
    // The literal is split because \x7fb would be read as one hex escape. The translation flips
    // bit 0x20, turning a into A, and returns -1 for 0x7f.
    EXPECT_EQ(pieces_of("a\x7f"
                        "b",
                        -1, [](unsigned char c) { return c == 0x7f ? -1 : c ^ 0x20; }),
              (Pieces{"AB"}))
        << "translated, a dropped byte left out";
}

} // namespace
} // namespace trmvue32
