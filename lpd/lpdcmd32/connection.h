// One LPD connection: buffered reads of bytes and tokens, sends, and the waits between them,
// which let the other connections run and give up on a client that stays silent too long.
#pragma once

#include "server_state.h"

#include "win/kernel.h"
#include "win/winsock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lpdcmd32 {

enum class TokenEnd { blank = 1, line_end = 2, zero = 3, too_long = 4 };

struct Token {
    std::string text;
    TokenEnd end = TokenEnd::zero;
};

class Connection {
  public:
    // `first_bytes`: what was read from the socket before the connection was served.
    Connection(SOCKET socket, const sockaddr_in& peer, std::string first_bytes = {})
        : socket_(socket), peer_(peer), first_bytes_(std::move(first_bytes)) {}

    // The next byte; 0 when the connection closed, failed or timed out (which also clears the
    // continue flag).
    uint8_t read_byte();
    // Bytes up to a blank, LF or 0 byte; at `limit` characters the error flag is set.
    Token read_token(size_t limit);
    // Exactly `count` bytes into `sink`, in pieces; false when the connection ended early.
    template <typename Sink> bool read_exactly(uint64_t count, Sink&& sink);
    bool send_text(std::string_view text);
    bool send_byte(uint8_t byte) {
        return send_text(std::string_view(reinterpret_cast<char*>(&byte), 1));
    }

    // Whether the client ends the connection within `wait_ms`, with nothing sent first; then
    // our side is closed for sending at once. Bytes that come instead are kept for the next
    // read.
    bool client_closes_within(int wait_ms);

    // The client's host name, by a reverse look-up of its address on the first call: the
    // look-up asks the name service, and only a queue that restricts hosts needs the name.
    const std::string& client_host();
    bool keep_going() const { return continuing_ && !error_ && !server().stop; }
    bool continuing() const { return continuing_; }
    void set_error() { error_ = true; }
    bool error() const { return error_; }

  private:
    bool fill();
    // Waits until the socket can be read (or, `sending`, written); false when the client has
    // been silent past the time limit or the server is stopping.
    bool wait_for_socket(bool sending);
    static constexpr int wait_slice_ms = 200;

    // A client that keeps sending a byte now and then is not idle, but it must still send at
    // least this much in every time-limit window, or it could hold the server indefinitely.
    static constexpr size_t least_bytes_per_window = 512;

    SOCKET socket_;
    sockaddr_in peer_;
    std::optional<std::string> client_host_;
    std::string first_bytes_;
    DWORD window_start_ = GetTickCount();
    size_t window_bytes_ = 0;
    // Room for a whole small job file per read: a job costs a few system calls, not one per
    // few hundred bytes.
    std::array<char, 16 * 1024> buffer_{};
    size_t buffered_ = 0;
    size_t next_ = 0;
    bool continuing_ = true;
    bool error_ = false;
};

template <typename Sink> bool Connection::read_exactly(uint64_t count, Sink&& sink) {
    while (count > 0) {
        if (next_ == buffered_ && !fill()) return false;
        size_t piece = std::min<uint64_t>(count, buffered_ - next_);
        if (!sink(std::string_view(buffer_.data() + next_, piece))) return false;
        next_ += piece;
        count -= piece;
    }
    return true;
}

} // namespace lpdcmd32
