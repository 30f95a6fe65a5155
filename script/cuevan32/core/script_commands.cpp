// Which family carries out each statement, and the statements that wait on the clock.
#include "script_interpreter.h"

#include <algorithm>
#include <array>

namespace cuevan {
namespace {

constexpr std::array string_keywords = {kw("STRCMP"),  kw("STRCHR"),   kw("SUBSTR"),
                                        kw("BYTECMP"), kw("FINDBYTE"), kw("STR2INT"),
                                        kw("INT2STR"), kw("STRCPY"),   kw("STRCAT")};
constexpr std::array file_keywords = {kw("OPEN"),   kw("CLOSE"),    kw("READ"),  kw("WRITE"),
                                      kw("GETS"),   kw("GETC"),     kw("PUTS"),  kw("PUTC"),
                                      kw("DELETE"), kw("RENAME"),   kw("CHDIR"), kw("MKDIR"),
                                      kw("RMDIR"),  kw("FILETYPE"), kw("DIR")};
// Statements that give no value; one of them on the right of "=" is a syntax error.
constexpr std::array valueless_keywords = {kw("STRCPY"),  kw("STRCAT"), kw("PAUSE"),
                                           kw("SUSPEND"), kw("UAE"),    kw("PLAY")};

template <std::size_t N> bool contains(const std::array<int, N>& set, int keyword) {
    return std::find(set.begin(), set.end(), keyword) != set.end();
}

// A countdown in milliseconds that stays right when the tick count wraps past 2^32: the
// remaining time is the signed distance to the deadline, not a comparison of two tick values.
class Countdown {
  public:
    Countdown(std::uint32_t now, std::int32_t seconds)
        : deadline_(now + std::uint32_t(std::clamp<std::int64_t>(seconds, 0, max_seconds) * 1000)) {
    }
    std::uint32_t remaining_seconds(std::uint32_t now) const {
        // Rounded up: a countdown of one second must not end on its first pass.
        auto left = static_cast<std::int32_t>(deadline_ - now);
        return left > 0 ? (std::uint32_t(left) + 999) / 1000 : 0;
    }
    void hold(std::uint32_t now, std::uint32_t seconds) { deadline_ = now + seconds * 1000; }

  private:
    static constexpr std::int64_t max_seconds = INT32_MAX / 1000;
    std::uint32_t deadline_;
};

} // namespace

std::optional<std::int32_t> ScriptInterpreter::parse_command(int keyword, bool need_value) {
    if (need_value && contains(valueless_keywords, keyword)) syntax_error();
    if (contains(string_keywords, keyword)) return string_command(keyword);
    if (keyword == kw("OPEN") || keyword == kw("CLOSE") || keyword == kw("READ") ||
        keyword == kw("WRITE") || keyword == kw("GETS") || keyword == kw("GETC") ||
        keyword == kw("PUTS") || keyword == kw("PUTC")) {
        // The session forms of these words belong to the terminal.
        if (peek() == kw("SESSION")) return terminal_command(keyword, need_value);
        return file_command(keyword, need_value);
    }
    if (contains(file_keywords, keyword)) return file_command(keyword, need_value);
    if (keyword == kw("PAUSE") || keyword == kw("SUSPEND") || keyword == kw("DOW"))
        return time_command(keyword, need_value);
    if (keyword == kw("INPUT")) return input_command();
    if (keyword == kw("MESSAGE") || keyword == kw("STATUS") || keyword == kw("TRACE") ||
        keyword == kw("MINIMIZE") || keyword == kw("MAXIMIZE") || keyword == kw("RESTORE") ||
        keyword == kw("HIDE") || keyword == kw("UNHIDE") || keyword == kw("EXEC") ||
        (keyword == kw("MOVE") && (peek() == kw("QV") || peek() == kw("CUEVANE"))) ||
        (keyword == kw("GET") && (peek() == kw("QV") || peek() == kw("CUEVANE"))))
        return window_command(keyword, need_value);
    if (keyword == kw("XFER")) {
        parse_string();
        parse_string();
        parse_expression();
        expect(TokEol);
        return 1;
    }
    if (keyword == kw("UAE") || keyword == kw("PLAY")) {
        if (keyword == kw("PLAY")) parse_string();
        expect(TokEol);
        return std::nullopt;
    }
    return terminal_command(keyword, need_value);
}

std::optional<std::int32_t> ScriptInterpreter::time_command(int keyword, bool) {
    if (keyword == kw("DOW")) {
        expect(TokEol);
        return host_.local_time().weekday;
    }
    std::int32_t first = parse_expression();
    if (keyword == kw("PAUSE")) {
        expect(TokEol);
        pause_seconds(first);
        return std::nullopt;
    }
    std::int32_t minute = parse_expression();
    expect(TokEol);
    suspend_until(first, minute);
    return std::nullopt;
}

void ScriptInterpreter::pause_seconds(std::int32_t seconds) {
    Countdown countdown(host_.tick_count(), seconds);
    const std::string saved_status = control_.status_text;
    std::int64_t shown = -1;
    for (bool waiting = true; waiting && !control_.stop_requested;) {
        host_.pump_messages();
        std::uint32_t remaining = countdown.remaining_seconds(host_.tick_count());
        if (remaining != shown) {
            shown = remaining;
            show_status("Pausing for " + std::to_string(remaining) + " more seconds");
        }
        if (remaining == 0) waiting = false;
        if (!control_.paused) continue;
        // Held by the Pause button the countdown stands still, and the status says why; on
        // Continue the countdown is shown again.
        show_status("Paused");
        shown = -1;
        while (control_.paused && !control_.stop_requested) {
            countdown.hold(host_.tick_count(), remaining);
            host_.pump_messages();
        }
    }
    show_status(saved_status);
}

void ScriptInterpreter::suspend_until(std::int32_t hour, std::int32_t minute) {
    while (!control_.stop_requested) {
        host_.pump_messages();
        LocalTime now = host_.local_time();
        if ((now.hour == hour && now.minute >= minute) || hour < now.hour) return;
        while (control_.paused && !control_.stop_requested) host_.pump_messages();
    }
}

} // namespace cuevan
