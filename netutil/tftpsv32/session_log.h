// A copy's transfer log: lines go to a temporary file while the copy serves, and the whole
// session is appended to the log file at the end, so copies running side by side never
// interleave their lines.
#pragma once

#include <cstdarg>
#include <string>

#include "win/kernel.h"

namespace tftp {

class SessionLog {
  public:
    SessionLog() = default;
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Opens (or creates) the log file; logging stays off when it cannot be had. A verbose log
    // holds a line for every packet besides the lines of each transfer.
    void start(const std::string& log_file, bool debug, bool verbose);
    bool enabled() const { return log_ != INVALID_HANDLE_VALUE; }
    bool verbose() const { return verbose_ && enabled(); }
    bool debug() const { return debug_ && enabled(); }

    // A line of the transfer (its start, its end, an error), CR LF added; the first one
    // creates the temporary file.
    void line(const char* format, ...);
    // A line about one packet: only in a verbose log.
    void block_line(const char* format, ...);
    // Appends the session to the log file and removes the temporary file.
    void finish();
    // Appends the lines so far and starts a fresh temporary file with the next line; the log
    // file stays open.
    void append_session();

  private:
    void write_line(const char* format, va_list args);
    void stop();
    HANDLE log_ = INVALID_HANDLE_VALUE;
    HANDLE temp_ = INVALID_HANDLE_VALUE;
    bool debug_ = false;
    bool verbose_ = false;
};

} // namespace tftp
