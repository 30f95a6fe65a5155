// USRIND32: the finger daemon's window, an editor for the plan text that every finger query
// is answered with; start-up, the menu, saving, and the socket messages that answer queries.
#include "daemon_window.h"
#include "finger_answer.h"
#include "main_window.h"
#include "plan_file.h"
#include "window_menu.h"
#include "usrind32_ids.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

#include <algorithm>
#include <string>

// The window procedure, exported under its own name; its kind below names it.
extern "C" LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);

namespace {

constexpr const char* settings_section = "Finger Daemon";
constexpr netutil::MainWindowKind main_window_kind{.class_name = "FingerDClass",
                                                   .procedure = MainWndProc,
                                                   .icon = "FINGERD",
                                                   .extra_bytes = 0,
                                                   .initial = {5, 5, 500, 300},
                                                   .section = settings_section};
// Arrives in WM_COMMAND beside the menu's command numbers and shares their switch, so it must
// differ from all of them.
constexpr int editor_id = 100;

} // namespace

namespace fingerd {

// The one state that WinMain, the window procedure and the helpers here share. It is built on the
// first call and lasts until the process ends.
DaemonState& daemon() {
    static DaemonState state;
    return state;
}

} // namespace fingerd

namespace {

using fingerd::answer_timer;
using fingerd::daemon;
using fingerd::DaemonState;

// Tries the resource module, then the program itself, then the fallback. LoadStringA returns 0 for
// a missing or empty string, so either moves on to the next source; longer text is cut at 1023
// characters.
std::string load_text(UINT id, const char* fallback) {
    char text[1024] = "";
    if (LoadStringA(daemon().resources, id, text, sizeof text) > 0) return text;
    if (LoadStringA(daemon().instance, id, text, sizeof text) > 0) return text;
    return fallback;
}

void file_warning(const char* text) {
    MessageBoxA(daemon().window, text, daemon().caption.c_str(),
                MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

// The line under the editor says which plan is served, and where Save Plan keeps it.
void show_status(const std::string& text) {
    SetWindowTextA(daemon().status, text.c_str());
}

// The extra byte is for the terminator GetWindowTextA writes: 4097 bytes hold a full
// 4096-character plan. The resize then drops the unused tail, leaving an empty string when the
// control is empty or the call fails.
std::string editor_text() {
    std::string text(fingerd::plan_file_limit + 1, '\0');
    const int length = GetWindowTextA(daemon().editor, text.data(), int(text.size()));
    text.resize(size_t(length > 0 ? length : 0));
    return text;
}

// Without a path to save to, nothing counts as unsaved, so Save Plan stays grey and closing asks
// nothing.
bool unsaved_changes() {
    DaemonState& state = daemon();
    return !state.plan_path.empty() && editor_text() != state.saved_text;
}

void save_plan() {
    DaemonState& state = daemon();
    const std::string text = editor_text();
    if (!fingerd::write_plan(state.plan_path, text)) {
        file_warning("Unable to open PLAN.TXT for writing");
        return;
    }
    // Reached only after a successful write; after a failed one the old copy stays, so the text
    // still counts as unsaved.
    state.saved_text = text;
    show_status("Serving the plan saved in " + state.plan_path);
}

// Runs inside WM_CREATE once editor and status line exist, since it fills both. It leaves
// plan_path and saved_text agreeing with the text shown, which is what unsaved_changes relies on.
void load_plan() {
    DaemonState& state = daemon();
    const std::string default_text = load_text(IDS_DEFAULT_PLAN, "No plan information available.");
    // The daemon may be the first program started on a fresh root: the settings file it reads
    // the plan's directory from is made with its defaults.
    EnsureSettingsKVT();
    const fingerd::PlanLocation location = fingerd::locate_plan();
    std::string shown = default_text;
    // The save path can differ from the path read: a plan found in one directory is saved to the
    // first writable one.
    state.plan_path = location.save_path;
    if (!location.found_path.empty()) {
        // An empty file still yields a value, so an empty plan is shown as it is and not replaced
        // by the default.
        if (auto text = fingerd::read_plan(location.found_path)) {
            shown = *text;
            show_status("Serving the plan in " + location.found_path);
        } else {
            file_warning("Unable to open PLAN.TXT for reading");
            // Clearing the path turns saving off, so the default text now shown cannot overwrite a
            // plan that exists but could not be read.
            state.plan_path.clear();
            show_status("PLAN.TXT could not be read: serving the default plan");
        }
        state.saved_text = shown;
    } else {
        // Said in the window rather than in a box, so that the service starts at once.
        state.saved_text.clear(); // the default text counts as a change to save
        if (location.no_config_list)
            show_status("Serving the default plan: no PLAN.TXT, and no KVT_CFG in KVTPRO.INI to "
                        "save one in");
        else if (state.plan_path.empty())
            show_status("Serving the default plan: no PLAN.TXT, and no KVT_CFG directory can be "
                        "written");
        else
            show_status("Serving the default plan (no PLAN.TXT); Ctrl+S saves it as " +
                        state.plan_path);
    }
    SetWindowTextA(state.editor, shown.c_str());
}

// Gives the status line the bottom strip and the editor the rest. With a client area of 480 by 260
// and a status height of 20, the editor is 480 by 240 and the line starts at y 240, 476 wide. The
// clamps keep sizes from going negative when the window is minimized or very small.
void lay_out(HWND window) {
    DaemonState& state = daemon();
    RECT area{};
    GetClientRect(window, &area);
    const int status_height = state.status_height;
    MoveWindow(state.editor, 0, 0, area.right, std::max(0, int(area.bottom) - status_height), TRUE);
    MoveWindow(state.status, 2, std::max(0, int(area.bottom) - status_height),
               std::max(0, int(area.right) - 4), status_height, TRUE);
}

// Asks about unsaved changes; false when the user chose to keep the program running.
bool save_prompt() {
    if (!unsaved_changes()) return true;
    switch (MessageBoxA(daemon().window, "Save changes to PLAN.TXT", daemon().caption.c_str(),
                        MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_SYSTEMMODAL)) {
    case IDYES:
        save_plan();
        return true;
    case IDNO:
        return true;
    // Cancel lands here, and so does a box that could not be shown, which keeps the program and
    // its text.
    default:
        return false;
    }
}

// Ends the service before the window. The stopping flag goes up first, so socket messages still
// queued are ignored. DestroyWindow sends WM_DESTROY before it returns, and that handler closes
// sockets too, so the listener is marked invalid and the connection list emptied here to keep
// handles from being closed twice.
void end_program() {
    DaemonState& state = daemon();
    state.stopping = true;
    netutil::detach_menu(state.window, state.menu);
    if (state.listener.socket != INVALID_SOCKET) closesocket(state.listener.socket);
    state.listener.socket = INVALID_SOCKET;
    state.service.close_all();
    KillTimer(state.window, answer_timer);
    DestroyWindow(state.window);
}

// The Help menu: its three commands, the help file and topic, and the About box.
constexpr netutil::HelpMenu help_menu{IDM_HELP_DAEMON, IDM_HELP_ON_HELP, IDM_ABOUT, "USRIND32.HLP",
                                      65541,           "FINGERD"};

// Called as a popup is about to open, so the items match the text and selection at that moment and
// no edit has to update them.
void update_menu(HMENU menu) {
    EnableMenuItem(menu, IDM_SAVE_PLAN, unsaved_changes() ? MF_ENABLED : MF_GRAYED);
    netutil::enable_edit_items(menu, daemon().editor, {IDM_CUT, IDM_COPY}, IDM_PASTE);
}

void command(HWND window, WORD id, WORD notification) {
    DaemonState& state = daemon();
    if (netutil::run_help_command(window, state.resources, help_menu, id)) return;
    switch (id) {
    case IDM_SAVE_PLAN:
        // Checked again here, so the command does nothing without changes or without a path,
        // whatever state the menu item is in.
        if (unsaved_changes()) save_plan();
        break;
    case IDM_EXIT:
        if (save_prompt()) end_program();
        break;
    case IDM_CUT:
        SendMessageA(state.editor, WM_CUT, 0, 0);
        break;
    case IDM_COPY:
        SendMessageA(state.editor, WM_COPY, 0, 0);
        break;
    case IDM_PASTE:
        SendMessageA(state.editor, WM_PASTE, 0, 0);
        break;
    case editor_id:
        // The editor reports through WM_COMMAND with the notification in the high word; its other
        // notifications are ignored.
        if (notification == EN_ERRSPACE || notification == EN_MAXTEXT)
            MessageBoxA(window, "Can edit a file with maximum size of 4Kb only",
                        state.caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        break;
    default:
        break;
    }
}

void end_window(HWND window) {
    // WM_DESTROY arrives while the handle is still valid, so the minimized state can still be
    // read. create_main_window uses it at the next start.
    WriteIniIntKVT(settings_section, "Iconized", IsIconic(window) ? 1 : 0);
    netutil::end_main_window(window, main_window_kind);
}

} // namespace

// Handles everything on the thread that runs the message loop, so the editor, the plan state and
// the connections need no locks.
extern "C" LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    DaemonState& state = daemon();
    switch (msg) {
    case WM_CREATE:
        // Stored here because CreateWindowExA has not returned yet, and load_plan below may need
        // an owner for its warning box.
        state.window = window;
        state.editor =
            CreateWindowExA(0, "EDIT", "",
                            WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL |
                                ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                            0, 0, 0, 0, window, HMENU(INT_PTR(editor_id)), state.instance, nullptr);
        // Limits what the user enters, not what SetWindowTextA puts in, so a loaded plan of up to
        // 4096 bytes is still shown whole.
        SendMessageA(state.editor, EM_LIMITTEXT, fingerd::editor_limit, 0);
        state.status = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP,
                                       0, 0, 0, 0, window, nullptr, state.instance, nullptr);
        {
            HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
            SendMessageA(state.status, WM_SETFONT, WPARAM(font), FALSE);
            HDC dc = GetDC(window);
            // The metrics describe the font selected in the device context, so the status font
            // goes in before measuring and the old one back before release. A height of 13 with no
            // external leading gives a 17-pixel line.
            HGDIOBJ old_font = SelectObject(dc, font);
            TEXTMETRICA metrics{};
            GetTextMetricsA(dc, &metrics);
            SelectObject(dc, old_font);
            ReleaseDC(window, dc);
            state.status_height = metrics.tmHeight + metrics.tmExternalLeading + 4;
        }
        state.menu = netutil::attach_menu(window, state.resources, state.instance, "FingerD_Menu");
        load_plan();
        return 0;
    case WM_SIZE:
        lay_out(window);
        return 0;
    case WM_SETFOCUS:
        SetFocus(state.editor);
        return 0;
    case WM_INITMENUPOPUP:
        update_menu(HMENU(wparam));
        return 0;
    case WM_COMMAND:
        command(window, LOWORD(wparam), HIWORD(wparam));
        return 0;
    case WM_TIMER:
        if (wparam != answer_timer) return 0;
        // Runs before the retry below, because the connections it closes free the descriptors that
        // accepting needs.
        state.service.tick(window);
        // Connections left waiting for want of descriptors are taken now that some are free.
        if (state.service.backing_off() &&
            !state.service.accept_waiting(state.listener.socket, editor_text(), window))
            DestroyWindow(window);
        return 0;
    case fingerd::WM_FINGER_SOCKET:
        if (state.stopping) return 0;
        // wparam carries the socket the event belongs to: the listener means new clients, any
        // other value an open connection. New clients get the editor's current text, so edits are
        // served before they are saved.
        if (SOCKET(wparam) != state.listener.socket)
            state.service.connection_event(SOCKET(wparam), WSAGETSELECTEVENT(lparam), window);
        else if (!state.service.accept_waiting(state.listener.socket, editor_text(), window))
            DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        if (save_prompt()) end_program();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // A zero wparam means the session is not ending after all, and the window stays.
        if (wparam) DestroyWindow(window);
        return 0;
    case WM_SYSCOLORCHANGE:
        if (state.ctl3d) Ctl3d_ColorChange();
        return 0;
    case WM_DESTROY:
        // Reached without end_program when the listener fails or the session ends, so the sockets
        // are closed here as well.
        if (state.listener.socket != INVALID_SOCKET) closesocket(state.listener.socket);
        state.listener.socket = INVALID_SOCKET;
        state.service.close_all();
        end_window(window);
        return 0;
    default:
        return DefWindowProcA(window, msg, wparam, lparam);
    }
}

namespace fingerd {

HWND create_main_window(HINSTANCE instance, int show) {
    DaemonState& state = daemon();
    state.instance = instance;
    HWND window = netutil::create_main_window_of_kind(instance, state.resources, main_window_kind,
                                                      state.caption.c_str());
    if (!window) return nullptr;
    // These requests from the starter win over the remembered state. Otherwise the Iconized
    // setting decides: 1, also the default when none is stored, starts minimized without taking
    // the focus, and any other value uses the requested show.
    const bool forced = show == SW_HIDE || show == SW_MINIMIZE || show == SW_SHOWMAXIMIZED ||
                        show == SW_SHOWMINNOACTIVE;
    if (forced)
        ShowWindow(window, show);
    else
        ShowWindow(window,
                   GetIniIntKVT(settings_section, "Iconized", 1) == 1 ? SW_SHOWMINNOACTIVE : show);
    return window;
}

// Needs the instance and resources already set in the state. The result is both the window's title
// and the key a second copy searches by, so the two uses must stay the same text.
std::string caption_text() {
    return load_text(IDS_CAPTION, "Finger Daemon");
}

} // namespace fingerd
