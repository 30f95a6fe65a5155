// The Hayes-style command set of the virtual modem: command lines after "AT", result codes in
// words or numbers, dialling by a script of numbers, answering, the "+++" escape with its
// guard time, and the call ending by hang-up, by the remote end or by DTR.
#include "hayes_modem.h"

#include "win/serial.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace kvt::serial {
namespace {

// The entries stand in the order of the Result enum, because emit indexes the table with the
// enum's value; a new result needs its text at the same position. The numbers skip 5, which
// connect_codes uses for CONNECT 1200.
struct ResultText {
    std::string_view words;
    int number;
};

// Indexed by HayesModem::Result.
constexpr std::array<ResultText, 8> result_texts = {{
    {"OK", 0},
    {"CONNECT", 1},
    {"RING", 2},
    {"NO CARRIER", 3},
    {"ERROR", 4},
    {"NO DIALTONE", 6},
    {"BUSY", 7},
    {"NO ANSWER", 8},
}};

// The numeric codes of "CONNECT <rate>".
constexpr std::array<std::pair<DWORD, int>, 6> connect_codes = {{
    {1200, 5},
    {2400, 10},
    {4800, 11},
    {9600, 12},
    {14400, 13},
    {19200, 14},
}};

// The cast matters: toupper is undefined for a negative char, and line noise can hold bytes above
// 127.
char upper(char c) {
    return char(std::toupper(static_cast<unsigned char>(c)));
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The digits a number is looked up by: what a caller types between them does not count.
std::string normalised_number(std::string_view dialled) {
    // "T555-1234" becomes "5551234": the dial modifier goes as well as the dash, so the keys of
    // options_.numbers must be in this bare form to be found.
    std::string number;
    for (char c : dialled)
        if (is_digit(c) || c == '*' || c == '#') number += c;
    return number;
}

} // namespace

HayesModem::HayesModem(ModemOptions options) : options_(std::move(options)) {}

void HayesModem::receive(std::string_view bytes, TimePoint now) {
    // What fell due before these bytes came is settled first, so that a byte after a finished dial
    // or escape is taken in the new mode.
    advance(now);
    for (char c : bytes) {
        switch (mode_) {
        case Mode::Command:
            receive_command_byte(c);
            break;
        // The aborting byte is used up: it is neither echoed nor added to the command line. Bytes
        // after it in the same call are read as commands.
        case Mode::Dialing:
            // Any key aborts a dial.
            mode_ = Mode::Command;
            emit(Result::NoCarrier);
            break;
        case Mode::Data:
            receive_data_byte(c, now);
            break;
        }
        // A byte may itself make something due at the same instant, as the third plus does with a
        // guard time of zero, and the next byte must see the resulting mode.
        advance(now);
    }
}

void HayesModem::advance(TimePoint now) {
    now_ = now;
    if (mode_ == Mode::Dialing && now >= dial_done_) {
        // The outcomes without a call end in command mode; connect() replaces this with data mode.
        mode_ = Mode::Command;
        switch (dialing_.outcome) {
        case DialOutcome::Connect:
            connect();
            break;
        case DialOutcome::Busy:
            emit(Result::Busy);
            break;
        case DialOutcome::NoCarrier:
            emit(Result::NoCarrier);
            break;
        case DialOutcome::NoDialtone:
            emit(Result::NoDialtone);
            break;
        case DialOutcome::NoAnswer:
            emit(Result::NoAnswer);
            break;
        }
    }
    if (escape_done_ && now >= *escape_done_) {
        escape_done_.reset();
        // The three plusses are dropped here without being forwarded, so the remote end does not
        // see an escape that succeeded.
        plusses_ = 0;
        mode_ = Mode::Command; // online command state: the call stays up
        emit(Result::Ok);
    }
}

// At most one of the two is pending: an escape is timed only in data mode, and both hang_up and
// connect clear it.
std::optional<HayesModem::TimePoint> HayesModem::next_deadline() const {
    if (mode_ == Mode::Dialing) return dial_done_;
    return escape_done_;
}

void HayesModem::receive_command_byte(char c) {
    // Echo comes before the line runs, so the carriage return of "ATE0" is still echoed and
    // precedes the result code.
    if (echo_) output_ += c;
    switch (c) {
    case '\r':
        execute_line(std::move(line_));
        // A moved-from string has unspecified contents, so it is cleared before the next line
        // collects in it.
        line_.clear();
        break;
    case '\n':
        break;
    case '\b':
    case 127:
        if (!line_.empty()) line_.pop_back();
        break;
    default:
        line_ += c;
        break;
    }
}

void HayesModem::receive_data_byte(char c, TimePoint now) {
    // With a guard time of 1000 ms and the last byte at 0, plusses at 1000, 1200 and 1400 set
    // escape_done_ to 2400. Another byte at 2000 sends "+++" and itself on as data; at 2400
    // advance() has already entered command mode.
    bool starts_escape = plusses_ == 0 && now - last_data_byte_ >= options_.guard_time;
    bool continues_escape = plusses_ > 0 && plusses_ < 3 && now - last_plus_ <= options_.guard_time;
    if (c == '+' && (starts_escape || continues_escape)) {
        ++plusses_;
        last_plus_ = now;
        if (plusses_ == 3) escape_done_ = now + options_.guard_time;
    } else {
        // The held plusses go out before the byte, which keeps the data in the order typed.
        forward_escape_plusses();
        remote_received_ += c;
    }
    last_data_byte_ = now;
}

void HayesModem::forward_escape_plusses() {
    // Plusses that did not make an escape were data.
    remote_received_.append(size_t(plusses_), '+');
    plusses_ = 0;
    escape_done_.reset();
}

void HayesModem::execute_line(std::string line) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return;
    if (line.size() - start < 2 || upper(line[start]) != 'A' || upper(line[start + 1]) != 'T')
        return; // not a command: a modem ignores it
    std::string commands = line.substr(start + 2);
    commands_.push_back(commands);
    // The result is emitted after the whole line has run, so it follows the new settings: "ATV0"
    // answers "0" and "ATQ1" answers nothing. A bare "AT" gives OK.
    if (std::optional<Result> result = execute_commands(commands)) emit(*result);
}

std::optional<HayesModem::Result> HayesModem::execute_commands(std::string_view commands) {
    size_t i = 0;
    // Reads the digits at i and moves past them. Without digits the value is 0, so "ATH" equals
    // "ATH0".
    auto parameter = [&]() {
        int value = 0;
        while (i < commands.size() && is_digit(commands[i]))
            value = value * 10 + (commands[i++] - '0');
        return value;
    };
    // Commands run as they are read, and an error does not undo the earlier ones: "ATE0J" turns
    // echo off, then returns ERROR.
    while (i < commands.size()) {
        char command = upper(commands[i++]);
        switch (command) {
        case ' ':
            break;
        case 'E':
            echo_ = parameter() != 0;
            break;
        case 'V':
            verbal_ = parameter() != 0;
            break;
        case 'Q':
            quiet_ = parameter() != 0;
            break;
        case 'Z':
            parameter();
            reset();
            break;
        case 'H':
            if (parameter() == 0) hang_up();
            break;
        case 'A':
            answer();
            return std::nullopt;
        // The rest of the line is the number, so no command can follow a dial.
        case 'D':
            dial(commands.substr(i));
            return std::nullopt;
        case 'O':
            parameter();
            if (!carrier_) return Result::Error;
            mode_ = Mode::Data;
            // The guard time counts from the return to data mode; a plus typed right after it is
            // data.
            last_data_byte_ = now_;
            emit(Result::Connect);
            return std::nullopt;
        case 'S': {
            int reg = parameter();
            if (i < commands.size() && commands[i] == '=') {
                ++i;
                registers_[reg] = parameter();
            } else if (i < commands.size() && commands[i] == '?') {
                ++i;
                char text[8];
                // The mask keeps the value within 0 to 255, three digits that fit the buffer. A
                // register not set before reads as "000".
                std::snprintf(text, sizeof text, "%03d", registers_[reg] & 0xFF);
                emit_text(text);
            } else {
                return Result::Error;
            }
            break;
        }
        case '&':
        case '\\':
        case '%':
            // Extended settings: accepted, without effect but for the factory reset.
            if (i >= commands.size() || !std::isalpha(static_cast<unsigned char>(commands[i])))
                return Result::Error;
            if (command == '&' && upper(commands[i]) == 'F') reset();
            ++i;
            parameter();
            break;
        case 'B':
        case 'C':
        case 'L':
        case 'M':
        case 'N':
        case 'P':
        case 'T':
        case 'W':
        case 'X':
        case 'Y':
            parameter(); // speaker, dial mode, result set: nothing to do on a virtual line
            break;
        default:
            return Result::Error;
        }
    }
    return Result::Ok;
}

void HayesModem::dial(std::string_view number) {
    if (carrier_) {
        emit(Result::Error);
        return;
    }
    last_number_ = normalised_number(number);
    auto found = options_.numbers.find(last_number_);
    dialing_ = found != options_.numbers.end() ? found->second : options_.unknown_number;
    dial_done_ = now_ + dialing_.delay;
    ringing_ = false;
    mode_ = Mode::Dialing;
    // A script without delay is due already and gets its outcome here, without waiting for the
    // next call.
    advance(now_);
}

void HayesModem::answer() {
    if (!ringing_ || carrier_) {
        emit(Result::NoCarrier);
        return;
    }
    ringing_ = false;
    connect();
}

void HayesModem::connect() {
    carrier_ = true;
    mode_ = Mode::Data;
    last_data_byte_ = now_;
    plusses_ = 0;
    escape_done_.reset();
    emit(Result::Connect);
}

// Emits nothing: the caller picks the result, OK for "ATH" or NO CARRIER when the call was lost.
void HayesModem::hang_up() {
    carrier_ = false;
    ringing_ = false;
    mode_ = Mode::Command;
    plusses_ = 0;
    escape_done_.reset();
}

// Ends a call too, so "ATZ" and "AT&F" in the online command state drop the carrier.
void HayesModem::reset() {
    hang_up();
    echo_ = true;
    verbal_ = true;
    quiet_ = false;
    registers_.clear();
}

void HayesModem::ring() {
    if (carrier_ || mode_ == Mode::Dialing) return; // a line in use is busy to callers
    ringing_ = true;
    emit(Result::Ring);
}

void HayesModem::remote_hangup() {
    ringing_ = false;
    if (!carrier_) return;
    hang_up();
    emit(Result::NoCarrier);
}

bool HayesModem::send_remote(std::string_view bytes) {
    // In the online command state the carrier is up but data is refused, which keeps it from
    // mixing with result codes; false means nothing was taken.
    if (!carrier_ || mode_ != Mode::Data) return false;
    output_ += bytes;
    return true;
}

void HayesModem::set_dtr(bool on) {
    // Only the change from on to off counts; DTR starts off, so switching it off first ends
    // nothing.
    bool dropped = dtr_ && !on;
    dtr_ = on;
    // Dropping DTR ends a call or a dial, as a modem set to hang up on DTR does.
    if (dropped && (carrier_ || mode_ == Mode::Dialing)) {
        hang_up();
        emit(Result::NoCarrier);
    }
}

void HayesModem::set_break(bool on) {
    // Counts the starts of breaks, so setting a break that is already on adds none.
    if (on && !break_on_) ++breaks_seen_;
    break_on_ = on;
}

DWORD HayesModem::line_status() const {
    DWORD status = 0;
    if (cts_) status |= MS_CTS_ON;
    if (dsr_) status |= MS_DSR_ON;
    if (ringing_) status |= MS_RING_ON;
    if (carrier_) status |= MS_RLSD_ON;
    return status;
}

std::string HayesModem::take_output() {
    return std::exchange(output_, {});
}

void HayesModem::emit(Result result) {
    if (quiet_) return;
    const ResultText& text = result_texts[size_t(result)];
    // At 9600 this gives "CONNECT 9600" in words and 12 as a number. A rate missing from
    // connect_codes keeps the plain number 1.
    bool with_rate = result == Result::Connect && options_.connect_rate != 0;
    if (verbal_) {
        output_ += "\r\n";
        output_ += text.words;
        if (with_rate) output_ += " " + std::to_string(options_.connect_rate);
        output_ += "\r\n";
        return;
    }
    int number = text.number;
    if (with_rate)
        for (auto [rate, code] : connect_codes)
            if (rate == options_.connect_rate) number = code;
    output_ += std::to_string(number) + "\r";
}

// For register values, which are sent even when quiet_ holds back result codes.
void HayesModem::emit_text(std::string_view text) {
    output_ += verbal_ ? "\r\n" : "";
    output_ += text;
    output_ += "\r\n";
}

} // namespace kvt::serial
