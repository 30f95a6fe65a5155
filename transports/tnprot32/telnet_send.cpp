// The telnet send path: end-of-line rules, special characters, local line editing, the seven
// commands of the command list and the negotiation a settings change starts.
#include "telnet_protocol.h"

namespace tnprot32 {

using namespace telnet;

namespace {

// Marks a write in progress for as long as the blocking send pumps messages, so that a write
// re-entered from a window procedure is refused instead of mixing its bytes in.
class WriteGuard {
  public:
    explicit WriteGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~WriteGuard() { flag_ = false; }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

  private:
    bool& flag_;
};

enum class Special { None, Break, AreYouThere, EraseChar, EraseLine, SendLine, Interrupt, Flush };

} // namespace

int TelnetProtocol::flush_send_buffer() {
    if (send_buffer_.empty()) return 0;
    std::vector<uint8_t> pending;
    pending.swap(send_buffer_);
    return sink_->send_bytes(pending);
}

void TelnetProtocol::buffer_byte(uint8_t b) {
    send_buffer_.push_back(b);
}

int TelnetProtocol::write(std::span<const uint8_t> bytes, bool end_of_record) {
    const bool line_editing = controls_->line_editing != 0;
    if (writing_ || (!send_buffer_.empty() && !line_editing)) return -119;
    WriteGuard guard(writing_);

    int accepted = 0;
    // A sequence that cannot be sent ends the write with what went before it.
    auto sequence_result = [&](int error) { return accepted > 0 ? accepted : error; };
    for (uint8_t c : bytes) {
        Special special = Special::None;
        if (c != 0) {
            const TelnetControls& k = *controls_;
            if (c == k.break_char)
                special = Special::Break;
            else if (c == k.are_you_there_char)
                special = Special::AreYouThere;
            else if (line_editing && c == k.erase_char_char)
                special = Special::EraseChar;
            else if (line_editing && c == k.erase_line_char)
                special = Special::EraseLine;
            else if (line_editing && c == k.send_line_char)
                special = Special::SendLine;
            else if (c == k.interrupt_char)
                special = Special::Interrupt;
            else if (c == k.flush_char)
                special = Special::Flush;
        }
        switch (special) {
        case Special::Break:
        case Special::AreYouThere:
        case Special::Interrupt:
        case Special::Flush: {
            if (special == Special::Interrupt || special == Special::Flush) {
                discard_ = true;
                remote_[TIMING_MARK] = kRequested;
            }
            if (int sent = flush_send_buffer(); sent < 0) return sent;
            int sent = 0;
            switch (special) {
            case Special::Break:
                sent = sink_->send_bytes(std::array<uint8_t, 2>{IAC, BRK});
                break;
            case Special::AreYouThere:
                sent = sink_->send_bytes(std::array<uint8_t, 2>{IAC, AYT});
                break;
            case Special::Interrupt:
                sent = sink_->send_bytes(std::array<uint8_t, 5>{IAC, DO, TIMING_MARK, IAC, IP});
                break;
            default:
                sent = sink_->send_bytes(std::array<uint8_t, 5>{IAC, DO, TIMING_MARK, IAC, AO});
                break;
            }
            if (sent < 0) return sequence_result(sent);
            ++accepted;
            continue;
        }
        case Special::EraseChar:
            if (!send_buffer_.empty()) send_buffer_.pop_back();
            continue;
        case Special::EraseLine:
            send_buffer_.clear();
            continue;
        case Special::SendLine:
            if (int sent = flush_send_buffer(); sent < 0) return sent;
            continue;
        case Special::None:
            break;
        }

        ++accepted;
        if (c == '\r') {
            // Our own WILL BINARY governs what we send; the host's binary side says nothing about
            // how it wants our end of line (RFC 856), and a CR LF there gives it a stray LF.
            if (local_[BINARY] == kOn) {
                buffer_byte('\r');
            } else if (controls_->end_of_line == 1 || remote_[ECHO] != kOn) {
                buffer_byte('\r');
                buffer_byte('\n');
            } else {
                buffer_byte('\r');
                buffer_byte(0);
            }
            if (line_editing)
                if (int sent = flush_send_buffer(); sent < 0) return sent;
        } else if (c == IAC) {
            // A data byte 255 is always doubled: sent once, the host would read it as a command.
            buffer_byte(IAC);
            buffer_byte(IAC);
        } else {
            buffer_byte(c);
        }
        if (send_buffer_.size() > kSendFlushAbove)
            if (int sent = flush_send_buffer(); sent < 0) return sent;
    }
    if (end_of_record) {
        buffer_byte(IAC);
        buffer_byte(EOR);
    }
    if (end_of_record || !line_editing)
        if (int sent = flush_send_buffer(); sent < 0) return sent;
    return accepted;
}

int TelnetProtocol::send_command(int command) {
    const bool line_editing = controls_->line_editing != 0;
    switch (command) {
    case 1:
        return sink_->send_bytes(std::array<uint8_t, 2>{IAC, AYT});
    case 2:
        return sink_->send_bytes(std::array<uint8_t, 2>{IAC, BRK});
    case 3:
    case 4:
        discard_ = true;
        remote_[TIMING_MARK] = kRequested;
        return sink_->send_bytes(
            std::array<uint8_t, 5>{IAC, DO, TIMING_MARK, IAC, uint8_t(command == 3 ? AO : IP)});
    case 5:
        if (line_editing && !send_buffer_.empty()) send_buffer_.pop_back();
        return 0;
    case 6:
        if (line_editing) send_buffer_.clear();
        return 0;
    case 7:
        if (line_editing) flush_send_buffer();
        return 0;
    default:
        return kBadCommand;
    }
}

int TelnetProtocol::start_negotiation(uint8_t option, bool local, bool remote, bool on) {
    if (local) {
        local_[option] = kRequested;
        if (!send_sequence({IAC, uint8_t(on ? WILL : WONT), option})) return -1;
    }
    if (remote) {
        remote_[option] = kRequested;
        if (!send_sequence({IAC, uint8_t(on ? DO : DONT), option})) return -1;
    }
    return 0;
}

int TelnetProtocol::renegotiate_settings() {
    const TelnetControls k = *controls_; // a copy: the block may go while requests pump
    int result = 0;
    // After a failed request the session may be gone with its block: nothing more is sent.
    auto start = [&](uint8_t option, bool local, bool remote, bool on) {
        if (result == 0 && start_negotiation(option, local, remote, on) < 0) result = -1;
    };
    if (k.character_type == 1) {
        flags_ |= TERM_READ_BINARY_SEND;
        if (!(remote_[BINARY] && local_[BINARY])) start(BINARY, true, true, true);
    } else {
        clear_flags(TERM_READ_BINARY_SEND);
        if (remote_[BINARY] || local_[BINARY]) start(BINARY, true, true, false);
    }
    const bool remote_echo = k.echo_from == 1;
    if (remote_echo)
        flags_ |= TERM_READ_REMOTE_ECHO;
    else
        clear_flags(TERM_READ_REMOTE_ECHO);
    if ((remote_[ECHO] != 0) != remote_echo) start(ECHO, false, true, remote_echo);
    if ((k.suppress_go_ahead != 0) != (local_[SGA] != 0))
        start(SGA, true, false, k.suppress_go_ahead != 0);
    if (k.end_of_record != 0) {
        flags_ |= TERM_READ_EOR_SEND;
        if (!(remote_[END_OF_RECORD] && local_[END_OF_RECORD]))
            start(END_OF_RECORD, true, true, true);
    } else if (remote_[END_OF_RECORD] || local_[END_OF_RECORD]) {
        clear_flags(TERM_READ_EOR_SEND);
        start(END_OF_RECORD, true, true, false);
    }
    return result;
}

} // namespace tnprot32
