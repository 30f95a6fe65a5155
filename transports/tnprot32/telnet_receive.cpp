// The telnet receive machine and the answers to the host's option requests.
#include "telnet_protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tnprot32 {

using namespace telnet;

namespace {

// Which options the host may turn on for its side, and for ours; the settings-dependent
// options are decided in answer_remote/answer_local.
constexpr bool known_option(uint8_t option) {
    switch (option) {
    case BINARY:
    case ECHO:
    case SGA:
    case TIMING_MARK:
    case TERMINAL_TYPE:
    case END_OF_RECORD:
        return true;
    default:
        return false;
    }
}

void set_flag(WORD& flags, WORD bit, bool on) {
    flags = WORD(on ? (flags | bit) : (flags & ~bit));
}

} // namespace

bool TelnetProtocol::send_sequence(std::initializer_list<uint8_t> bytes) {
    return sink_->send_bytes(std::span(bytes.begin(), bytes.size())) >= 0;
}

// The host's WILL (want) or WONT. A refusal is always accepted and never answered with a fresh
// demand, and the host's agreement to our own request is not acknowledged again: either would
// let a host that answers every request keep both sides negotiating for ever.
bool TelnetProtocol::answer_remote(uint8_t option, bool want) {
    uint8_t& entry = remote_[option];
    const uint8_t current = entry;
    if (current == (want ? kOn : kOff)) return true;
    bool on = false;
    if (want && known_option(option)) {
        on = true;
        if (option == ECHO && controls_->echo_from == 0) on = false;
    }
    entry = on ? kOn : kOff;
    switch (option) {
    case BINARY:
        set_flag(flags_, TERM_READ_BINARY_RECEIVE, on);
        break;
    case ECHO:
        if (on) {
            controls_->line_editing = 0;
            controls_->erase_line_char = 255;
            flags_ |= TERM_READ_REMOTE_ECHO;
        } else {
            clear_flags(TERM_READ_REMOTE_ECHO | TERM_READ_ECHO_SHADOW);
        }
        break;
    case END_OF_RECORD:
        set_flag(flags_, TERM_READ_EOR_RECEIVE, on);
        break;
    default:
        break;
    }
    if (current == kRequested && (on || !want)) return true;
    return send_sequence({IAC, uint8_t(on ? DO : DONT), option});
}

// The host's DO (want) or DONT, for our side.
bool TelnetProtocol::answer_local(uint8_t option, bool want) {
    uint8_t& entry = local_[option];
    const uint8_t current = entry;
    if (current == (want ? kOn : kOff)) return true;
    bool on = false;
    if (want && known_option(option)) {
        on = true;
        if (option == TIMING_MARK) on = false;
        if (option == TERMINAL_TYPE && !has_term_type_list()) on = false;
    }
    entry = on ? kOn : kOff;
    if (option == BINARY) set_flag(flags_, TERM_READ_BINARY_SEND, on);
    if (option == END_OF_RECORD) set_flag(flags_, TERM_READ_EOR_SEND, on);
    // A timing mark is answered every time it is asked for: that answer is what the host waits for.
    if (current == kRequested && (on || !want) && option != TIMING_MARK) return true;
    return send_sequence({IAC, uint8_t(on ? WILL : WONT), option});
}

bool TelnetProtocol::send_term_type() {
    char* name = nullptr;
    if (term_type_cursor_) {
        char* p = term_type_cursor_;
        while (*p == ',') ++p;
        if (*p) {
            name = p;
            while (*p && *p != ',') ++p;
            if (*p) *p++ = '\0';
        }
        term_type_cursor_ = p;
    }
    std::vector<uint8_t> reply{IAC, SB, TERMINAL_TYPE, TT_IS};
    if (name) {
        const size_t length = strnlen(name, kMaxTermTypeName);
        for (size_t i = 0; i < length; ++i) {
            reply.push_back(uint8_t(name[i]));
            if (uint8_t(name[i]) == IAC) reply.push_back(IAC);
        }
    }
    reply.push_back(IAC);
    reply.push_back(SE);
    return sink_->send_bytes(reply) >= 0;
}

int TelnetProtocol::receive(std::span<const uint8_t> input, std::span<uint8_t> out,
                            size_t& consumed) {
    size_t produced = 0;
    consumed = 0;
    auto deliver = [&](uint8_t b) {
        if (!discard_) out[produced++] = b;
    };
    // Where the next IAC and CR lie; found once and reused until passed, so that plain data
    // is copied in runs and each byte is scanned only once per call.
    const uint8_t* const base = input.data();
    constexpr size_t kUnknown = SIZE_MAX;
    size_t next_iac = kUnknown, next_cr = kUnknown;
    auto find_from = [&](size_t& cached, uint8_t byte) {
        if (cached == kUnknown || cached < consumed) {
            const void* hit = std::memchr(base + consumed, byte, input.size() - consumed);
            cached = hit ? size_t(static_cast<const uint8_t*>(hit) - base) : input.size();
        }
        return cached;
    };
    // A doubled IAC is a data byte 255. Where they come densely, they and the short runs
    // between them are copied byte by byte: a search per run would cost more than the run.
    auto copy_doubled_iacs = [&](size_t& at) {
        // Locals only: stores through a byte pointer could alias anything held in memory.
        const uint8_t* const data = base;
        const size_t start = at, size = input.size();
        const bool watch_cr = remote_[BINARY] != kOn;
        const bool keep = !discard_;
        uint8_t* const first = out.data() + produced;
        uint8_t* dst = first;
        size_t pos = at;
        while (pos + 1 < size && data[pos] == IAC && data[pos + 1] == IAC) {
            if (keep) *dst++ = IAC;
            pos += 2;
            const size_t limit = std::min(size, pos + 16);
            size_t k = pos;
            for (; k < limit; ++k) {
                const uint8_t c = data[k];
                if (c == IAC || (watch_cr && c == '\r')) break;
                if (keep) *dst++ = c;
            }
            pos = k;
            if (k == limit) break; // a longer run: back to searching
        }
        produced += size_t(dst - first);
        at = pos;
        return pos != start;
    };
    while (consumed < input.size()) {
        if (state_ == State::Data) {
            size_t end = find_from(next_iac, IAC);
            if (remote_[BINARY] != kOn) end = std::min(end, find_from(next_cr, '\r'));
            if (end > consumed) {
                const size_t run = end - consumed;
                if (!discard_) {
                    std::memcpy(out.data() + produced, base + consumed, run);
                    produced += run;
                }
                consumed = end;
                continue;
            }
            if (copy_doubled_iacs(consumed)) continue;
        }
        const uint8_t b = input[consumed];
        switch (state_) {
        case State::Data:
            ++consumed;
            if (b == IAC) {
                state_ = State::AfterIac;
            } else {
                deliver(b);
                if (b == '\r' && remote_[BINARY] != kOn) state_ = State::AfterCr;
            }
            break;
        case State::AfterIac:
            ++consumed;
            switch (b) {
            case EOR:
                flags_ |= TERM_READ_END_OF_RECORD;
                state_ = State::Data;
                return int(produced);
            case NOP:
            case GA:
                state_ = State::Data;
                break;
            case DM:
                discard_ = false;
                state_ = State::Data;
                break;
            case SB:
                subnegotiation_length_ = 0;
                state_ = State::AfterSb;
                break;
            case WILL:
            case WONT:
            case DO:
            case DONT:
                state_ = b == WILL   ? State::AfterWill
                         : b == WONT ? State::AfterWont
                         : b == DO   ? State::AfterDo
                                     : State::AfterDont;
                // Data before a negotiation reaches the caller before the flags change.
                if (produced > 0) return int(produced);
                break;
            default:
                deliver(b);
                state_ = State::Data;
                break;
            }
            break;
        case State::AfterWill:
        case State::AfterWont:
        case State::AfterDo:
        case State::AfterDont: {
            ++consumed;
            const State verb = state_;
            state_ = State::Data;
            bool sent = true;
            if (verb == State::AfterWill || verb == State::AfterWont) {
                if (b == TIMING_MARK) discard_ = false;
                sent = answer_remote(b, verb == State::AfterWill);
            } else {
                sent = answer_local(b, verb == State::AfterDo);
            }
            if (!sent) return kNegotiationWriteFailed;
            break;
        }
        case State::AfterCr:
            if (b == '\n') {
                ++consumed;
                deliver(b);
                state_ = State::Data;
            } else if (b == 0) {
                ++consumed;
            } else {
                state_ = State::Data; // handled again as data
            }
            break;
        case State::AfterSb:
            ++consumed;
            state_ = b == TERMINAL_TYPE ? State::TermTypeSub : State::InSub;
            break;
        case State::TermTypeSub:
            ++consumed;
            state_ = State::InSub;
            if (b == TT_SEND && !send_term_type()) return kNegotiationWriteFailed;
            break;
        case State::InSub:
        case State::InSubAfterIac:
            ++consumed;
            if (++subnegotiation_length_ > kMaxSubnegotiation) {
                state_ = State::Data;
            } else if (state_ == State::InSub) {
                if (b == IAC) state_ = State::InSubAfterIac;
            } else {
                // IAC IAC inside a sub-negotiation is a data byte 255 of it.
                state_ = b == SE ? State::Data : State::InSub;
            }
            break;
        }
    }
    return int(produced);
}

} // namespace tnprot32
