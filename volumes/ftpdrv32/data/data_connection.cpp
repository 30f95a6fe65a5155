// Opening data connections in both directions.
#include "data/data_connection.h"

#include "session/session.h"

#include "win/kernel.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace ftpdrv {

namespace {

// Asks the socket itself for the far end, so the answer can't come from anything the server writes
// in a reply. `out` is left untouched on failure.
bool peer_address(SOCKET socket, in_addr& out) {
    sockaddr_in peer{};
    int length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == SOCKET_ERROR)
        return false;
    out = peer.sin_addr;
    return true;
}

} // namespace

// Resetting the handle makes a second call do nothing, so error paths and the final close may both
// call this on one socket.
void close_socket(SOCKET& socket) {
    if (socket != INVALID_SOCKET) closesocket(socket);
    socket = INVALID_SOCKET;
}

std::optional<PassiveAddress> parse_passive_reply(std::string_view text) {
    if (text.size() < 5) return std::nullopt;
    // Starts behind the three-digit code and its separator, or the 227 itself would be read as the
    // first number.
    std::size_t at = 4;
    while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    std::array<unsigned, 6> numbers{};
    for (std::size_t n = 0; n < numbers.size(); ++n) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
            // Stopping at a fourth digit keeps the value at 999 or less, so the multiplication
            // can't overflow before the range check.
            if (++digits > 3) return std::nullopt;
            ++at;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        numbers[n] = value;
        // The sixth number needs no separator: the text may end there or go on with anything but a
        // digit.
        if (n + 1 < numbers.size()) {
            if (at >= text.size() || (text[at] != ',' && text[at] != '.' && text[at] != ')'))
                return std::nullopt;
            ++at;
        }
    }
    PassiveAddress result;
    result.address.s_addr =
        htonl((numbers[0] << 24) | (numbers[1] << 16) | (numbers[2] << 8) | numbers[3]);
    // The port comes high byte first: 19,137 gives 19 * 256 + 137 = 5001.
    result.port = static_cast<WORD>(numbers[4] * 256 + numbers[5]);
    return result;
}

int open_passive(FtpConnection& connection, SOCKET& out) {
    exchange_command(connection, "PASV\r\n");
    // Kept apart from -1 because the file streams answer -2 by clearing the passive flag and going
    // on with PORT.
    if (connection.last_reply_code != 227) return -2;
    const auto passive = parse_passive_reply(connection.reply_text);
    in_addr server{};
    if (!passive || !peer_address(connection.control_socket, server)) return -1;
    // A reply naming another host would make us connect wherever the server says.
    if (passive->address.s_addr != server.s_addr || passive->port == 0) return -1;
    if (connect_stream(passive->address, passive->port, out) != 0) return -1;
    connection.flags3 |= kFlags3PassiveInUse;
    return 0;
}

// Runs at most twice: a permanent refusal of PORT clears the flag, and the second pass then
// returns before sending anything.
int set_up_port(FtpConnection& connection, SOCKET& listener) {
    while (true) {
        sockaddr_in local{};
        int length = sizeof local;
        if (getsockname(connection.control_socket, reinterpret_cast<sockaddr*>(&local), &length) ==
            SOCKET_ERROR)
            return last_socket_error();
        const bool send_port = connection.flags1 & kFlags1SendPort;
        // The control connection's local address is kept, so the listener sits on the interface
        // the server already talks to. Port 0 lets the system choose; without PORT the control
        // connection's own port stays, being FTP's default for data.
        if (send_port) local.sin_port = 0;

        close_socket(listener);
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET) return last_socket_error();
        const int on = 1;
        // Needed because the control connection already occupies this port.
        if (!send_port)
            setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
        setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
        int result = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            result = bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR
                         ? last_socket_error()
                         : 0;
            // Only -48 is tried again, five binds in all; after the last it is returned like other
            // errors.
            if (result != -48) break;
        }
        if (result == 0 && listen(s, 1) == SOCKET_ERROR) result = last_socket_error();
        // `accept_data` relies on this: a blocking accept would keep it from checking the time-out
        // and the control connection.
        if (result == 0) result = make_non_blocking(s);
        length = sizeof local;
        // Reads back the port the system chose, which PORT has to announce.
        if (result == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == SOCKET_ERROR)
            result = last_socket_error();
        if (result != 0) {
            closesocket(s);
            return result;
        }
        // Handed over only once it listens, so after an earlier error the caller has nothing to
        // close.
        listener = s;
        if (!send_port) return 0;

        const unsigned address = ntohl(local.sin_addr.s_addr);
        const unsigned port = ntohs(local.sin_port);
        char line[64];
        std::snprintf(line, sizeof line, "PORT %u,%u,%u,%u,%u,%u\r\n", (address >> 24) & 255,
                      (address >> 16) & 255, (address >> 8) & 255, address & 255, port >> 8,
                      port & 255);
        const int reply = exchange_command(connection, line);
        if (reply == kReplyPermanent) {
            // The server wants its default data port for the rest of the session.
            connection.flags1 &= ~kFlags1SendPort;
            continue;
        }
        if (reply == kReplyLost) {
            close_socket(listener);
            return FSERR_NOTCONN;
        }
        // With 1 the listener stays open and the transfer command is still sent, since callers
        // stop only at negative codes.
        return reply == kReplyCompletion ? 0 : 1;
    }
}

int accept_data(FtpConnection& connection, SOCKET& listener, SOCKET& out) {
    in_addr server{};
    if (!peer_address(connection.control_socket, server)) return FSERR_NOTCONN;
    const DWORD started = GetTickCount();
    while (true) {
        sockaddr_in peer{};
        int length = sizeof peer;
        SOCKET s = accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
        if (s == INVALID_SOCKET) {
            const int error = last_socket_error();
            if (error != -35) {
                close_socket(listener);
                return error;
            }
            // The unsigned difference stays right when the tick count wraps past zero.
            if (GetTickCount() - started > static_cast<DWORD>(connection.reply_timeout_ms)) {
                close_socket(listener);
                return FSERR_TIMEDOUT;
            }
            // A reply while we wait is the server giving up on the data connection (425):
            // waiting on would only end in the time-out.
            if (wait_for_socket(connection.control_socket, false, 0) == 1) {
                close_socket(listener);
                // Reading the reply here keeps it from being taken for the answer to a later
                // command.
                return read_reply(connection) == kReplyLost ? FSERR_NOTCONN : FSERR_BADREPLY;
            }
            pump_owner(connection);
            // Pauses between passes so the loop doesn't spin, yet wakes early for a connection.
            wait_for_socket(listener, false, 20);
            continue;
        }
        // Only the server may deliver the data: anyone else who connects first is turned away.
        if (peer.sin_addr.s_addr != server.s_addr) {
            closesocket(s);
            continue;
        }
        const int result = make_non_blocking(s);
        if (result != 0) {
            closesocket(s);
            close_socket(listener);
            return result;
        }
        // Tells the close that a final reply is still to be read. The listener stays open here for
        // the caller to close.
        connection.flags4 |= kFlags4Accepted;
        out = s;
        return 0;
    }
}

} // namespace ftpdrv
