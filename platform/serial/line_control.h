// LineControl: the modem lines of a port (carrier, ring, DSR and CTS in; DTR, RTS and break
// out), through the modem-control ioctls of a real line or the side channel of a virtual modem.
#pragma once

#include "win/types.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kvt::serial {

class LineControl {
  public:
    virtual ~LineControl() = default;
    // The MS_*_ON bits, or nullopt with the last error set.
    virtual std::optional<DWORD> status() = 0;
    // Each returns false with the last error set.
    virtual bool set_dtr(bool on) = 0;
    virtual bool set_rts(bool on) = 0;
    virtual bool set_break(bool on) = 0;
    // Waits, at most limit, until the bytes written to the line have left it; false with
    // ERROR_TIMEOUT when they had not.
    virtual bool drain(std::chrono::milliseconds limit) = 0;
};

// The line control of a port open on fd at linux_path, whose count of bytes written to the line
// is written: a virtual modem's side channel when one listens beside the path, else the ioctls
// on fd (a line without modem lines, as a bare pty, reports none and ignores changes). Null
// with the last error set when the side channel exists but cannot be reached.
std::unique_ptr<LineControl> open_line_control(int fd, const std::string& linux_path,
                                               const std::atomic<uint64_t>& written);

} // namespace kvt::serial
