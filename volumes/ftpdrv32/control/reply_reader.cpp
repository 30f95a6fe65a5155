// The reply reader of the control connection: one reply, single- or multi-line (RFC 959), read
// byte by byte through the Telnet reader while the caller's windows stay alive.
#include "control/ftp_connection.h"

#include "win/kernel.h"

#include <algorithm>
#include <cctype>

namespace ftpdrv {

namespace {

bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The start of one line: what decides where a reply ends, kept apart from the stored text so
// that a reply cut at the text limit still ends where the server ends it.
struct LineHead {
    std::array<char, 4> chars{};
    std::size_t length = 0;

    void add(char c) {
        if (length < chars.size()) chars[length] = c;
        ++length;
    }
    bool has_code() const {
        return length >= 3 && is_digit(chars[0]) && is_digit(chars[1]) && is_digit(chars[2]);
    }
    int code() const { return (chars[0] - '0') * 100 + (chars[1] - '0') * 10 + (chars[2] - '0'); }
    char fourth() const { return length >= 4 ? chars[3] : '\0'; }
};

// Copies the text of each line after its code and separator into the caller's buffer.
class TextCopy {
  public:
    explicit TextCopy(std::span<char> out) : out_(out) {
        if (!out_.empty()) out_[0] = '\0';
    }
    void add_line(std::string_view line) {
        if (out_.empty() || line.size() <= 4) return;
        const std::size_t limit = std::min(kReplyCopyLimit, out_.size() - 1);
        const std::size_t n = std::min(line.size() - 4, limit - used_);
        std::copy_n(line.data() + 4, n, out_.data() + used_);
        used_ += n;
        out_[used_] = '\0';
    }

  private:
    std::span<char> out_;
    std::size_t used_ = 0;
};

} // namespace

int read_reply(FtpConnection& connection, std::span<char> text) {
    TelnetReader& reader = connection.reader;
    if (reader.socket == INVALID_SOCKET) return -9;

    connection.reply_text.clear();
    TextCopy copy(text);
    LineHead first;
    LineHead head;
    bool first_line = true;
    std::size_t line_start = 0;
    const DWORD started = GetTickCount();

    // A server that stops answering, or answers without end, leaves the reply stream out of
    // step: the connection cannot be used again.
    auto lose_connection = [&] {
        close_control_socket(reader);
        connection.control_socket = INVALID_SOCKET;
        connection.last_reply_code = 0;
        return kReplyLost;
    };
    std::size_t length = 0;
    while (true) {
        // The deadline holds however fast the bytes come.
        if (GetTickCount() - started > static_cast<DWORD>(connection.reply_timeout_ms))
            return lose_connection();
        char byte = 0;
        const int got = telnet_read(reader, &byte, 1);
        if (got == -35) {
            if (wait_for_socket(reader.socket, false, 20) < 0) return kReplyLost;
            continue;
        }
        if (got <= 0) return kReplyLost;
        if (++length > kReplyTextLimit) return lose_connection();

        if (connection.reply_text.size() < kReplyTextLimit) {
            if (connection.reply_text.size() + 1 >= connection.reply_text.capacity())
                connection.reply_text.reserve(connection.reply_text.capacity() + kReplyBlockStep);
            connection.reply_text += byte;
        }
        if (byte != '\n') {
            head.add(byte);
            continue;
        }

        const std::string_view line =
            std::string_view(connection.reply_text)
                .substr(std::min(line_start, connection.reply_text.size()));
        copy.add_line(line);
        log_protocol(connection, Direction::received, line);
        line_start = connection.reply_text.size();

        bool ends = false;
        if (first_line) {
            first = head;
            first_line = false;
            ends = !(first.has_code() && first.fourth() == '-');
        } else {
            ends = head.has_code() && head.code() == first.code() && head.fourth() == ' ';
        }
        head = LineHead{};
        if (ends) break;
    }

    const bool valid = first.has_code() && first.chars[0] >= '1' && first.chars[0] <= '5';
    connection.last_reply_code = valid ? first.code() : 0;
    return valid ? first.chars[0] - '0' : kReplyNoCode;
}

} // namespace ftpdrv
