// Line ends of received answers made into CR LF: LF and CR LF become CR LF, CR NUL becomes CR,
// a CR before any other byte is dropped; a CR at the end of one block is settled by the next.
#pragma once

#include <string>
#include <string_view>

namespace finger {

class LineEndConverter {
  public:
    std::string convert(std::string_view block);

  private:
    bool after_cr_ = false;
};

} // namespace finger
