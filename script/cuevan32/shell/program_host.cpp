// The ScriptHost of the program: windows and dialogs of this process, the terminal's window by
// its handle, programs started by WinExec (split into an argument vector, never through a
// shell), and the DDE link for everything the terminal session does.
#include "program_host.h"

#include "control_panel.h"
#include "cuevan_ids.h"
#include "log_windows.h"
#include "processor_state.h"
#include "script_dialogs.h"
#include "script_run.h"
#include "terminal_link.h"

#include "win/kernel.h"

#include <string>

namespace cuevan {
namespace {

// How long a wait that polls the clock sleeps on an empty queue: short against a second's
// countdown, long enough that a PAUSE costs no CPU.
constexpr DWORD clock_poll_sleep_ms = 10;
constexpr DWORD held_sleep_ms = 50;
// A script that runs freely looks at its messages this often rather than at every line: the
// panel still answers at once, and a tight loop is not spent polling an empty queue.
constexpr DWORD free_run_pump_ms = 2;

HWND target_of(ScriptWindow window) {
    const ScriptProcessorState& p = processor();
    if (window == ScriptWindow::frame) return p.frame;
    if (window == ScriptWindow::terminal)
        return p.has_terminal_handle ? p.terminal_window : nullptr;
    return nullptr;
}

// Minimized without activation, maximized, restored without activation, hidden, shown
// without activation.
int show_command_of(WindowAction action) {
    switch (action) {
    case WindowAction::minimize:
        return SW_SHOWMINNOACTIVE;
    case WindowAction::maximize:
        return SW_SHOWMAXIMIZED;
    case WindowAction::restore:
        return SW_SHOWNOACTIVATE;
    case WindowAction::hide:
        return SW_HIDE;
    case WindowAction::unhide:
        return SW_SHOWNA;
    default:
        return -1;
    }
}

} // namespace

ProgramHost& program_host() {
    static ProgramHost host;
    return host;
}

TerminalLink* ProgramHost::link() const {
    return processor().link;
}

void ProgramHost::show_error(std::string_view text) {
    const std::string body(text);
    MessageBoxA(IsWindow(processor().frame) ? processor().frame : nullptr, body.c_str(),
                LoadText(IDS_APP_TITLE).c_str(), MB_OK | MB_ICONSTOP);
}

void ProgramHost::show_status(std::string_view text) {
    SetPanelStatus(text);
}

void ProgramHost::trace_line(std::string_view line) {
    if (LogEdit(ScriptWindow::trace) == nullptr) return;
    // The edit breaks lines at CR LF; a script may end its lines with LF alone.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    AppendToLogWindow(ScriptWindow::trace, std::string(line) + "\r\n");
}

void ProgramHost::pump_messages() {
    const RunControl& control = processor().control;
    const bool held =
        control.paused || (control.step_mode && !control.step_pressed && !control.running_shown);
    const bool polling = clock_polled_;
    clock_polled_ = false;
    const DWORD now = GetTickCount();
    if (!held && !polling && now - last_pump_ < free_run_pump_ms) return;
    last_pump_ = now;
    if ((held || polling) && !control.stop_requested) {
        MSG waiting{};
        if (!PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD))
            MsgWaitForMultipleObjects(0, nullptr, FALSE, held ? held_sleep_ms : clock_poll_sleep_ms,
                                      QS_ALLINPUT);
    }
    PumpMessages();
    UpdatePanelButtons();
}

std::uint32_t ProgramHost::tick_count() {
    clock_polled_ = true;
    return GetTickCount();
}

LocalTime ProgramHost::local_time() {
    clock_polled_ = true;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return LocalTime{now.wHour, now.wMinute, now.wDayOfWeek};
}

TerminalReply ProgramHost::execute_terminal(std::string_view command) {
    return link() != nullptr ? link()->execute(command) : TerminalReply{};
}

std::string ProgramHost::request_item(std::string_view item) {
    return link() != nullptr ? link()->request(item) : std::string();
}

bool ProgramHost::session_open() {
    return link() != nullptr && link()->session_open();
}

int ProgramHost::wait_for_text(std::string_view text, int seconds) {
    if (link() == nullptr) return -2;
    return link()->wait_for_text(text, seconds, *this, processor().control);
}

int ProgramHost::get_session_char(char& taken) {
    return link() != nullptr ? link()->get_char(taken, *this, processor().control) : -1;
}

int ProgramHost::get_session_line(std::string& line, std::int32_t count) {
    return link() != nullptr ? link()->get_line(line, count, *this, processor().control) : -1;
}

std::int32_t ProgramHost::read_session(std::span<std::uint8_t> into, std::int32_t count) {
    return link() != nullptr ? link()->read_bytes(into, count, *this, processor().control) : 0;
}

int ProgramHost::poke_session(std::string_view text) {
    if (link() == nullptr) return -1;
    return link()->poke(text) ? 0 : -1;
}

void ProgramHost::set_passthru(bool on) {
    if (link() != nullptr) link()->set_passthru(on);
}

void ProgramHost::set_session_out(bool host) {
    if (link() != nullptr) link()->set_display_item(host);
}

void ProgramHost::set_session_in(bool host) {
    if (link() != nullptr) link()->set_poke_item(host);
}

int ProgramHost::show_message(std::string_view caption, std::string_view text, int style) {
    return ShowMessage(caption, text, style);
}

void ProgramHost::window_action(ScriptWindow window, WindowAction action) {
    if (window == ScriptWindow::trace || window == ScriptWindow::status) {
        LogWindowAction(window, action);
        return;
    }
    HWND target = target_of(window);
    const int command = show_command_of(action);
    if (target != nullptr && command >= 0) ShowWindow(target, command);
}

std::int32_t ProgramHost::move_window(ScriptWindow window, WindowRect rect) {
    HWND target = target_of(window);
    if (target == nullptr) return -1;
    MoveWindow(target, rect.left, rect.top, rect.width, rect.height, TRUE);
    return 0;
}

WindowRect ProgramHost::window_rect(ScriptWindow window) {
    HWND target = target_of(window);
    RECT rect{};
    if (target == nullptr || !GetWindowRect(target, &rect)) return {};
    return WindowRect{std::int32_t(rect.left), std::int32_t(rect.top),
                      std::int32_t(rect.right - rect.left), std::int32_t(rect.bottom - rect.top)};
}

std::int32_t ProgramHost::run_program(std::string_view command, bool minimized) {
    const std::string line(command);
    return std::int32_t(WinExec(line.c_str(), minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL));
}

InputAnswer ProgramHost::ask_input(const InputRequest& request) {
    return AskInput(request);
}

void ProgramHost::append_status(std::string_view text) {
    AppendToLogWindow(ScriptWindow::status, text);
}

} // namespace cuevan
