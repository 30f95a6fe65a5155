// Reading and writing the modem's port with short read time-outs between message pumps.
#include "modem_line.h"

#include "win/serial.h"
#include "win/user.h"

namespace mrlwn32 {

// Drives the port through one receive buffer: fill adds whatever bytes arrive, and the line and
// byte readers take their part from the front and leave the rest for the next read. A command is a
// write followed by line reads until an expected result turns up. The waiting happens in fill,
// which pumps window messages and asks the abort callback between short reads. The port must be
// opened before it is read or written; opening again closes the earlier port and empties the
// buffer.
bool ModemLine::open(const std::string& port) {
    close();
    port_ = CreateFileA(port.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    if (port_ == INVALID_HANDLE_VALUE) return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetCommState(port_, &dcb)) {
        dcb.BaudRate = CBR_9600;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        SetCommState(port_, &dcb);
    }
    // What is there at once, else the first byte within a tenth of a second.
    COMMTIMEOUTS timeouts{MAXDWORD, MAXDWORD, 100, 0, 0};
    SetCommTimeouts(port_, &timeouts);
    EscapeCommFunction(port_, SETDTR);
    EscapeCommFunction(port_, SETRTS);
    return true;
}

void ModemLine::close() {
    if (port_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(port_);
    port_ = INVALID_HANDLE_VALUE;
    buffer_.clear();
}

bool ModemLine::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(port_, bytes.data(), DWORD(bytes.size()), &written, nullptr)) return false;
        // A write may take only part of the bytes, so the loop goes on with what is left.
        bytes.remove_prefix(written);
    }
    return true;
}

bool ModemLine::fill(std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Asked after the messages are pumped, so that a Cancel pressed just now is seen before
        // the next read. The flag lets the caller tell an abort from a time-out, as both give no
        // data.
        if (abort_ && abort_()) {
            aborted_ = true;
            return false;
        }
        char chunk[512];
        DWORD got = 0;
        // The read returns after a tenth of a second at most, so an empty result only leads to
        // another round until the deadline.
        if (!ReadFile(port_, chunk, sizeof chunk, &got, nullptr)) return false;
        if (got > 0) {
            buffer_.append(chunk, got);
            return true;
        }
    }
    return false;
}

std::optional<std::string> ModemLine::read_line(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The buffer is searched before any waiting, so a line already received is returned even
        // when the time is up. An unfinished line stays buffered after a time-out.
        size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (!fill(deadline)) return std::nullopt;
    }
}

std::optional<std::string> ModemLine::read_bytes(size_t n, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (buffer_.size() < n)
        if (!fill(deadline)) return std::nullopt;
    std::string bytes = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return bytes;
}

std::optional<std::string> ModemLine::command(const std::string& line,
                                              const std::vector<std::string>& results,
                                              std::chrono::milliseconds timeout) {
    if (!write(line + "\r")) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each line read gets only the time still left, so echoes and unexpected lines cannot
        // stretch the total wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        auto got = read_line(left);
        if (!got) return std::nullopt;
        // Results are matched as prefixes in the order given, so where one begins another, the
        // longer must come first in the list.
        for (const auto& result : results)
            if (got->starts_with(result)) {
                if (result == "CONNECT") {
                    // Skips "CONNECT" and the blank: "CONNECT 9600" gives "9600", and a bare
                    // "CONNECT" gives an empty rate.
                    rate_ = got->size() > 8 ? got->substr(8) : std::string();
                }
                return result;
            }
    }
    return std::nullopt;
}

void ModemLine::hang_up() {
    if (port_ == INVALID_HANDLE_VALUE) return;
    // What was written last (the goodbye) must leave the port before DTR drops, or the modem
    // may hang up with it still in the port's buffer. A line that takes nothing more is hung
    // up all the same.
    FlushFileBuffers(port_);
    EscapeCommFunction(port_, CLRDTR);
}

} // namespace mrlwn32
