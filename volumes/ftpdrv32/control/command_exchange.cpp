// Sending commands on the control connection and logging every line both ways for the
// protocol window, with passwords and accounts masked.
#include "control/code_sets.h"
#include "control/ftp_connection.h"
#include "protocol/protocol_window.h"

#include "volsw32.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace ftpdrv {

namespace {

constexpr std::size_t kProtocolTextLimit = 255;

bool verb_is(std::string_view line, std::string_view verb) {
    if (line.size() < verb.size() || (line.size() > verb.size() && line[verb.size()] != ' '))
        return false;
    return std::equal(verb.begin(), verb.end(), line.begin(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    });
}

} // namespace

std::string protocol_line_for(Direction direction, std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::string out = direction == Direction::sent ? "--> " : "<-- ";
    if (direction == Direction::sent && (verb_is(line, "PASS") || verb_is(line, "ACCT"))) {
        out.append(line.substr(0, 4));
        out += " ********";
        return out;
    }
    out.append(line.substr(0, kProtocolTextLimit));
    return out;
}

void log_protocol(FtpConnection& connection, Direction direction, std::string_view line) {
    connection.protocol_line = protocol_line_for(direction, line);
    add_protocol_line(connection, direction, connection.protocol_line);
}

namespace {

// The line as the server's code set has it; none when the library fails on it.
std::optional<std::string> outgoing(const FtpConnection& connection, std::string_view line) {
    if (!converts_text(connection)) return std::string(line);
    return text_to_remote(connection, line);
}

// The command after the Telnet refusals still waiting, so that both arrive whole and in order;
// the server is waited for no longer than for its reply.
int send_line(FtpConnection& connection, const std::string& converted) {
    std::string& pending = connection.reader.pending_answers;
    const int sent =
        pending.empty()
            ? send_all(connection.control_socket, converted, connection.reply_timeout_ms)
            : send_all(connection.control_socket, pending + converted, connection.reply_timeout_ms);
    pending.clear();
    return sent;
}

} // namespace

int send_command(FtpConnection& connection, std::string_view line) {
    connection.refusal.clear();
    const auto converted = outgoing(connection, line);
    if (!converted) return FSERR_NOBUFS;
    const int sent = send_line(connection, *converted);
    if (sent < 0) return sent;
    log_protocol(connection, Direction::sent, line);
    return 1;
}

int exchange_command(FtpConnection& connection, std::string_view line, std::span<char> text) {
    if (connection.control_socket == INVALID_SOCKET) return -9;
    connection.refusal.clear();
    const auto converted = outgoing(connection, line);
    if (!converted) return FSERR_NOBUFS;
    // A lost connection shows itself in the reply read that follows.
    if (send_line(connection, *converted) >= 0) log_protocol(connection, Direction::sent, line);
    if (connection.reply_text.capacity() > kReplyBlockStart) {
        connection.reply_text.clear();
        connection.reply_text.shrink_to_fit();
        connection.reply_text.reserve(kReplyBlockStart);
    }
    return read_reply(connection, text);
}

} // namespace ftpdrv
