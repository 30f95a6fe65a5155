// What the language core needs of the program around it: message boxes and the panel's status
// line, the message pump of every wait, the clock, and the terminal session. The program
// implements it with DDE and windows; the tests implement it with a recording fake.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cuevan {

// The flags that the panel's buttons set while a statement waits; the core polls them.
struct RunControl {
    bool stop_requested = false;
    bool paused = false;
    bool step_mode = false;
    bool step_pressed = false;
    bool running_shown = false;
    std::string status_text; // what the panel's status line shows now
};

struct LocalTime {
    int hour = 0;
    int minute = 0;
    int weekday = 0; // 0 Sunday
};

// The terminal's answer to one execute command: whether it accepted it and its result code,
// kept whole (the terminal's codes do not all fit in a byte).
struct TerminalReply {
    bool accepted = false;
    std::int32_t result_code = 0;
};

// The windows a script can act on: the terminal's main window (QV), the script processor's
// frame (CUEVANE), and the frame's Trace and Status children.
enum class ScriptWindow { terminal, frame, trace, status };
enum class WindowAction { minimize, maximize, restore, hide, unhide, open, close, clear };

struct WindowRect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

// INPUT's dialog: YES_NO asks about the current value; OK_CANCEL asks for a new one.
struct InputRequest {
    std::string title;
    std::string prompt;
    bool yes_no = false;
    bool conceal = false;
    std::string default_text;
    std::string current_value; // shown with YES_NO: a string's text or an integer in decimal
};

struct InputAnswer {
    int value = 4;       // 1 Yes, 2 No, 3 OK, 4 Cancel
    std::string entered; // the edit's text (OK_CANCEL)
};

class ScriptHost {
  public:
    virtual ~ScriptHost() = default;

    // A box captioned "Script Cuevane" with the text as given.
    virtual void show_error(std::string_view text) = 0;
    // The panel's status line.
    virtual void show_status(std::string_view text) = 0;
    // Every non-blank line as it is read, with its line end, while the Trace Window is open.
    virtual void trace_line(std::string_view line) = 0;
    // Dispatches what is waiting; a Cancel or Pause pressed meanwhile shows in the RunControl.
    virtual void pump_messages() = 0;
    // Milliseconds since some start; wraps at 2^32.
    virtual std::uint32_t tick_count() = 0;
    virtual LocalTime local_time() = 0;

    // An execute command to the terminal session.
    virtual TerminalReply execute_terminal(std::string_view command) = 0;
    // The terminal's value of an item; empty when the request brought no reply.
    virtual std::string request_item(std::string_view item) = 0;
    // Whether the terminal last advised its session as open.
    virtual bool session_open() = 0;
    // WAITFOR: 0 found, -2 time-out.
    virtual int wait_for_text(std::string_view text, int seconds) = 0;

    // The host stream after a WAITFOR or PASSTHRU OFF, and the keyboard pokes. A host without a
    // terminal session takes nothing and pokes nothing.
    // GETC SESSION: waits for a character; 0 with it in taken, -1 when a stop came first.
    virtual int get_session_char(char& taken) {
        (void)taken;
        return -1;
    }
    // GETS SESSION: 0 when a CR ended the line or count characters were taken, -1 when the data
    // ran out first; line receives what was taken, and is left alone when a stop came first.
    virtual int get_session_line(std::string& line, std::int32_t count) {
        (void)line;
        (void)count;
        return -1;
    }
    // READ SESSION: what has arrived, up to count (everything when count <= 0) and the span's
    // size; the number of bytes stored.
    virtual std::int32_t read_session(std::span<std::uint8_t> into, std::int32_t count) {
        (void)into;
        (void)count;
        return 0;
    }
    // WRITE, PUTS and PUTC SESSION: the text as typed keys (or raw, after SESSION IN IS HOST).
    virtual int poke_session(std::string_view text) {
        (void)text;
        return 0;
    }
    // PASSTHRU ON (the script stops seeing the host) and OFF.
    virtual void set_passthru(bool on) { (void)on; }
    // SESSION OUT IS HOST: the stream is what the host sends rather than what the terminal shows.
    virtual void set_session_out(bool host) { (void)host; }
    // SESSION IN IS HOST: pokes go to the host untranslated rather than as typed keys.
    virtual void set_session_in(bool host) { (void)host; }
    // MESSAGE: the button code pressed, or -1.
    virtual int show_message(std::string_view caption, std::string_view text, int style) = 0;
    // MINIMIZE QV, TRACE ON, STATUS CLEAR and the like.
    virtual void window_action(ScriptWindow window, WindowAction action) = 0;
    // MOVE QV / MOVE CUEVANE: 0, or -1 when there is no such window.
    virtual std::int32_t move_window(ScriptWindow window, WindowRect rect) = 0;
    virtual WindowRect window_rect(ScriptWindow window) = 0;
    // EXEC: the program-start result (above 31 when started).
    virtual std::int32_t run_program(std::string_view command, bool minimized) = 0;
    virtual InputAnswer ask_input(const InputRequest& request) = 0;
    // STATUS WRITE and DIR: one line appended to the Status Window when it is open.
    virtual void append_status(std::string_view text) = 0;
};

// Shows a status text and remembers it, so that a countdown can put back what it replaced.
inline void show_status(ScriptHost& host, RunControl& control, std::string_view text) {
    control.status_text.assign(text);
    host.show_status(text);
}

} // namespace cuevan
