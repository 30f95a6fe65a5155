// The telnet protocol of one session, apart from its socket: the receive machine that turns the
// host's bytes into terminal data and answers option requests, the option tables, the send path
// with its end-of-line rules, special characters and local line editing, and the commands.
#pragma once

#include "trmlnk.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tnprot32 {

namespace telnet {
inline constexpr uint8_t SE = 240, NOP = 241, DM = 242, BRK = 243, IP = 244, AO = 245, AYT = 246,
                         EC = 247, EL = 248, GA = 249, SB = 250, WILL = 251, WONT = 252, DO = 253,
                         DONT = 254, IAC = 255, EOR = 239;
inline constexpr uint8_t BINARY = 0, ECHO = 1, SGA = 3, TIMING_MARK = 6, TERMINAL_TYPE = 24,
                         END_OF_RECORD = 25;
inline constexpr uint8_t TT_IS = 0, TT_SEND = 1;
} // namespace telnet

inline constexpr int kNegotiationWriteFailed = -117;
inline constexpr int kBadCommand = -120;
inline constexpr size_t kSendFlushAbove = 2048;
// A sub-negotiation is never longer than this in practice; one that is, is abandoned so that a
// host sending an endless one cannot swallow the session's data for ever.
inline constexpr size_t kMaxSubnegotiation = 4096;
inline constexpr size_t kMaxTermTypeName = 40;

// Where the protocol's bytes leave: the session's blocking send. Returns the length sent or a
// negated socket error.
class ByteSink {
  public:
    virtual int send_bytes(std::span<const uint8_t> bytes) = 0;

  protected:
    ~ByteSink() = default;
};

enum OptionState : uint8_t { kOff = 0, kOn = 1, kRequested = 2 };

class TelnetProtocol {
  public:
    TelnetProtocol(TelnetControls& controls, ByteSink& sink) : controls_(&controls), sink_(&sink) {}

    // Consumes bytes of input (at most its size) and writes terminal data to out, which must hold
    // at least input.size() bytes. Returns the data count, or -117 when an answer to the host
    // could not be sent; consumed tells how far the input was used.
    int receive(std::span<const uint8_t> input, std::span<uint8_t> out, size_t& consumed);

    // The send path: bytes typed or sent by the caller. Returns the bytes accepted (plus one per
    // special character whose sequence went out) or a negated socket error.
    int write(std::span<const uint8_t> bytes, bool end_of_record);
    // A command of the command list (1 to 7); -120 for any other number.
    int send_command(int command);
    // Sends what the send buffer holds; the buffer is empty afterwards whatever the outcome.
    int flush_send_buffer();
    bool send_buffer_empty() const { return send_buffer_.empty(); }

    // Asks the host to turn an option on or off on our side (WILL/WONT), its side (DO/DONT) or
    // both; -1 when a request could not be sent.
    int start_negotiation(uint8_t option, bool local, bool remote, bool on);
    // Brings the options in line with settings the user has just changed on a live session.
    int renegotiate_settings();

    // The caller's comma-separated terminal types, most preferred first; each SEND request of
    // the host takes the next one (the list is cut in place, as the caller expects).
    void set_term_type_cursor(char* list) { term_type_cursor_ = list; }
    bool has_term_type_list() const { return term_type_cursor_ != nullptr; }

    WORD flags() const { return flags_; }
    void clear_flags(WORD bits) { flags_ = WORD(flags_ & ~bits); }
    bool discarding() const { return discard_; }
    OptionState remote(uint8_t option) const { return OptionState(remote_[option]); }
    OptionState local(uint8_t option) const { return OptionState(local_[option]); }
    const TelnetControls& controls() const { return *controls_; }

  private:
    enum class State : uint8_t {
        Data,
        AfterIac,
        AfterWill,
        AfterWont,
        AfterDo,
        AfterDont,
        AfterCr,
        AfterSb,
        TermTypeSub,
        InSub,
        InSubAfterIac
    };

    bool answer_remote(uint8_t option, bool want);
    bool answer_local(uint8_t option, bool want);
    bool send_term_type();
    bool send_sequence(std::initializer_list<uint8_t> bytes);
    void buffer_byte(uint8_t b);
    int buffer_and_maybe_flush(uint8_t b);

    TelnetControls* controls_;
    ByteSink* sink_;
    State state_ = State::Data;
    size_t subnegotiation_length_ = 0;
    bool discard_ = false;
    bool writing_ = false;
    WORD flags_ = 0;
    std::array<uint8_t, 256> remote_{};
    std::array<uint8_t, 256> local_{};
    char* term_type_cursor_ = nullptr;
    std::vector<uint8_t> send_buffer_;
};

} // namespace tnprot32
