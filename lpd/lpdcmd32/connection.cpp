// Reading and sending on a client connection. Every wait blocks on the socket with the serving
// lock let go, so a silent client costs no processor time and holds no other connection; a
// client that sends nothing for the configured time is given up.
#include "connection.h"

#include "serving_threads.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <algorithm>

namespace lpdcmd32 {

// Keeps the answer, so the look-up runs once per connection. The name is cut at its first dot and
// to 127 characters: "pc7.office.lan" becomes "pc7". A failed look-up or an empty result gives
// "NONE".
const std::string& Connection::client_host() {
    if (!client_host_) {
        std::string name = "NONE";
        if (LPSTR found = wraddr(peer_.sin_addr.s_addr, nullptr)) name = found;
        name = name.substr(0, std::min(name.find('.'), size_t(127)));
        client_host_ = name.empty() ? "NONE" : name;
    }
    return *client_host_;
}

bool Connection::wait_for_socket(bool sending) {
    DWORD last_progress = GetTickCount();
    for (;;) {
        if (server().stop) return false;
        DWORD now = GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // it is 512 ms.
        if (now - last_progress >= DWORD(server().client_timeout_ms)) return false;
        if (now - window_start_ >= DWORD(server().client_timeout_ms)) {
            // The count holds received bytes only. With 511 in an elapsed window the client is
            // given up, with 512 a new window starts.
            if (window_bytes_ < least_bytes_per_window) return false;
            window_start_ = now;
            window_bytes_ = 0;
        }
        // Built anew each round, because select overwrites the set it is given.
        WSock_fd_set ready{};
        ready.fd_count = 1;
        ready.fd_array[0] = socket_;
        // In slices, so that a stop is seen soon; the other connections run meanwhile.
        timeval slice{0, wait_slice_ms * 1000};
        int got;
        {
            // The braces take the serving lock back before the result is looked at and the shared
            // server state is read again.
            LetGo waiting;
            got = select(0, sending ? nullptr : &ready, sending ? &ready : nullptr, nullptr,
                         &slice);
        }
        if (got == SOCKET_ERROR) return false;
        if (got == 1) return true;
    }
}

// Call it only when the buffer is used up: it overwrites from the start. Bytes read before serving
// come first, in pieces: 20000 of them give 16384, then 3616.
bool Connection::fill() {
    if (!continuing_) return false;
    if (!first_bytes_.empty()) {
        size_t piece = std::min(first_bytes_.size(), buffer_.size());
        std::copy_n(first_bytes_.begin(), piece, buffer_.begin());
        first_bytes_.erase(0, piece);
        window_bytes_ += piece;
        buffered_ = piece;
        next_ = 0;
        return true;
    }
    for (;;) {
        int got = recv(socket_, buffer_.data(), int(buffer_.size()), 0);
        if (got > 0) {
            window_bytes_ += size_t(got);
            buffered_ = size_t(got);
            next_ = 0;
            return true;
        }
        // Reading is tried before waiting, so select is called only when nothing has arrived. A
        // result of 0 means the client closed its side, which ends the reading for good.
        if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK && wait_for_socket(false))
            continue;
        continuing_ = false;
        return false;
    }
}

bool Connection::client_closes_within(int wait_ms) {
    // Unread bytes mean that the client did send something first.
    if (!continuing_ || next_ < buffered_ || !first_bytes_.empty()) return false;
    WSock_fd_set readable{};
    readable.fd_count = 1;
    readable.fd_array[0] = socket_;
    timeval limit{wait_ms / 1000, (wait_ms % 1000) * 1000};
    int ready;
    {
        LetGo waiting;
        ready = select(0, &readable, nullptr, nullptr, &limit);
    }
    if (ready != 1) return false;
    // A socket is readable both when data came and when the peer closed; only recv tells which.
    int got = recv(socket_, buffer_.data(), int(buffer_.size()), 0);
    if (got > 0) {
        window_bytes_ += size_t(got);
        buffered_ = size_t(got);
        next_ = 0;
        return false;
    }
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return false;
    continuing_ = false;
    shutdown(socket_, SD_SEND);
    return true;
}

// A 0 may also be a byte the client sent; continuing() tells the two apart.
uint8_t Connection::read_byte() {
    if (next_ == buffered_ && !fill()) return 0;
    return uint8_t(buffer_[next_++]);
}

Token Connection::read_token(size_t limit) {
    Token token;
    for (;;) {
        uint8_t byte = read_byte();
        if (byte == ' ')
            token.end = TokenEnd::blank;
        else if (byte == '\n')
            token.end = TokenEnd::line_end;
        else if (byte == 0) {
            token.end = TokenEnd::zero;
            // A zero byte ends the reading even if the client really sent it.
            continuing_ = false;
        } else {
            token.text += char(byte);
            // Reaching the limit is already too long: with 128, a name of 127 characters passes,
            // and the 128th character fails it whatever follows.
            if (token.text.size() >= limit) {
                error_ = true;
                token.end = TokenEnd::too_long;
                return token;
            }
            continue;
        }
        return token;
    }
}

bool Connection::send_text(std::string_view text) {
    while (!text.empty()) {
        int sent = send(socket_, text.data(), int(text.size()), 0);
        if (sent > 0) {
            // send may take only part of the text, so the rest goes round again.
            text.remove_prefix(size_t(sent));
            continue;
        }
        if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK && wait_for_socket(true))
            continue;
        // Only the error flag is set: keep_going() turns false while continuing() may still be
        // true.
        error_ = true;
        return false;
    }
    return true;
}

} // namespace lpdcmd32
