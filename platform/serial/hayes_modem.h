// HayesModem: the command interpreter and call states of the virtual modem, without any I/O:
// bytes from the terminal go in with the time they arrived, result codes and the terminal's
// data come out. The escape guard time and dial delays run on the times given, so the machine
// can be driven step by step.
#pragma once

#include "win/types.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::serial {

enum class DialOutcome { Connect, Busy, NoCarrier, NoDialtone, NoAnswer };

// What dialling a number does, after the delay.
struct DialScript {
    DialOutcome outcome = DialOutcome::NoAnswer;
    std::chrono::milliseconds delay{0};
};

struct ModemOptions {
    // Numbers as dialled without blanks, dashes and parentheses ("5551234").
    std::map<std::string, DialScript> numbers;
    DialScript unknown_number{DialOutcome::NoAnswer, std::chrono::milliseconds(0)};
    // Silence needed before and after "+++".
    std::chrono::milliseconds guard_time{1000};
    // The rate in "CONNECT <rate>"; 0 gives a plain "CONNECT".
    DWORD connect_rate = 9600;
};

class HayesModem {
  public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    enum class Mode { Command, Dialing, Data };

    explicit HayesModem(ModemOptions options);

    // Bytes from the terminal, arrived at now.
    void receive(std::string_view bytes, TimePoint now);
    // Completes what was due by now: a dial's outcome, the end of an escape's guard time.
    void advance(TimePoint now);
    // When advance has something to do next.
    std::optional<TimePoint> next_deadline() const;

    // The remote end: an incoming call rings (again), the remote end hangs up, data from it.
    void ring();
    void remote_hangup();
    bool send_remote(std::string_view bytes);

    // The terminal's lines.
    void set_dtr(bool on);
    void set_rts(bool on) { rts_ = on; }
    void set_break(bool on);
    // The modem's own lines that the tests steer.
    void set_dsr(bool on) { dsr_ = on; }
    void set_cts(bool on) { cts_ = on; }

    // MS_CTS_ON, MS_DSR_ON, MS_RING_ON and MS_RLSD_ON as the modem drives them.
    DWORD line_status() const;

    // Bytes for the terminal since the last call.
    std::string take_output();

    Mode mode() const { return mode_; }
    bool carrier() const { return carrier_; }
    bool ringing() const { return ringing_; }
    bool dtr() const { return dtr_; }
    bool rts() const { return rts_; }
    bool break_on() const { return break_on_; }
    int breaks_seen() const { return breaks_seen_; }
    bool echo() const { return echo_; }
    bool verbal() const { return verbal_; }
    // The data that reached the remote end in calls.
    const std::string& remote_received() const { return remote_received_; }
    // Every command line, as typed after its "AT".
    const std::vector<std::string>& commands() const { return commands_; }
    // The number of the last dial, normalised.
    const std::string& last_number() const { return last_number_; }

  private:
    enum class Result { Ok, Connect, Ring, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

    void receive_command_byte(char c);
    void receive_data_byte(char c, TimePoint now);
    void execute_line(std::string line);
    // Runs the commands after "AT"; returns the final result, or nullopt when the line has
    // started something that answers later (a dial) or already answered (a connect).
    std::optional<Result> execute_commands(std::string_view commands);
    void dial(std::string_view number);
    void answer();
    void connect();
    void hang_up();
    void reset();
    void emit(Result result);
    void emit_text(std::string_view text);
    void forward_escape_plusses();

    ModemOptions options_;
    Mode mode_ = Mode::Command;
    bool echo_ = true;
    bool verbal_ = true;
    bool quiet_ = false;
    bool carrier_ = false;
    bool ringing_ = false;
    bool dtr_ = false;
    bool rts_ = false;
    bool dsr_ = true;
    bool cts_ = true;
    bool break_on_ = false;
    int breaks_seen_ = 0;
    std::map<int, int> registers_;
    std::string line_;
    std::string output_;
    std::string remote_received_;
    std::vector<std::string> commands_;
    std::string last_number_;
    // A dial in progress.
    DialScript dialing_;
    TimePoint dial_done_{};
    // The escape sequence: the time of the last byte in data mode, the plusses seen so far
    // and when the silence after them ends.
    TimePoint now_{};
    TimePoint last_data_byte_{};
    int plusses_ = 0;
    TimePoint last_plus_{};
    std::optional<TimePoint> escape_done_;
};

} // namespace kvt::serial
