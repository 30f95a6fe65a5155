// The program's side of the language core: message boxes, the panel's status line, the Trace
// and Status windows, the message pump, the clock, the terminal's and the frame's windows and
// program starts; the terminal session's methods go to the DDE link one for one.
#pragma once

#include "script_host.h"

#include "win/types.h"

namespace cuevan {

class TerminalLink;

class ProgramHost final : public ScriptHost {
  public:
    void show_error(std::string_view text) override;
    void show_status(std::string_view text) override;
    void trace_line(std::string_view line) override;
    void pump_messages() override;
    std::uint32_t tick_count() override;
    LocalTime local_time() override;

    TerminalReply execute_terminal(std::string_view command) override;
    std::string request_item(std::string_view item) override;
    bool session_open() override;
    int wait_for_text(std::string_view text, int seconds) override;
    int get_session_char(char& taken) override;
    int get_session_line(std::string& line, std::int32_t count) override;
    std::int32_t read_session(std::span<std::uint8_t> into, std::int32_t count) override;
    int poke_session(std::string_view text) override;
    void set_passthru(bool on) override;
    void set_session_out(bool host) override;
    void set_session_in(bool host) override;

    int show_message(std::string_view caption, std::string_view text, int style) override;
    void window_action(ScriptWindow window, WindowAction action) override;
    std::int32_t move_window(ScriptWindow window, WindowRect rect) override;
    WindowRect window_rect(ScriptWindow window) override;
    std::int32_t run_program(std::string_view command, bool minimized) override;
    InputAnswer ask_input(const InputRequest& request) override;
    void append_status(std::string_view text) override;

  private:
    TerminalLink* link() const;

    // Set when the clock was read since the last pump: the caller is counting down or polling
    // the time, so an empty queue may be waited on briefly instead of spun over.
    bool clock_polled_ = false;
    DWORD last_pump_ = 0; // when messages were last dispatched
};

ProgramHost& program_host();

} // namespace cuevan
