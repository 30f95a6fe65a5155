// The finger client's main window: the form at the top, the read-only answer area under it,
// the Edit and Help menus, and the command line that starts a query at once.
#include "finger_client.h"
#include "form_over_pane.h"
#include "main_window.h"
#include "program_resources.h"
#include "window_menu.h"
#include "usrinf32_ids.h"

#include "kvtut32.h"
#include "win/kernel.h"
#include "win/gdi.h"
#include "win/resource.h"

// The window procedure, exported under its own name; its kind below names it.
extern "C" LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);

namespace finger {

namespace {

// The section name is also where a saved place is looked up: with Left=5, Top=5, Right=345 and
// Bottom=305 under [Finger] in the INI file, the window opens narrower than the default given
// here.
constexpr netutil::MainWindowKind main_window_kind{.class_name = "FingerClass",
                                                   .procedure = MainWndProc,
                                                   .icon = "FINGER",
                                                   .extra_bytes = 0,
                                                   .initial = {5, 5, 705, 305},
                                                   .section = "Finger"};
constexpr int answer_id = 100;

// The answer area: an edit control that only shows and scrolls, in the system's fixed font.
constexpr netutil::PaneLook answer_look{"EDIT", ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                                        SYSTEM_FIXED_FONT};

// Needs the form and the answer area to exist already, so the size and move handler checks the
// answer handle first.
void layout(HWND window) {
    netutil::lay_out_form_over_pane(window, client().form, IDC_SEPARATOR, client().answer);
}

void copy_selection() {
    SendMessageA(client().answer, WM_COPY, 0, 0);
}

// The target is the form field remembered in last_field, not whatever has the focus now. Nothing
// is pasted while a query runs or before a field has been remembered.
void paste_into_field() {
    ClientState& state = client();
    if (!state.busy && state.last_field) SendMessageA(state.last_field, WM_PASTE, 0, 0);
}

// The Help menu: its three commands, the help file and topic, and the About box.
constexpr netutil::HelpMenu help_menu{IDM_HELP_FINGER, IDM_HELP_ON_HELP, IDM_ABOUT, "USRINF32.HLP",
                                      65540,           "FINGER"};

// Called as a popup opens, so the items reflect the selection, clipboard and text of that moment.
void update_menu(HMENU menu) {
    ClientState& state = client();
    netutil::enable_edit_items(menu, state.answer, {IDM_COPY}, IDM_PASTE);
    // An edit control reports one line even when it is empty, so one line can't be told from no
    // text. A message such as "unknown host: x" with its CR LF counts as two lines and enables
    // Clear; a single line without a line end leaves it grey.
    const LRESULT lines = SendMessageA(state.answer, EM_GETLINECOUNT, 0, 0);
    EnableMenuItem(menu, IDM_CLEAR, lines >= 2 ? MF_ENABLED : MF_GRAYED);
}

// The help commands are tried first and end the call when one matches. Sending and cancelling go
// through the form's own OK and Cancel commands, so the menu or a key takes the same path as the
// buttons.
void command(HWND window, WORD id) {
    ClientState& state = client();
    if (netutil::run_help_command(window, state.resources, help_menu, id)) return;
    switch (id) {
    case IDM_COPY:
        copy_selection();
        break;
    case IDM_PASTE:
        paste_into_field();
        break;
    case IDM_CLEAR:
        SetWindowTextA(state.answer, "");
        break;
    case IDM_SEND_FINGER:
        SendMessageA(state.form, WM_COMMAND, IDOK, 0);
        break;
    case IDM_POST_CANCEL:
        // Posted rather than sent: the cancel runs from whichever loop next takes messages, which
        // during a blocking call is the one in RaddrCallBack.
        PostMessageA(state.form, WM_COMMAND, IDCANCEL, 0);
        break;
    case IDM_FOCUS_HOST:
        SetFocus(GetDlgItem(state.form, IDC_HOST));
        break;
    case IDM_FOCUS_USER:
        SetFocus(GetDlgItem(state.form, IDC_USER));
        break;
    default:
        break;
    }
}

} // namespace

// The one state of the process, built on the first call. The window procedures, the form and the
// blocking hook take no context argument, so they all reach their handles and flags through here.
ClientState& client() {
    static ClientState state;
    return state;
}

} // namespace finger

using namespace finger;

extern "C" LRESULT CALLBACK EditSubclassProc(HWND edit, UINT msg, WPARAM wparam, LPARAM lparam) {
    return netutil::pass_pane_message(client().edit_proc, edit, msg, wparam, lparam);
}

extern "C" INT_PTR CALLBACK HostUserDialog(HWND dialog, UINT msg, WPARAM wparam, LPARAM) {
    static constexpr int fields[] = {IDC_HOST, IDC_USER};
    static constexpr netutil::FormCommands commands{
        start_finger, cancel_finger, fields, [](HWND form, int field, int code) {
            // The busy test keeps typing in the host field from enabling Finger again in the
            // middle of a query. When idle, the button follows whether the field holds any text.
            if (field == IDC_HOST && code == EN_CHANGE && !client().busy)
                EnableWindow(GetDlgItem(form, IDOK),
                             GetWindowTextLengthA(GetDlgItem(form, IDC_HOST)) > 0);
        }};
    return netutil::form_dialog_step(dialog, msg, wparam, client().last_field, commands);
}

// The blocking hook the program offers: messages keep flowing, and Cancel ends the wait.
extern "C" BOOL CALLBACK RaddrCallBack() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Accelerators and the form's keys get the message first, as they must work during a wait
        // too; a message taken there must not be dispatched again.
        if (translate_client_message(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Read after the queue is drained, so a cancel handled in this pass already counts in this
    // call's result.
    return client().cancelled ? -1 : 0;
}

extern "C" LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    ClientState& state = client();
    switch (msg) {
    case WM_CREATE:
        state.window = window;
        state.menu = netutil::attach_menu(window, state.resources, state.instance, "finger_menu");
        state.form = netutil::create_form(state.resources, state.instance, "HOST_USER", window,
                                          HostUserDialog);
        if (!state.form) {
            MessageBoxA(window, "Unable to create dialog box", "Finger", MB_OK | MB_ICONSTOP);
            // Returning -1 from WM_CREATE makes window creation fail, and create_main_window then
            // returns null to its caller.
            return -1;
        }
        return 0;
    case WM_SIZE:
    case WM_MOVE:
        // Size and move messages can arrive while the window is still being created, before there
        // is an answer area to place.
        if (state.answer) layout(window);
        return 0;
    case WM_INITMENUPOPUP:
        update_menu(HMENU(wparam));
        return 0;
    case WM_COMMAND:
        command(window, LOWORD(wparam));
        return 0;
    case WM_LOOKUP_DONE:
        lookup_done(wparam, lparam);
        return 0;
    case WM_SYSCOLORCHANGE:
        if (state.ctl3d) Ctl3d_ColorChange();
        return 0;
    case WM_CLOSE:
        // The menu is detached before the window goes, because DestroyWindow also destroys a menu
        // still attached to it. The form's handle is cleared so that nothing later uses a
        // destroyed window.
        netutil::detach_menu(window, state.menu);
        if (state.form) DestroyWindow(state.form);
        state.form = nullptr;
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        netutil::end_window_over_pane(state, window, main_window_kind, state.answer);
        return 0;
    default:
        return DefWindowProcA(window, msg, wparam, lparam);
    }
}

namespace finger {

void apply_command_line(const char* command_line) {
    ClientState& state = client();
    std::string text = command_line ? command_line : "";
    const size_t start = text.find_first_not_of(" \t");
    text = start == std::string::npos ? "" : text.substr(start);
    const size_t at = text.find('@');
    std::string user, host = text;
    if (at != std::string::npos) {
        user = text.substr(0, at);
        host = text.substr(at + 1);
    }
    if (!user.empty()) SetDlgItemTextA(state.form, IDC_USER, user.c_str());
    if (!host.empty()) SetDlgItemTextA(state.form, IDC_HOST, host.c_str());
    start_finger();
}

// True means the message has been dealt with and the caller must neither translate nor dispatch
// it.
bool translate_client_message(MSG& msg) {
    const ClientState& state = client();
    return netutil::translate_form_message(state.window, state.accelerators, state.form, msg);
}

HWND create_main_window(HINSTANCE instance, int show) {
    ClientState& state = client();
    HWND window = netutil::create_window_over_pane(state, instance, main_window_kind, "Finger",
                                                   {answer_id, answer_look, EditSubclassProc},
                                                   state.answer, state.edit_proc);
    if (!window) return nullptr;
    // Placed before the window is shown, so the first paint already has the form and the answer
    // area in position.
    layout(window);
    state.accelerators =
        netutil::load_accelerators(state.resources, instance, "EditingAccelerators");
    ShowWindow(window, show);
    UpdateWindow(window);
    return window;
}

} // namespace finger
