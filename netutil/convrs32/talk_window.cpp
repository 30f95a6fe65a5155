// The talk program's main window procedure, which hands each message to the file of its job,
// and its menus: the Edit menu's commands and their enabling, help, the About box and the
// code-set choices; and the program's message boxes.
#include "clipboard_text.h"
#include "convrs32_ids.h"
#include "talk_daemon.h"
#include "talk_program.h"
#include "talk_window_parts.h"

#include "kvtut32.h"
#include "win/resource.h"

#include <cstring>

// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace talk {

namespace {

constexpr DWORD help_topic = 65397;

bool has_text(HWND pane) {
    return GetWindowTextLengthA(pane) > 0;
}

// Runs each time the popup opens, so the items follow the panes, the clipboard and the
// conversation socket as they are at that moment. Clearing both is offered only when both panes
// hold text.
void edit_menu_opened(HMENU menu) {
    Program& p = program();
    auto enable = [&](UINT id, bool on) {
        EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    const bool response = has_text(p.response), input = has_text(p.input);
    enable(IDM_COPY_RESPONSE, response);
    enable(IDM_CLEAR_RESPONSES, response);
    enable(IDM_CLEAR_INPUT, input);
    enable(IDM_CLEAR_BOTH, response && input);
    enable(IDM_PASTE,
           shared_state().conversation != INVALID_SOCKET && IsClipboardFormatAvailable(CF_TEXT));
}

// The whole response pane, as text in the ANSI code page.
void copy_response() {
    Program& p = program();
    std::string text(size_t(GetWindowTextLengthA(p.response)), '\0');
    // The count includes the terminator: for 5 characters the string has size 5 and 6 is passed,
    // otherwise the last character would be cut off. An empty result leaves the clipboard as it
    // was.
    GetWindowTextA(p.response, text.data(), int(text.size() + 1));
    text = pane_text_for_clipboard(text);
    if (!text.empty()) netutil::put_text_on_clipboard(p.window, text);
}

// Falls back to the bare file name when no path is found. help_opened is set only after WinHelp
// succeeds, and tells shut_down to send HELP_QUIT.
void open_help(HWND window, UINT command, DWORD data) {
    char path[MAX_PATH] = "";
    if (GetHelpPathKVT(help_file, path, sizeof path) <= 0) std::strcpy(path, help_file);
    if (WinHelpA(window, path, command, data)) program().help_opened = true;
}

void about(HWND window) {
    Program& p = program();
    char format[128] = "";
    HICON icon = LoadIconA(p.resources, "KVTTALK");
    if (!icon) icon = LoadIconA(nullptr, IDI_APPLICATION);
    // The icon and string are loaded here only to find out whether the resources can be had;
    // ProAboutKVT is given the module, not these values.
    if (!icon || LoadStringA(p.resources, IDS_ABOUT, format, sizeof format) <= 0) {
        show_error("Could not load an application resource.");
        return;
    }
    ProAboutKVT(window, &p.resources, 1, "KVTTALK");
}

void command(HWND window, int id) {
    Program& p = program();
    switch (id) {
    case IDM_COPY_RESPONSE:
        copy_response();
        break;
    case IDM_PASTE:
        // Tested again because the conversation can end between the opening of the menu and the
        // choice.
        if (shared_state().conversation != INVALID_SOCKET) paste_clipboard();
        break;
    case IDM_CLEAR_RESPONSES:
        SetWindowTextA(p.response, "");
        break;
    case IDM_CLEAR_INPUT:
        SetWindowTextA(p.input, "");
        break;
    case IDM_CLEAR_BOTH:
        SetWindowTextA(p.response, "");
        SetWindowTextA(p.input, "");
        break;
    case IDM_HELP_TALK:
        open_help(window, HELP_CONTEXT, help_topic);
        break;
    case IDM_HELP_ON_HELP:
        open_help(window, HELP_HELPONHELP, 0);
        break;
    case IDM_ABOUT:
        about(window);
        break;
    default:
        // Any id not listed above is offered as a Character Set choice, and the result is ignored.
        choose_code_set(UINT(id));
        break;
    }
}

} // namespace

// The owner is null until create_children stores the window, so errors earlier in start-up appear
// in a box without an owner.
void show_error(const char* text) {
    MessageBoxA(program().window, text, "Talk Error", MB_OK | MB_ICONEXCLAMATION);
}

void show_information(const char* text) {
    MessageBoxA(program().window, text, "Talk", MB_OK | MB_ICONASTERISK);
}

} // namespace talk

// Messages that return 0 here never reach DefWindowProc; those that break out of the switch do.
extern "C" LRESULT CALLBACK TalkWP(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    using namespace talk;
    Program& p = program();
    switch (msg) {
    case WM_CREATE:
        // The font was chosen before the window was created, so the cell can be measured first;
        // layout and paint both depend on it.
        read_character_cell(window);
        if (!create_children(window)) {
            // The daemon window may have explained the failure in its own box already, and the
            // flag prevents a second one. Returning -1 makes CreateWindowExA fail, so
            // create_main_window returns null.
            if (!p.start_failure_told) show_error("The application could not be started.");
            return -1;
        }
        return 0;
    case WM_SIZE:
        // Without a control bar there is nothing to lay out: it is null before create_children
        // makes it and again after shut_down.
        if (p.control_bar) layout(window);
        if (wparam != SIZE_MINIMIZED && shared_state().state == TalkState::Ringing)
            show_announcement();
        return 0;
    case WM_GETMINMAXINFO:
        // This message arrives before WM_CREATE, when the bar is not yet measured; fixing the
        // width then would leave only the two frames.
        if (!p.bar_width) break;
        keep_fixed_width(*reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
    case WM_NCHITTEST:
        return hit_test_fixed_width(window, wparam, lparam);
    case WM_PAINT:
        paint(window);
        return 0;
    // Focus goes to the remote host field when idle and to the input pane while talking; in other
    // states it is left alone.
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE) {
            if (shared_state().state == TalkState::Idle)
                SetFocus(GetDlgItem(p.control_bar, IDC_REMOTE_HOST));
            else if (shared_state().state == TalkState::Talking)
                SetFocus(p.input);
        }
        return 0;
    case WM_INITMENUPOPUP:
        // Only the popup at position 0 of the menu bar, not the system menu, is treated as the
        // Edit menu, so moving that menu would break its enabling.
        if (HIWORD(lparam) == 0 && LOWORD(lparam) == 0) edit_menu_opened(HMENU(wparam));
        return 0;
    case WM_COMMAND:
        command(window, LOWORD(wparam));
        return 0;
    case WM_TIMER:
        on_soft_timer(window, int(wparam));
        return 0;
    case TKM_INVITED:
        // Posted by the daemon, with wparam 0 for a new invitation and 1 for a repeated one.
        on_invited(window, wparam);
        return 0;
    case TKM_ACCEPT:
        on_accept(window);
        return 0;
    case TKM_IGNORE:
        on_ignore(window);
        return 0;
    case TKM_CALL:
        on_call(window, wparam, lparam);
        return 0;
    case TKM_HANGUP:
        on_hang_up(window);
        return 0;
    case TKM_PEERCLOSED:
        on_peer_closed(window);
        return 0;
    case WM_ENDSESSION:
        // A nonzero wparam means the session really is ending, and the process may be stopped
        // before WM_DESTROY arrives, so both sockets are given up now. close_daemon_socket marks
        // its socket invalid, so a later timer firing or a second close does nothing.
        if (wparam) {
            close_control_socket();
            close_daemon_socket();
        }
        return 0;
    case WM_SYSCOLORCHANGE:
        if (p.ctl3d) Ctl3d_ColorChange();
        return 0;
    case WM_DESTROY:
        // Besides the clean-up, this posts the quit message that ends WinMain's loop.
        shut_down(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, msg, wparam, lparam);
}
