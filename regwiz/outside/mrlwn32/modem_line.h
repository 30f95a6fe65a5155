// A modem on a COM port, driven the Hayes way: commands answered by result lines, a dial
// that ends in CONNECT or a refusal, then data until DTR is dropped. Every wait is bounded
// and keeps the caller's messages flowing, so that a Cancel can be pressed meanwhile.
#pragma once

#include "win/kernel.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrlwn32 {

class ModemLine {
  public:
    using Abort = std::function<bool()>;

    explicit ModemLine(Abort abort) : abort_(std::move(abort)) {}
    ~ModemLine() { close(); }
    ModemLine(const ModemLine&) = delete;
    ModemLine& operator=(const ModemLine&) = delete;

    bool open(const std::string& port);
    void close();
    bool is_open() const { return port_ != INVALID_HANDLE_VALUE; }

    bool write(std::string_view bytes);
    // Sends a command line and waits for one of the results; the result seen, or none on
    // time-out or abort.
    std::optional<std::string> command(const std::string& line,
                                       const std::vector<std::string>& results,
                                       std::chrono::milliseconds timeout);
    // The next line of data (without CR LF), or none.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);
    // Exactly n bytes of data, or none.
    std::optional<std::string> read_bytes(size_t n, std::chrono::milliseconds timeout);
    // Drops DTR, which ends the call.
    void hang_up();
    bool aborted() const { return aborted_; }
    // The digits of the last "CONNECT <rate>".
    const std::string& connect_rate() const { return rate_; }

  private:
    bool fill(std::chrono::steady_clock::time_point deadline);

    HANDLE port_ = INVALID_HANDLE_VALUE;
    std::string buffer_;
    std::string rate_;
    Abort abort_;
    bool aborted_ = false;
};

} // namespace mrlwn32
