// The reference library's terminal (state and screen layers, 80x24, no rendering), fed the
// same buffers as the core.
#pragma once

#include <cstddef>
#include <memory>

namespace trmvue32::bench {

class ReferenceTerminal {
  public:
    ReferenceTerminal();
    ~ReferenceTerminal();
    ReferenceTerminal(const ReferenceTerminal&) = delete;
    ReferenceTerminal& operator=(const ReferenceTerminal&) = delete;

    void feed(const char* bytes, std::size_t count);
    // A character from the screen, so that the work cannot be thrown away.
    int cell(int row, int column) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace trmvue32::bench
