// The three host-output streams the benchmark feeds: plain text lines that scroll the screen,
// text in which every word has its own colours, and words placed by cursor addressing.
#pragma once

#include <cstddef>
#include <string>

namespace trmvue32::bench {

inline constexpr std::size_t kPlainTextBytes = 12u << 20;
inline constexpr std::size_t kColouredWordsBytes = 17u << 20;
inline constexpr std::size_t kAddressedWordsBytes = 3584u << 10;
inline constexpr std::size_t kRegionLinesBytes = 2u << 20;

// Lines of up to 79 characters, each ended by CR LF, so that an 80x24 screen scrolls.
std::string plain_text_lines(std::size_t bytes);
// Every word preceded by its own SGR (a rendition, a foreground and a background colour).
std::string coloured_words(std::size_t bytes);
// Every word preceded by a CUP to a row and column of its own on an 80x24 screen.
std::string addressed_words(std::size_t bytes);
// The plain lines inside a scrolling region of rows 3 to 22 (a status line above and below,
// as a full-screen program keeps them), every tenth line sent upwards by a reverse index at
// the region's top: each line feed at the region's bottom scrolls the region alone.
std::string region_lines(std::size_t bytes);

} // namespace trmvue32::bench
