// The remote shell client's window: the form, the output list, the destinations of output
// lines (list, log file, clipboard), the Display Options and Local User Setup dialogs, and
// Execute.
#include "clipboard_text.h"
#include "code_page_text.h"
#include "form_over_pane.h"
#include "main_window.h"
#include "message_step.h"
#include "program_resources.h"
#include "rmtshl32_ids.h"
#include "rsh_client.h"

#include "kvtut32.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"

#include <array>
#include <vector>

// Last: its Winsock names are macros.
#include "win/winsock.h"

// The window procedure, exported under its own name; its kind below names it.
extern "C" LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);

namespace rsh {

namespace {

// The settings read and written in this file share this section, and the main window's kind below
// names it too.
constexpr const char* settings_section = "Remote Shell";
// The remote shell keeps its place through the other of the two window-size settings.
constexpr netutil::MainWindowKind main_window_kind{.class_name = "RSHClass",
                                                   .procedure = MainWndProc,
                                                   .icon = "RSH",
                                                   .extra_bytes = 34,
                                                   .initial = {5, 5, 550, 450},
                                                   .section = settings_section,
                                                   .setting = netutil::SizeSetting::other};
constexpr const char* caption = "Remote Shell";
constexpr int list_id = 100;
// Counted in bytes over one request's output, line ends included.
constexpr size_t clipboard_limit = 65500;

// The output list: several lines can be selected for copying, and it fills the whole pane.
constexpr netutil::PaneLook list_look{"LISTBOX", LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
                                      OEM_FIXED_FONT};

// The list's OEM fixed font draws PC 437 whatever the system's OEM code page is: the output
// arrives in it from the code-set library, and the typed command and the status lines are put
// in it too.
constexpr UINT list_code_page = 437;

std::string to_list_characters(const std::string& text) {
    return netutil::text_in_code_page(text, CP_ACP, list_code_page);
}

// At most 255 characters come back; a longer entry is cut.
std::string field_text(int id) {
    char text[256] = "";
    GetDlgItemTextA(client().form, id, text, sizeof text);
    return text;
}

void layout(HWND window) {
    netutil::lay_out_form_over_pane(window, client().form, IDC_SEPARATOR, client().list);
}

// Idle and running are opposites: the fields and OK are open in one, Cancel in the other. OK also
// needs a host and a command, so an idle form with either one empty keeps it disabled.
void enable_form(bool idle) {
    ClientState& state = client();
    for (int id : {IDC_HOST, IDC_COMMAND, IDC_USER}) EnableWindow(GetDlgItem(state.form, id), idle);
    const bool ready = !field_text(IDC_HOST).empty() && !field_text(IDC_COMMAND).empty();
    EnableWindow(GetDlgItem(state.form, IDOK), idle && ready);
    EnableWindow(GetDlgItem(state.form, IDCANCEL), !idle);
}

// A list box does not work out its own horizontal extent, so each line is measured in the list's
// font and the extent raised when a wider one comes. Dropping an old line does not lower it; only
// Clear does.
void add_to_list(const std::string& line) {
    ClientState& state = client();
    HDC dc = GetDC(state.list);
    HGDIOBJ old = SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, line.c_str(), int(line.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(state.list, dc);
    if (size.cx + 4 > state.widest) {
        state.widest = size.cx + 4;
        SendMessageA(state.list, LB_SETHORIZONTALEXTENT, WPARAM(state.widest), 0);
    }
    // The oldest line goes before the new one is added, so the list does not grow past
    // kept_list_lines.
    if (SendMessageA(state.list, LB_GETCOUNT, 0, 0) >= kept_list_lines)
        SendMessageA(state.list, LB_DELETESTRING, 0, 0);
    const LRESULT index = SendMessageA(state.list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
    // list_full stops later lines, and a message box for each of them, until Clear empties the
    // list.
    if (index == LB_ERR || index == LB_ERRSPACE) {
        MessageBoxA(state.window, "Screen buffer is full!", caption, MB_OK | MB_ICONEXCLAMATION);
        state.list_full = true;
        return;
    }
    if (state.settings.scroll) SendMessageA(state.list, LB_SETTOPINDEX, WPARAM(index), 0);
}

// Copies up to 256 selected lines, the size of the index array, each ended by CR LF. A count of 0
// or LB_ERR leaves the clipboard as it was.
void copy_selection() {
    ClientState& state = client();
    std::array<int, 256> selected{};
    const int count =
        int(SendMessageA(state.list, LB_GETSELITEMS, selected.size(), LPARAM(selected.data())));
    if (count <= 0) return;
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int index = selected[size_t(i)];
        // LB_GETTEXTLEN leaves out the terminating null, which LB_GETTEXT writes as well; it lands
        // on the null that std::string keeps after its last character.
        std::string line(size_t(SendMessageA(state.list, LB_GETTEXTLEN, WPARAM(index), 0)), '\0');
        SendMessageA(state.list, LB_GETTEXT, WPARAM(index), LPARAM(line.data()));
        text += line + "\r\n";
        // Deselecting moves no line, so the indices gathered before the loop stay right.
        SendMessageA(state.list, LB_SETSEL, FALSE, LPARAM(index));
    }
    put_output_on_clipboard(text);
}

void write_setting(const char* key, bool value) {
    WriteProfileIntKVT(settings_section, key, value ? 1 : 0);
}

// The Help menu: its three commands, the help file and topic, and the About box.
constexpr netutil::HelpMenu help_menu{
    IDM_HELP_RSH, IDM_HELP_ON_HELP, IDM_ABOUT, "rmtshl32.hlp", 65538, "RSH"};

void show_help(HWND window, DWORD topic) {
    netutil::show_help_topic(window, help_menu.help_file, topic);
}

// The help topic of a menu item chosen with F1 held: the Edit commands share one, the Options
// dialogs another; every other item has the program's own.
DWORD menu_item_topic(UINT command) {
    if (command >= IDM_COPY && command <= IDM_CLEAR) return 65600;
    if (command == IDM_DISPLAY_OPTIONS || command == IDM_LOCAL_USER) return 65601;
    return help_menu.topic;
}

void choose_log_file(HWND dialog) {
    char name[MAX_PATH] = "";
    GetDlgItemTextA(dialog, IDC_FILE, name, sizeof name);
    char filter[128] = "Log Files(*.LOG)|*.log|All Files(*.*)|*.*|";
    // The dialog wants its filter as null-separated pairs ended by an empty string. The last bar
    // turned null and the zeros filling the rest of the array give that ending.
    for (char& c : filter)
        if (c == '|') c = '\0';
    OPENFILENAMEA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialog;
    request.lpstrFilter = filter;
    request.lpstrFile = name;
    request.nMaxFile = sizeof name;
    request.lpstrTitle = "Select Log File";
    request.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameA(&request)) return;
    std::string chosen = name;
    // A dot counts as an extension only after the last slash: "C:\logs.d\out" becomes
    // "C:\logs.d\out.LOG", "out." becomes "out.LOG", and "out.txt" stays as it is.
    const size_t slash = chosen.find_last_of("\\/");
    const size_t dot = chosen.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        chosen += ".LOG";
    else if (dot == chosen.size() - 1)
        chosen += "LOG";
    SetDlgItemTextA(dialog, IDC_FILE, chosen.c_str());
}

// Reads the check boxes themselves, not the settings, so the fields follow clicks that OK has not
// yet stored.
void enable_option_fields(HWND dialog) {
    const bool screen = IsDlgButtonChecked(dialog, IDC_TO_SCREEN) == BST_CHECKED;
    const bool file = IsDlgButtonChecked(dialog, IDC_TO_FILE) == BST_CHECKED;
    EnableWindow(GetDlgItem(dialog, IDC_SCROLL), screen);
    for (int id : {IDC_FILE_NAME, IDC_APPEND, IDC_OVERWRITE})
        EnableWindow(GetDlgItem(dialog, id), file);
}

} // namespace

// Takes text in the list's code page, which both the copied selection and a request's gathered
// output are in, and turns it into the ANSI code page for the clipboard.
void put_output_on_clipboard(const std::string& oem_text) {
    netutil::put_text_on_clipboard(client().window,
                                   netutil::text_in_code_page(oem_text, list_code_page, CP_ACP));
}

// Window and dialog procedures are called by Windows with no object of ours, so they reach the one
// shared state through here. It is built at the first call and lasts until the program ends.
ClientState& client() {
    static ClientState state;
    return state;
}

void read_settings() {
    ClientState& state = client();
    Settings& s = state.settings;
    char text[256] = "";
    GetProfileStringKVT(settings_section, "LogFile", "rsh.log", text, sizeof text, 0, 0);
    s.log_file = text;
    // Only a value of 1 turns a switch on; any other number counts as off. The defaults passed are
    // 1 for the screen and 0 for the other four.
    s.to_screen = GetProfileIntKVT(settings_section, "LogToScreen", 1, 0, 0) == 1;
    s.to_file = GetProfileIntKVT(settings_section, "LogToFile", 0, 0, 0) == 1;
    s.append = GetProfileIntKVT(settings_section, "AppendToFile", 0, 0, 0) == 1;
    s.scroll = GetProfileIntKVT(settings_section, "ScrollScreen", 0, 0, 0) == 1;
    s.to_clipboard = GetProfileIntKVT(settings_section, "LogToClpbrd", 0, 0, 0) == 1;
    // The marker tells a setting that is absent from one stored empty. Only the absent one goes on
    // to the NAME environment variable; an empty one goes straight to the login name below.
    GetProfileStringKVT(settings_section, "UserName", "InvalidValue", text, sizeof text, 0, 0);
    std::string user = text;
    if (user == "InvalidValue") {
        char name[256] = "";
        user = GetEnvironmentVariableA("NAME", name, sizeof name) ? name : "";
    }
    // Kept before the login name is tried, because execute puts this name into a blank User name
    // field. When it is empty too, execute reports that no name was found and does not fall back
    // on the login name.
    state.startup_user = user;
    // With no name set, the local user is the one running the program, as the service
    // expects (it checks the remote user's trust of this local name).
    if (user.empty()) {
        char login[256] = "";
        DWORD size = sizeof login;
        if (GetUserNameA(login, &size)) user = login;
    }
    state.local_user = user;
}

// The socket loops call this between attempts, so messages get the same key translation during a
// request as in the main loop, and Cancel can be pressed.
void dispatch_one_message() {
    netutil::dispatch_one_message(client().cancelled, translate_client_message);
}

// A status line wider than the list goes on as many lines as it needs, broken at blanks, so
// that the whole of it is seen without scrolling.
void add_status_line(const char* text) {
    ClientState& state = client();
    if (state.list_full) return;
    const std::string oem = to_list_characters(text);
    RECT inside{};
    GetClientRect(state.list, &inside);
    // The 4 pixels match the margin add_to_list adds to a line's width, so a part that fits here
    // does not widen the scrolling extent past the list.
    const int room = inside.right - inside.left - 4;
    HDC dc = GetDC(state.list);
    HGDIOBJ old = SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    // With no room at all, as in a window shrunk to nothing, everything counts as fitting;
    // otherwise each word would get a line of its own.
    auto fits = [dc, room](const std::string& line) {
        SIZE size{};
        GetTextExtentPoint32A(dc, line.c_str(), int(line.size()), &size);
        return room <= 0 || size.cx <= room;
    };
    std::vector<std::string> lines;
    std::string line;
    // Running up to and including the size takes in the last word: for "ab cd", of size 5, the
    // words start at 0 and 3, and the next start, 6, ends the loop. An empty text still gives one
    // empty line.
    for (size_t at = 0; at <= oem.size();) {
        size_t end = oem.find(' ', at);
        if (end == std::string::npos) end = oem.size();
        const std::string word = oem.substr(at, end - at);
        const std::string longer = line.empty() ? word : line + " " + word;
        // A line is broken only when it already holds something, so a single word wider than the
        // list stays whole on its own line.
        if (!line.empty() && !fits(longer)) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        at = end + 1;
    }
    lines.push_back(line);
    // The old font goes back before the device context is released; add_to_list then takes a
    // context of its own for each part.
    SelectObject(dc, old);
    ReleaseDC(state.list, dc);
    for (const std::string& part : lines)
        if (!state.list_full) add_to_list(part);
}

// Offers a line to each destination switched on and tells whether one of them is still taking
// output. The clipboard and the list count as delivered even for the line that fills them, so
// false can come only with a later line; a failed write to the log does not count.
bool write_output_line(const std::string& line) {
    ClientState& state = client();
    bool delivered = false;
    // A log that could not be opened is null and is passed over. disk_full makes the message
    // appear once a request, as execute clears it.
    if (state.settings.to_file && state.log && !state.disk_full) {
        DWORD written = 0, ended = 0;
        // A full disk can show as a short count as well as a failed call, so both lengths are
        // compared. They are read only after both writes have succeeded.
        const bool ok = WriteFile(state.log, line.data(), DWORD(line.size()), &written, nullptr) &&
                        WriteFile(state.log, "\r\n", 2, &ended, nullptr) &&
                        written == line.size() && ended == 2;
        if (ok) {
            delivered = true;
        } else {
            MessageBoxA(state.window, "No more space on disk drive to write!", caption,
                        MB_OK | MB_ICONEXCLAMATION);
            state.disk_full = true;
        }
    }
    if (state.settings.to_clipboard && !state.clipboard_full) {
        delivered = true;
        // The 2 is for the line end: with 65490 bytes held, a line of 9 makes 65501 and is turned
        // away, while one of 8 makes 65500 and still goes in.
        if (state.clipboard_text.size() + line.size() + 2 > clipboard_limit) {
            MessageBoxA(state.window, "Clipboard buffer is full!", caption,
                        MB_OK | MB_ICONEXCLAMATION);
            state.clipboard_full = true;
        } else {
            state.clipboard_text += line + "\r\n";
        }
    }
    if (state.settings.to_screen && !state.list_full) {
        delivered = true;
        add_to_list(line);
    }
    return delivered;
}

// Runs one request from the form's fields and returns when it is over. Messages are dispatched
// meanwhile, so this can be entered again from the window; the running flag turns that second call
// away.
void execute() {
    ClientState& state = client();
    if (state.running) return;
    state.disk_full = false;
    state.clipboard_full = false;
    const std::string host = field_text(IDC_HOST);
    std::string command = field_text(IDC_COMMAND);
    if (host.empty() || command.empty()) return;
    command = to_list_characters(command);
    std::string remote_user = field_text(IDC_USER);
    if (remote_user.empty()) {
        remote_user = state.startup_user;
        SetDlgItemTextA(state.form, IDC_USER, remote_user.c_str());
    }
    if (remote_user.empty()) {
        MessageBoxA(state.window, "No user name found!", caption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Local User Setup can leave the local name empty; the remote name then serves as both, so
    // remote user "ops" is sent with local user "ops".
    const std::string local_user = state.local_user.empty() ? remote_user : state.local_user;
    state.running = true;
    enable_form(false);
    // The log is open for the length of one request. OPEN_ALWAYS keeps what the file holds, and
    // the pointer is moved to its end; CREATE_ALWAYS empties it. Other programs may read it
    // meanwhile.
    if (state.settings.to_file) {
        state.log = CreateFileA(state.settings.log_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, state.settings.append ? OPEN_ALWAYS : CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        // Later tests take any nonzero handle for an open log, and INVALID_HANDLE_VALUE is not
        // zero.
        if (state.log == INVALID_HANDLE_VALUE) state.log = nullptr;
        if (state.log && state.settings.append) SetFilePointer(state.log, 0, nullptr, FILE_END);
    }
    // enable_form has just disabled the field that may have had the focus, and a disabled control
    // takes no keys; on Cancel the keyboard can stop the request.
    SetFocus(GetDlgItem(state.form, IDCANCEL));
    // A command that never ran (refused, or no connection) is not said to have finished.
    if (run_request(host, local_user, remote_user, command))
        add_status_line("Finished remote shell command");
    state.running = false;
    // The window can be closed while run_request dispatches messages, so its handle is looked at
    // again before the form is used.
    if (state.window) {
        enable_form(true);
        SetFocus(GetDlgItem(state.form, IDC_COMMAND));
    }
    if (state.log) CloseHandle(state.log);
    state.log = nullptr;
}

// The socket loops look at the flag by themselves, but a blocking host name look-up does not, so
// Winsock is told to break it off.
void cancel() {
    ClientState& state = client();
    if (!state.running) return;
    state.cancelled = true;
    if (WSAIsBlocking()) WSACancelBlockingCall();
}

bool translate_client_message(MSG& msg) {
    ClientState& state = client();
    // The F1 held for a menu item's help repeats on once the menu has closed: its repeats are
    // no request for the program's general topic. Its release, or a fresh press, ends that.
    if (state.menu_help_key_held && msg.wParam == VK_F1 &&
        (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)) {
        // KF_REPEAT, bit 30 of lParam, is set when the key was already down before this message,
        // which tells a repeat from a fresh press.
        const bool repeat = msg.message == WM_KEYDOWN && (HIWORD(msg.lParam) & KF_REPEAT);
        if (repeat) return true;
        state.menu_help_key_held = false;
    }
    return netutil::translate_form_message(state.window, state.accelerators, state.form, msg);
}

} // namespace rsh

using namespace rsh;

extern "C" LRESULT CALLBACK EditSubclassProc(HWND list, UINT msg, WPARAM wparam, LPARAM lparam) {
    // While a command runs the list shows the wait cursor.
    if (msg == WM_SETCURSOR && client().running) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        // TRUE ends the handling of the message, so the list's own cursor is not put back over
        // this one.
        return TRUE;
    }
    return netutil::pass_pane_message(client().list_proc, list, msg, wparam, lparam);
}

// Ties the form to execute and cancel, and keeps the OK button in step with the typing. Changes
// during a request are passed over, since enable_form holds OK disabled then and sets it again at
// the end.
extern "C" INT_PTR CALLBACK HostUserDialog(HWND dialog, UINT msg, WPARAM wparam, LPARAM) {
    static constexpr int fields[] = {IDC_HOST, IDC_COMMAND, IDC_USER};
    static constexpr netutil::FormCommands commands{
        execute, cancel, fields, [](HWND form, int, int code) {
            if (code != EN_CHANGE || client().running) return;
            // Eight bytes are enough because only emptiness matters; a longer entry is cut and
            // still counts as filled.
            char host[8] = "", command[8] = "";
            GetDlgItemTextA(form, IDC_HOST, host, sizeof host);
            GetDlgItemTextA(form, IDC_COMMAND, command, sizeof command);
            EnableWindow(GetDlgItem(form, IDOK), host[0] && command[0]);
        }};
    return netutil::form_dialog_step(dialog, msg, wparam, client().last_field, commands);
}

// The settings change only at OK, so Cancel has nothing to undo. A change made during a request
// reaches the screen and clipboard with the next line, but the log file is opened by execute, so a
// newly chosen one waits for the next request.
extern "C" INT_PTR CALLBACK OptionsDialogBox(HWND dialog, UINT msg, WPARAM wparam, LPARAM) {
    Settings& s = client().settings;
    switch (msg) {
    case WM_INITDIALOG:
        CenterPopupKVT(dialog, client().window, FALSE);
        CheckDlgButton(dialog, IDC_TO_SCREEN, s.to_screen);
        CheckDlgButton(dialog, IDC_SCROLL, s.scroll);
        CheckDlgButton(dialog, IDC_TO_CLIPBOARD, s.to_clipboard);
        CheckDlgButton(dialog, IDC_TO_FILE, s.to_file);
        CheckRadioButton(dialog, IDC_APPEND, IDC_OVERWRITE, s.append ? IDC_APPEND : IDC_OVERWRITE);
        SetDlgItemTextA(dialog, IDC_FILE, s.log_file.c_str());
        // Has to follow the check boxes set above, which it reads.
        enable_option_fields(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_TO_SCREEN:
        case IDC_TO_FILE:
            enable_option_fields(dialog);
            return TRUE;
        case IDC_FILE_NAME:
            choose_log_file(dialog);
            return TRUE;
        case IDM_HELP_KEY:
            show_help(dialog, 65546);
            return TRUE;
        case IDOK: {
            s.to_screen = IsDlgButtonChecked(dialog, IDC_TO_SCREEN) == BST_CHECKED;
            s.scroll = IsDlgButtonChecked(dialog, IDC_SCROLL) == BST_CHECKED;
            s.to_clipboard = IsDlgButtonChecked(dialog, IDC_TO_CLIPBOARD) == BST_CHECKED;
            s.to_file = IsDlgButtonChecked(dialog, IDC_TO_FILE) == BST_CHECKED;
            s.append = IsDlgButtonChecked(dialog, IDC_APPEND) == BST_CHECKED;
            char name[MAX_PATH] = "";
            GetDlgItemTextA(dialog, IDC_FILE, name, sizeof name);
            s.log_file = name;
            // Without this box ticked the choices last only until the program ends.
            if (IsDlgButtonChecked(dialog, IDC_SAVE_DEFAULT) == BST_CHECKED) {
                write_setting("ScrollScreen", s.scroll);
                write_setting("AppendToFile", s.append);
                write_setting("LogToScreen", s.to_screen);
                write_setting("LogToClpbrd", s.to_clipboard);
                write_setting("LogToFile", s.to_file);
                WriteProfileStringKVT(settings_section, "LogFile", s.log_file.c_str());
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// Sets the local name that the next request sends; an empty one is accepted. startup_user is left
// alone, so the name offered for a blank User name field does not change before the next start.
extern "C" INT_PTR CALLBACK UserOptionsDialog(HWND dialog, UINT msg, WPARAM wparam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        CenterPopupKVT(dialog, client().window, FALSE);
        SetDlgItemTextA(dialog, IDC_LOCAL_USER, client().local_user.c_str());
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            char name[256] = "";
            GetDlgItemTextA(dialog, IDC_LOCAL_USER, name, sizeof name);
            client().local_user = name;
            if (IsDlgButtonChecked(dialog, IDC_SAVE_USER) == BST_CHECKED)
                WriteProfileStringKVT(settings_section, "UserName", name);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

extern "C" LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    ClientState& state = client();
    // Menus and dialogs come from the resource library when it was loaded, otherwise from the
    // program itself.
    HINSTANCE module = state.resources ? state.resources : state.instance;
    switch (msg) {
    case WM_CREATE:
        state.window = window;
        state.menu = netutil::load_menu(module, state.instance, "RSH_menu");
        SetMenu(window, state.menu);
        state.form =
            netutil::create_form(module, state.instance, "HOST_USER", window, HostUserDialog);
        // Returning -1 from WM_CREATE makes Windows destroy the window and give the creating call
        // a null handle.
        if (!state.form) {
            MessageBoxA(window, "Unable to create dialog box", caption, MB_OK | MB_ICONSTOP);
            return -1;
        }
        return 0;
    case WM_SIZE:
    case WM_MOVE:
        // Size and move messages also arrive while the window is being made, before there is a
        // list to place.
        if (state.list) layout(window);
        return 0;
    case WM_INITMENUPOPUP: {
        // This is whichever popup is about to open. The items are named by command, so a popup
        // without them is left unchanged.
        HMENU menu = HMENU(wparam);
        EnableMenuItem(menu, IDM_COPY,
                       SendMessageA(state.list, LB_GETSELCOUNT, 0, 0) > 0 ? MF_ENABLED : MF_GRAYED);
        EnableMenuItem(menu, IDM_PASTE,
                       IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED);
        EnableMenuItem(menu, IDM_CLEAR,
                       SendMessageA(state.list, LB_GETCOUNT, 0, 0) > 0 ? MF_ENABLED : MF_GRAYED);
        return 0;
    }
    case WM_ENTERMENULOOP:
        // A help request from a menu closed without a choice is not carried into this one.
        state.help_from_menu = false;
        return 0;
    case WM_ENTERIDLE:
        // F1 held while a menu is open: the highlighted item is chosen, for its help.
        if (wparam == MSGF_MENU && GetKeyState(VK_F1) < 0 && !state.help_from_menu) {
            // Set before the Enter key is posted, so that further idle messages with F1 still down
            // do not post another. WM_COMMAND below uses it up.
            state.help_from_menu = true;
            PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
        }
        return 0;
    case WM_COMMAND:
        // A menu choice has a zero lparam and a zero high word; an accelerator has 1 there and a
        // control sends its handle, so neither is taken for a help request.
        if (state.help_from_menu && lparam == 0 && HIWORD(wparam) == 0) {
            state.help_from_menu = false;
            // Tells translate_client_message to swallow the repeats of an F1 that is still down.
            state.menu_help_key_held = GetKeyState(VK_F1) < 0;
            show_help(window, menu_item_topic(LOWORD(wparam)));
            return 0;
        }
        if (netutil::run_help_command(window, state.resources, help_menu, LOWORD(wparam))) return 0;
        switch (LOWORD(wparam)) {
        case IDM_COPY:
            copy_selection();
            break;
        case IDM_PASTE:
            // Paste goes to the form field recorded in last_field, and not during a request, when
            // the fields are disabled.
            if (!state.running && state.last_field) SendMessageA(state.last_field, WM_PASTE, 0, 0);
            break;
        case IDM_CLEAR:
            SendMessageA(state.list, LB_RESETCONTENT, 0, 0);
            // The recorded width is cleared with the list; otherwise new lines narrower than the
            // old widest would set no extent. Clearing list_full lets output reach the list again.
            state.widest = 0;
            SendMessageA(state.list, LB_SETHORIZONTALEXTENT, 0, 0);
            state.list_full = false;
            break;
        case IDM_DISPLAY_OPTIONS:
            DialogBoxParamA(module, "DISPLAYOPTIONS", window, OptionsDialogBox, 0);
            break;
        case IDM_LOCAL_USER:
            DialogBoxParamA(module, "USEROPTIONS", window, UserOptionsDialog, 0);
            break;
        case IDM_HELP_KEY:
            show_help(window, help_menu.topic);
            break;
        case IDOK:
        case IDCANCEL:
            // Passed to the form as if its button had been pressed, so keys and buttons take the
            // same path.
            SendMessageA(state.form, WM_COMMAND, LOWORD(wparam), 0);
            break;
        case IDC_COMMAND:
        case IDC_HOST:
        case IDC_USER:
            SetFocus(GetDlgItem(state.form, LOWORD(wparam)));
            break;
        default:
            // What is left may be a Character Set item; choose_code_set ignores commands outside
            // its range.
            choose_code_set(LOWORD(wparam));
            break;
        }
        return 0;
    case WM_SYSCOLORCHANGE:
        if (state.ctl3d) Ctl3d_ColorChange();
        return 0;
    case WM_CLOSE:
        if (state.form) DestroyWindow(state.form);
        state.form = nullptr;
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        finish_code_sets();
        // Windows destroys a menu still attached to a window along with that window. Detaching it
        // first leaves DestroyMenu as the one to free it, together with the Character Set popup
        // inside it.
        SetMenu(window, nullptr);
        if (state.menu) DestroyMenu(state.menu);
        state.menu = nullptr;
        netutil::end_window_over_pane(state, window, main_window_kind, state.list);
        return 0;
    default:
        return DefWindowProcA(window, msg, wparam, lparam);
    }
}

namespace rsh {

// WM_CREATE is handled inside the creating call, so the menu and form exist when it returns. The
// settings are read before the user field is filled from them, the code sets are added to the
// loaded menu, and the window is shown last, complete.
HWND create_main_window(HINSTANCE instance, int show) {
    ClientState& state = client();
    HWND window = netutil::create_window_over_pane(state, instance, main_window_kind, caption,
                                                   {list_id, list_look, EditSubclassProc},
                                                   state.list, state.list_proc);
    if (!window) return nullptr;
    // Sizes that came before the list existed were passed over, so the form and list are placed
    // here.
    layout(window);
    read_settings();
    SetDlgItemTextA(state.form, IDC_USER, state.local_user.c_str());
    start_code_sets();
    HINSTANCE module = state.resources ? state.resources : instance;
    state.accelerators = netutil::load_accelerators(module, instance, "EditingAccelerators");
    ShowWindow(window, show);
    UpdateWindow(window);
    return window;
}

} // namespace rsh
