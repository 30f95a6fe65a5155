// The Open Session dialog, opening the session from a profile, the connect with its Cancel
// dialog, and closing the session.
#include "app_state.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "later_hooks.h"
#include "profile_io.h"
#include "resource_ids.h"
#include "session_control.h"
#include "session_link.h"
#include "session_scripts.h"
#include "term_session.h"

#include "win/kernel.h"

#include <array>
#include <cstring>

namespace trmvue32 {
namespace {

// The service keeps a pointer to the terminal-type list, so it lives as long as the process.
std::array<char, 264> g_term_types{};
// Setting the help line can repaint it at once, which sends another colour message to the dialog;
// the flag stops that from recursing.
bool g_help_line_guard = false;

// A view onto the profile's own bytes, not a copy, so the result is valid only as long as the
// profile.
TermControls* controls_of(SessionProfile& profile) {
    return reinterpret_cast<TermControls*>(profile.transport_controls.data());
}

// The help text for a control is the string resource with the same number as the control.
void show_help_line(HWND dialog, int id) {
    SetDlgItemTextA(dialog, IDC_HELP_LINE, LoadResString(UINT(id)));
}

} // namespace

// Forgets the terminal handle without closing it, so no session may be open on entry. OK in the
// dialog leaves the chosen profile in a.current, which is then opened.
int ShowOpenSessionDialog() {
    AppState& a = app();
    a.term_handle = -1;
    const INT_PTR result = DialogBoxParamA(a.resources, MAKEINTRESOURCEA(IDD_OPEN_SESSION),
                                           a.main_window, GetSessionInfo, 0);
    if (result <= 0) return 0;
    return OpenSession(a.current);
}

// a.working is the draft and a.current the accepted profile. Load Profile changes only the draft,
// OK copies the draft over the accepted profile, and Cancel copies the accepted profile back over
// the draft.
INT_PTR CALLBACK GetSessionInfo(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    AppState& a = app();
    switch (message) {
    case WM_INITDIALOG: {
        FillHostField(dialog, a.current);
        SetDlgItemTextA(dialog, IDC_SESSION_NAME, field_text(a.current.session_name).data());
        SetDlgItemTextA(dialog, IDC_SESSION_NAME,
                        std::string(field_text(a.current.session_name)).c_str());
        if (a.host_control != 0) {
            show_help_line(dialog, a.host_control);
            HWND host = GetDlgItem(dialog, a.host_control);
            SetFocus(host);
            // Selects the whole host name so that typing replaces it.
            if (a.host_control == IDC_HOST_EDIT) SendMessageA(host, EM_SETSEL, 0, -1);
        }
        return FALSE;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORMSGBOX: {
        // Colour messages arrive whenever a control repaints, and serve here as a cue that the
        // focus may have moved to a button. Returning FALSE leaves the default colours in place.
        if (g_help_line_guard) return FALSE;
        g_help_line_guard = true;
        const int id = GetDlgCtrlID(GetFocus());
        if (id == IDOK || id == IDCANCEL || id == IDC_HELP_BUTTON || id == IDC_LOAD_PROFILE)
            show_help_line(dialog, id);
        g_help_line_guard = false;
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        switch (id) {
        case IDC_SESSION_NAME:
        case IDC_HOST_EDIT:
        case IDC_HOST_LIST:
        case 1330:
            // Edit fields and combo boxes report gaining the focus with different codes, so both
            // are tested.
            if (HIWORD(wparam) == EN_SETFOCUS || HIWORD(wparam) == CBN_SETFOCUS)
                show_help_line(dialog, id);
            return TRUE;
        case IDC_LOAD_PROFILE: {
            SetFocus(GetDlgItem(dialog, IDOK));
            std::string path;
            if (!ProfileOpenDialog(a.main_window, path)) {
                if (a.host_control != 0) SetFocus(GetDlgItem(dialog, a.host_control));
                return TRUE;
            }
            a.working_path = path;
            // Must come before ProfileLoad, which replaces the draft this call works on;
            // FillHostField then sets the field up again from the loaded profile.
            ReturnHostListNone(dialog, a.working);
            ProfileLoad(dialog, a.working_path, a.working);
            FillHostField(dialog, a.working);
            SetDlgItemTextA(dialog, IDC_SESSION_NAME,
                            std::string(field_text(a.working.session_name)).c_str());
            SendDlgItemMessageA(dialog, IDC_SESSION_NAME, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(dialog, IDC_SESSION_NAME));
            return TRUE;
        }
        case IDOK: {
            // OK is ignored while there is no host field or it is disabled, and the dialog stays
            // open.
            if (a.host_control == 0 || !IsWindowEnabled(GetDlgItem(dialog, a.host_control)))
                return TRUE;
            a.current_path = a.working_path;
            // The draft is copied before the host field and session name are handled; the other
            // way round, the copy would overwrite them.
            a.current = a.working;
            ReturnHostListChosen(dialog, a.current);
            std::array<char, 30> name{};
            GetDlgItemTextA(dialog, IDC_SESSION_NAME, name.data(), int(name.size()));
            // Without a session name the first 30 characters of the host name serve as one.
            if (name[0] == '\0')
                set_field_text(a.current.session_name,
                               field_text(a.current.host_name).substr(0, 30));
            else
                set_field_text(a.current.session_name, name.data());
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            ReturnHostListNone(dialog, a.working);
            a.working = a.current;
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_HELP_BUTTON:
            WinHelpA(a.main_window, a.help_path.c_str(), HELP_CONTEXT, HELP_OPEN_SESSION);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

// Returns 0 when the dialog is cancelled or the connect fails. A session that is already open is
// not reconnected: the profile is applied to it, the menus are rebuilt and 1 is returned.
int OpenSession(SessionProfile& profile) {
    AppState& a = app();
    // Taken before the dialog below can replace a.current; the topic rename at the end needs the
    // old name.
    const std::string old_name(field_text(a.current.session_name));
    // A host name of "*" means that the user is asked each time. The profile becomes the dialog's
    // draft, and the accepted result is copied back from a.current unless the caller passed that
    // very object.
    if (field_text(profile.host_name) == "*") {
        a.working = profile;
        if (DialogBoxParamA(a.resources, MAKEINTRESOURCEA(IDD_OPEN_SESSION), a.main_window,
                            GetSessionInfo, 0) <= 0)
            return 0;
        if (&profile != &a.current) profile = a.current;
    }
    EmuApplyProfile(&profile);
    // Comes before the loads below, since the character tables look in this directory for their
    // files.
    ShareKeyFileDirectory();
    EmuLoadCodeSet();
    EmuLoadCharSets();
    CodeSetLibrary& code_sets = EmuWiredServices().code_sets();
    code_sets.SelectRemoteCodeSet(profile.remote_charset);
    // A script that fails to start does not stop the open, and a running one is not started twice.
    if (!field_text(profile.logon_script).empty() && !a.script_running)
        StartScript(field_text(profile.logon_script));
    if (!a.session_open) {
        // A profile with the local bit set skips the connect and still returns 1.
        if ((profile.mode_word1 & kMode1Local) == 0) {
            SetTransportParams(profile);
            const std::string name(field_text(profile.session_name));
            if (!ConnectSession(std::string(field_text(profile.host_name)), name, name,
                                profile.transport_service, profile.transport_controls.data()))
                return 0;
        }
    }
    if (a.session_open) {
        BuildTransmitMenu(true);
        EnableSessionMenus(true);
        EmuSessionStart();
    }
    call_hook(later_hooks().dde_rename_topic, old_name,
              std::string(field_text(profile.session_name)));
    return 1;
}

void ShareKeyFileDirectory() {
    if (const TermSession* s = term_session(); s != nullptr)
        EmuWiredServices().tables().set_key_file_directory(
            std::string(s->key_map_record.key_file_directory,
                        ::strnlen(s->key_map_record.key_file_directory, KM_NAME_SIZE)));
}

// The profile's own terminal type goes first, followed by the emulation's list: "A" with "B,C"
// gives "A,B,C". If both are empty, the service is not told anything.
void SetTransportParams(SessionProfile& profile) {
    std::string list(field_text(profile.terminal_type));
    if (const char* types = EmuTermTypes(profile.emulation); types != nullptr && *types) {
        if (!list.empty()) list += ",";
        list += types;
    }
    TermControls* controls = controls_of(profile);
    if (!list.empty()) {
        // Text beyond 263 characters is cut off to leave room for the terminator.
        lstrcpynA(g_term_types.data(), list.c_str(), int(g_term_types.size()));
        TermControlTermTypes(profile.transport_service, &controls, g_term_types.data());
    }
    if (!app().args.port.empty()) {
        // A port argument of 2323 is sent as "PORT 2323".
        std::string params = "PORT " + app().args.port;
        TermControlParams(profile.transport_service, &controls, params.data());
    }
}

// Gets a session handle, shows the Cancel dialog, starts the connect and then runs its own message
// loop until the shared state shows success, failure or Cancel. Failure resets term_handle to -1,
// and a handle already obtained is closed first.
int ConnectSession(const std::string& host, const std::string&, const std::string& title_name,
                   int service, BYTE* controls_area) {
    AppState& a = app();
    if (host.empty()) {
        AppMessage(ResString(IDS_NO_HOST_NAME), MB_ICONEXCLAMATION,
                   ResString(IDS_APP_TITLE).c_str());
        return 0;
    }
    TermControls* controls = reinterpret_cast<TermControls*>(controls_area);
    const TermHandle handle = TermGetSession(service, &controls, a.notify_window);
    // A negative handle is an error code, and its positive value is the message number. No session
    // exists yet, so the text is asked of the service.
    if (handle < 0) {
        std::array<char, 256> text{};
        if (TermGetMessage(service, -handle, int(text.size()), text.data()) >= 0 && text[0])
            MessageBoxA(a.main_window, text.data(), nullptr, MB_OK);
        else
            AppMessage(ResString(IDS_UNIDENTIFIED_READ), MB_ICONEXCLAMATION);
        a.term_handle = -1;
        return 0;
    }
    a.term_handle = handle;
    a.connecting_dialog = CreateDialogParamA(a.resources, "CANDLG", a.main_window,
                                             ConnectCancelProc, LPARAM(host.c_str()));
    // Window handles have only 32 significant bits, so the narrowing to LONG loses nothing.
    const int result = TermConnect(handle, host.c_str(), LONG(intptr_t(a.connecting_dialog)));
    if (result < 0) {
        // ConnectCancelProc clears the dialog handle, so a user who cancelled during TermConnect
        // sees no error box.
        if (a.connecting_dialog != nullptr) {
            std::array<char, 256> text{};
            if (TermGetMessage(handle, -result, int(text.size()), text.data()) >= 0 && text[0])
                MessageBoxA(a.main_window, text.data(), nullptr, MB_OK);
            else
                AppMessage(ResString(IDS_CONNECT_FAILURE), MB_ICONEXCLAMATION);
        }
        TermClose(handle);
        a.term_handle = -1;
        if (a.connecting_dialog != nullptr) DestroyWindow(a.connecting_dialog);
        a.connecting_dialog = nullptr;
        return 0;
    }
    a.connect_failed = 0;
    // Ends when the session opens, when Cancel clears the dialog handle, or when connect_failed is
    // set. Those changes come from messages dispatched below, so the loop has to keep pumping.
    while (!a.session_open && a.connecting_dialog != nullptr && a.connect_failed == 0) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Nothing queued: wait for the next event instead of spinning.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_QUIT) {
            // Posted again so that the outer message loop sees the quit too.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        // Gives the modeless Cancel dialog its keyboard handling, such as Tab and Esc.
        if (a.connecting_dialog != nullptr && IsDialogMessageA(a.connecting_dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Clearing the handle sends a failed connect into the same clean-up as a cancelled one.
    if (a.connect_failed < 0 && a.connecting_dialog != nullptr) {
        DestroyWindow(a.connecting_dialog);
        a.connecting_dialog = nullptr;
    }
    // A session that opened after Cancel was pressed still counts as cancelled and is closed.
    if (a.connecting_dialog == nullptr || !a.session_open) {
        if (a.term_handle != -1) TermClose(a.term_handle);
        a.term_handle = -1;
        if (a.link != nullptr) a.link->close();
        a.session_open = false;
        return 0;
    }
    // Enabled before the dialog is destroyed, so that activation can return to the main window.
    EnableWindow(a.main_window, TRUE);
    call_hook(later_hooks().dde_post_item, "SessionStatus", "OPEN");
    EnableMenuItem(a.main_menu, IDM_OPEN_SESSION, MF_GRAYED);
    EnableMenuItem(a.main_menu, IDM_CLOSE_SESSION, MF_ENABLED);
    if (a.link != nullptr) a.link->set_hold_screen(false);
    SetSessionTitle(a.main_window, title_name);
    DestroyWindow(a.connecting_dialog);
    a.connecting_dialog = nullptr;
    return 1;
}

INT_PTR CALLBACK ConnectCancelProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        std::string host = lparam != 0 ? reinterpret_cast<const char*>(lparam) : "";
        // A host name of 35 characters is shown as its first 30 and three dots.
        if (host.size() >= 30) host = host.substr(0, 30) + "...";
        SetDlgItemTextA(dialog, IDC_CONNECT_HOST, host.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDCANCEL) {
            EnableWindow(app().main_window, TRUE);
            // The cleared handle is how ConnectSession's loop learns of the Cancel.
            app().connecting_dialog = nullptr;
            DestroyWindow(dialog);
        }
        return TRUE;
    case WM_INITMENU:
        EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED);
        return TRUE;
    default:
        return FALSE;
    }
}

// Does nothing without an open session. With ask set, any answer other than OK leaves the session
// untouched.
void CloseSession(bool ask) {
    AppState& a = app();
    if (!a.session_open) return;
    if (ask) {
        const std::string text =
            FormatRes(IDS_CLOSE_SESSION_ASK, {std::string(field_text(a.current.session_name)),
                                              std::string(field_text(a.current.host_name))});
        if (MessageBoxA(a.main_window, text.c_str(), ResString(IDS_CLOSE_SESSION_CAPTION).c_str(),
                        MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
    }
    RefreshView(false);
    TermClose(a.term_handle);
    // Must be false before EnableSessionMenus runs below, which closes the mapper windows only
    // when no session is open.
    a.session_open = false;
    if (a.link != nullptr) a.link->close();
    // Whatever the closed session still had queued for us is void now.
    MSG stale;
    // A notification left in the queue could be taken for news of the next session.
    while (PeekMessageA(&stale, a.notify_window, TRM_CONNECTED, TRM_CLOSED, PM_REMOVE)) {
    }
    DestroyCaret();
    call_hook(later_hooks().dde_post_item, "SessionStatus", "CLOSED");
    EnableMenuItem(a.main_menu, IDM_OPEN_SESSION, MF_ENABLED);
    EnableMenuItem(a.main_menu, IDM_CLOSE_SESSION, MF_GRAYED);
    // Holds the 127 characters that FormatSessionTitle allows and the terminator. The inactive
    // mark is appended to the old title, and the next connect writes a fresh one.
    std::array<char, 128> title{};
    GetWindowTextA(a.main_window, title.data(), int(title.size()));
    SetWindowTextA(a.main_window, (std::string(title.data()) + ResString(IDS_INACTIVE)).c_str());
    a.term_handle = -1;
    // Removal goes by the stored count alone, so the handle may already be reset.
    BuildTransmitMenu(false);
    EnableSessionMenus(false);
}

} // namespace trmvue32
