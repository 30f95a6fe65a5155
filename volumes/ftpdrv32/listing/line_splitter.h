// The line splitter of long listings: received bytes in, non-empty lines ending in CR LF out,
// each a view into the splitter's own buffer, so that a line is never copied before it is
// parsed. Plain code over text, so that every way a listing can fall across receives is
// testable without a server.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace ftpdrv {

class LineSplitter {
  public:
    // No listing line is longer; a longer one is dropped whole, however it was received, so
    // that a server sending no line ends cannot take the process's memory.
    static constexpr std::size_t kLongestLine = 2046;

    void append(std::string_view bytes);

    // The next non-empty line ending in CR LF, without them (a lone CR or LF stays in the
    // line); none when more data is needed. The view lasts until the splitter is next changed.
    std::optional<std::string_view> next_line();
    // At the end of the data, once next_line has no more: what is left after the last CR LF,
    // when it is a line.
    std::optional<std::string_view> last_line();

    bool empty() const { return start_ == end_; }
    void clear();

  private:
    void bound_partial_line();

    std::vector<char> buffer_; // received bytes up to end_; those before start_ are cut already
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::size_t searched_ = 0; // no CR LF starts before this offset at or after start_
    bool discarding_ = false;  // inside a line longer than kLongestLine
};

} // namespace ftpdrv
