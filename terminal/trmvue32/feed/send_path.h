// The send path: the terminal's own output echoed on the screen when the host will not echo it,
// then written to the transport, retried while the transport reports a write still in progress.
#pragma once

#include <optional>

namespace trmvue32 {

// The telnet transport's "Write still in progress".
inline constexpr int kWriteInProgress = -119;

class SendHost {
  public:
    // The screen's echo-needed bit, and its local mode (nothing goes to the host).
    virtual bool echo_needed() const = 0;
    virtual bool local_mode() const = 0;
    // The view's device context is held around the whole echo.
    virtual void acquire_dc() = 0;
    virtual void release_dc() = 0;
    // Shows one byte as if received: caret hidden, fed as a last byte, caret shown again.
    virtual void echo_byte(unsigned char byte) = 0;
    virtual int term_write(int count, const char* bytes) = 0;
    // The transport is still busy with an earlier write: let the program run a while.
    virtual void wait_for_write_progress() = 0;

  protected:
    ~SendHost() = default;
};

// Sends count bytes (at least one: a count of 0 sends the first byte). The result is that of the
// last write, or none when local mode kept the bytes from the host or there were no bytes.
std::optional<int> SendToHost(SendHost& host, int count, const char* bytes);

} // namespace trmvue32
