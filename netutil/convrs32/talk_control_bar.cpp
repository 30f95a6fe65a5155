// The control bar: the remote host, remote user and local user fields, Call (enabled while all
// three are filled) and Hang Up, the local host's name, and the bar's three modes (idle,
// ringing, conversation).
#include "convrs32_ids.h"
#include "talk_program.h"
#include "talk_window_parts.h"

#include <cctype>
#include <string>

namespace talk {

namespace {

// Runs the control bar dialog and switches its controls between modes. ControlBarDP records the
// bar's handle at initialization, and the helpers reach the controls through it, so the mode
// functions need an initialized bar. Edits to the local user go straight into the shared state,
// while the remote names are copied out when Call is pressed. Call and Hang Up do no work here:
// they post messages to the main window.
std::string field_text(int id) {
    char text[host_name_limit + 1] = "";
    GetDlgItemTextA(program().control_bar, id, text, sizeof text);
    return text;
}

void update_call_button() {
    HWND bar = program().control_bar;
    const bool ready = !field_text(IDC_REMOTE_HOST).empty() &&
                       !field_text(IDC_REMOTE_USER).empty() && !field_text(IDC_LOCAL_USER).empty();
    EnableWindow(GetDlgItem(bar, IDC_CALL), ready);
}

void enable_fields(bool enabled) {
    HWND bar = program().control_bar;
    for (int id : {IDC_REMOTE_HOST, IDC_REMOTE_USER, IDC_LOCAL_USER})
        EnableWindow(GetDlgItem(bar, id), enabled);
}

} // namespace

void bar_idle() {
    Program& p = program();
    // Fields are enabled before the focus moves, since a disabled window cannot take the keyboard
    // focus.
    enable_fields(true);
    update_call_button();
    EnableWindow(GetDlgItem(p.control_bar, IDC_HANG_UP), FALSE);
    SetFocus(GetDlgItem(p.control_bar, IDC_REMOTE_HOST));
    InvalidateRect(p.window, nullptr, TRUE);
}

// Disables everything the user could act on in the bar, Hang Up included, and leaves the focus and
// both panes alone.
void bar_ringing() {
    HWND bar = program().control_bar;
    enable_fields(false);
    EnableWindow(GetDlgItem(bar, IDC_CALL), FALSE);
    EnableWindow(GetDlgItem(bar, IDC_HANG_UP), FALSE);
}

void bar_conversation() {
    Program& p = program();
    enable_fields(false);
    EnableWindow(GetDlgItem(p.control_bar, IDC_CALL), FALSE);
    EnableWindow(GetDlgItem(p.control_bar, IDC_HANG_UP), TRUE);
    // Setting the text sends no WM_CHAR, so clearing the input pane transmits nothing to the peer.
    SetWindowTextA(p.input, "");
    SetWindowTextA(p.response, "");
    SetFocus(p.input);
    InvalidateRect(p.window, nullptr, TRUE);
}

} // namespace talk

extern "C" INT_PTR CALLBACK ControlBarDP(HWND bar, UINT msg, WPARAM wparam, LPARAM) {
    using namespace talk;
    Program& p = program();
    switch (msg) {
    case WM_INITDIALOG: {
        // Must come before the fields are filled: setting the local user's text can send EN_CHANGE
        // back here at once, and field_text reads through this handle. Without it the name would
        // be read as empty and stored over the shared one.
        p.control_bar = bar;
        SendDlgItemMessageA(bar, IDC_REMOTE_HOST, EM_LIMITTEXT, host_name_limit, 0);
        SendDlgItemMessageA(bar, IDC_REMOTE_USER, EM_LIMITTEXT, user_name_limit, 0);
        SendDlgItemMessageA(bar, IDC_LOCAL_USER, EM_LIMITTEXT, user_name_limit, 0);
        SetDlgItemTextA(bar, IDC_LOCAL_USER, shared_state().local_user.c_str());
        std::string host = p.local_host;
        if (!host.empty() && !std::isdigit(static_cast<unsigned char>(host[0])))
            host = host.substr(0, host.find('.'));
        SetDlgItemTextA(bar, IDC_LOCAL_HOST, ("Local host is named " + host + ".").c_str());
        EnableWindow(GetDlgItem(bar, IDC_CALL), FALSE);
        EnableWindow(GetDlgItem(bar, IDC_HANG_UP), FALSE);
        SetFocus(GetDlgItem(bar, IDC_REMOTE_HOST));
        // FALSE tells the dialog manager to keep the focus set above instead of choosing a control
        // itself.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_REMOTE_HOST:
        case IDC_REMOTE_USER:
        case IDC_LOCAL_USER:
            if (HIWORD(wparam) != EN_CHANGE) return TRUE;
            // The daemon answers announcements for the name the field holds now, not only
            // once a call has been made under it.
            if (LOWORD(wparam) == IDC_LOCAL_USER)
                shared_state().local_user = field_text(IDC_LOCAL_USER);
            // Outside the idle state the Call button stays as the mode functions left it, even if
            // a field's text changes.
            if (shared_state().state == TalkState::Idle) update_call_button();
            return TRUE;
        case IDC_CALL:
            // The names are stored before the message is queued, so they are in place by the time
            // the main window handles it.
            p.remote_host = field_text(IDC_REMOTE_HOST);
            p.remote_user = field_text(IDC_REMOTE_USER);
            shared_state().local_user = field_text(IDC_LOCAL_USER);
            PostMessageA(p.window, TKM_CALL, 0, 0);
            return TRUE;
        case IDC_HANG_UP:
            PostMessageA(p.window, TKM_HANGUP, 0, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
