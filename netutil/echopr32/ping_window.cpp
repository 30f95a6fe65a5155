// The ping program's dialog window: the host field with the recent-host list, Ping and
// Resolve with their result lines at the top of the replies, Copy, Clear, Cancel and Exit.
#include "clipboard_text.h"
#include "echopr32_ids.h"
#include "main_window.h"
#include "ping_program.h"

#include "cmkvt32.h"
#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace ping {

namespace {

constexpr const char* settings_section = "Ping";

// The wording used when no resource library supplies a string. Result codes are looked up here
// directly, so their numbers must agree with the rows. The size is written out: another row needs
// the 21 raised, or the table will not compile.
constexpr std::array<std::pair<int, const char*>, 21> texts = {{
    {515, " [Cancelled Resolve Attempt]"},
    {522, "Resolving..."},
    {525, "Hello?"},
    {526, "%s - %s"},
    {527, " [Responded]"},
    {528, " [No response]"},
    {529, " [Cancelled Ping Attempt]"},
    {530, "[Unknown]"},
    {533, "Pinging..."},
    {534, "Waiting..."},
    {535, "%s - "},
    {536, " "},
    {538, "%s - %s - %s"},
    {539, "[Responded, %d ms]"},
    {600, "[Unreachable Net]"},
    {601, "[Unreachable Host]"},
    {602, "[Unreachable Port]"},
    {603, "[Timed Out]"},
    {604, "[Ping Failed]"},
    {605, "Ping needs root, or a group in net.ipv4.ping_group_range."},
    {606, "Ping needs the ICMP library, which could not be loaded."},
}};

std::string format(int id, const std::string& a, const std::string& b = {},
                   const std::string& c = {}) {
    char line[512];
    std::snprintf(line, sizeof line, text(id), a.c_str(), b.c_str(), c.c_str());
    return line;
}

// A result code is also the number of its text. RespondedIn alone has a value to fill in: a round
// trip of 12 gives "[Responded, 12 ms]".
std::string result_text(int result) {
    if (result == RespondedIn) {
        char line[64];
        std::snprintf(line, sizeof line, text(RespondedIn), int(state().round_trip.load()));
        return line;
    }
    return text(result);
}

// Takes the address in network byte order, as inet_addr and the host entry give it. inet_ntoa
// returns a buffer it uses again, so the text is copied into a string at once.
std::string dotted(uint32_t address) {
    in_addr in{};
    in.s_addr = address;
    return inet_ntoa(in);
}

HWND item(int id) {
    return GetDlgItem(state().window, id);
}

// Inserts at the top, so the newest line is row 0. A list box does not work out its own horizontal
// scroll range, so the widest line is remembered: a text 120 pixels wide sets 124, and a later one
// of 100 changes nothing.
void add_line(const std::string& line) {
    PingState& s = state();
    SendMessageA(item(IDC_REPLIES), LB_INSERTSTRING, 0, LPARAM(line.c_str()));
    HDC dc = GetDC(item(IDC_REPLIES));
    SIZE size{};
    GetTextExtentPoint32A(dc, line.c_str(), int(line.size()), &size);
    ReleaseDC(item(IDC_REPLIES), dc);
    if (size.cx + 4 > s.widest) {
        s.widest = size.cx + 4;
        SendMessageA(item(IDC_REPLIES), LB_SETHORIZONTALEXTENT, WPARAM(s.widest), 0);
    }
}

// Switches the window between idle and busy. While busy only Cancel answers; idle again, the
// status line is restored and the focus returns to the host field.
void set_running(bool running) {
    PingState& s = state();
    s.running = running;
    for (int id : {IDC_HOST, IDC_COPY, IDC_CLEAR_REPLIES, IDC_EXIT, IDC_REPLIES, IDC_PASTE,
                   IDC_RESOLVE, IDC_HELP_BUTTON, IDC_CLEAR_HOSTS})
        EnableWindow(item(id), !running);
    EnableWindow(item(IDC_PING), !running && s.method != Method::None);
    // Has to come before the focus is moved below, since a disabled window cannot take it.
    EnableWindow(item(IDCANCEL), running);
    if (running) {
        SetFocus(item(IDCANCEL));
    } else {
        SetDlgItemTextA(s.window, IDC_STATUS, idle_status());
        SetFocus(item(IDC_HOST));
        // Enter then repeats the kind of action that ran last.
        const int default_button = s.last_was_ping ? IDC_PING : IDC_RESOLVE;
        SendMessageA(s.window, DM_SETDEFID, WPARAM(default_button), 0);
    }
}

// Walks the null-ended address list; a null list gives an empty vector. Each entry is copied as 4
// bytes, since the look-ups here ask for IPv4 and the pointers promise no alignment.
std::vector<uint32_t> entry_addresses(const WSock_hostent& entry) {
    std::vector<uint32_t> addresses;
    for (char** at = entry.h_addr_list; at && *at; ++at) {
        uint32_t address = 0;
        std::memcpy(&address, *at, 4);
        addresses.push_back(address);
    }
    return addresses;
}

// The host entry looked up (by name, or by address), or none with the failure (unknown, or
// cancelled) shown against `host`.
const WSock_hostent* look_up_entry(const std::string& host, bool by_address, uint32_t address) {
    // The pointer returned leads into PingState::host_entry, which the next look_up overwrites, so
    // callers must be done with it or have copied what they need by then.
    PingState& s = state();
    if (look_up(host, by_address, address))
        return reinterpret_cast<const WSock_hostent*>(s.host_entry);
    add_line(format(526, host, s.resolve_cancelled ? text(CancelledResolve) : text(Unknown)));
    return nullptr;
}

// Tries the host's addresses in order but shows one line. Only a raw ping that got no response
// moves on: with two addresses and the first silent, just the second one's line appears. A reply,
// a cancel, a failure or the last address ends the loop.
void ping_name(const std::string& host) {
    const WSock_hostent* found = look_up_entry(host, false, 0);
    if (!found) return;
    const WSock_hostent& entry = *found;
    const std::string name = entry.h_name ? entry.h_name : host;
    PingState& s = state();
    const std::vector<uint32_t> addresses = entry_addresses(entry);
    for (size_t i = 0; i < addresses.size(); ++i) {
        const int result = ping_address(addresses[i]);
        uint32_t shown = addresses[i];
        if (s.method == Method::Library && result == RespondedIn && (shown & 0xFF) == 127)
            shown = s.reply_address;
        const bool try_next =
            s.method == Method::Raw && result == NoResponse && i + 1 < addresses.size();
        if (!try_next) {
            add_line(format(526, name, dotted(shown)) + result_text(result));
            return;
        }
    }
}

// Shows one line for each address, with the aliases joined by commas on the first address's line
// only. The name comes from the entry, or is the text typed when the entry has none.
void resolve_name(const std::string& host) {
    const WSock_hostent* found = look_up_entry(host, false, 0);
    if (!found) return;
    const WSock_hostent& entry = *found;
    const std::string name = entry.h_name ? entry.h_name : host;
    std::string aliases;
    for (char** alias = entry.h_aliases; alias && *alias; ++alias)
        aliases += (aliases.empty() ? "" : ", ") + std::string(*alias);
    const std::vector<uint32_t> addresses = entry_addresses(entry);
    // Newest on top: the first address's line is added last.
    for (size_t i = addresses.size(); i-- > 0;) {
        if (i == 0 && !aliases.empty())
            add_line(format(538, name, dotted(addresses[i]), aliases));
        else
            add_line(format(526, name, dotted(addresses[i])));
    }
}

// The reverse look-up: the name found comes first, then the address as typed. If the entry has no
// name, the address stands in both places.
void resolve_address(const std::string& host, uint32_t address) {
    if (const WSock_hostent* entry = look_up_entry(host, true, address))
        add_line(format(526, entry->h_name ? entry->h_name : host, host));
}

void copy_replies() {
    HWND list = item(IDC_REPLIES);
    // At most 256 selected rows are copied, the number this array can hold. The list box returns a
    // negative count on error, which the test below treats like an empty selection.
    std::array<int, 256> selected{};
    const int count =
        int(SendMessageA(list, LB_GETSELITEMS, selected.size(), LPARAM(selected.data())));
    if (count <= 0) return;
    std::string text_out;
    for (int i = 0; i < count; ++i) {
        char line[600] = "";
        SendMessageA(list, LB_GETTEXT, WPARAM(selected[size_t(i)]), LPARAM(line));
        text_out += std::string(line) + "\r\n";
        // Clearing the selection leaves the rows in place, so the indexes still to be read remain
        // right.
        SendMessageA(list, LB_SETSEL, FALSE, LPARAM(selected[size_t(i)]));
    }
    netutil::put_text_on_clipboard(state().window, text_out);
}

void paste_host() {
    if (!OpenClipboard(state().window)) return;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        std::string text_in = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
        // Keeps the first line only. Without a carriage return, find gives npos and the whole text
        // stays.
        text_in = text_in.substr(0, text_in.find('\r'));
        // The same limit of 128 characters that WM_INITDIALOG sets for typing and that
        // run_action's buffer has room for.
        SetDlgItemTextA(state().window, IDC_HOST, text_in.substr(0, 128).c_str());
    }
    CloseClipboard();
}

void save_rectangle() {
    netutil::remember_window_place(state().window, settings_section);
}

void update_buttons() {
    PingState& s = state();
    // During a run set_running has greyed these buttons, and a change in the fields must not bring
    // them back.
    if (s.running) return;
    // The selection counts too: when CBN_SELCHANGE arrives, the edit field does not yet hold the
    // text of the entry chosen.
    const bool has_text = GetWindowTextLengthA(item(IDC_HOST)) > 0 ||
                          SendMessageA(item(IDC_HOST), CB_GETCURSEL, 0, 0) >= 0;
    EnableWindow(item(IDC_PING), has_text && s.method != Method::None);
    EnableWindow(item(IDC_RESOLVE), has_text);
    EnableWindow(item(IDC_PASTE), IsClipboardFormatAvailable(CF_TEXT));
    EnableWindow(item(IDC_COPY), SendMessageA(item(IDC_REPLIES), LB_GETSELCOUNT, 0, 0) > 0);
}

void command(WORD id, WORD notification) {
    PingState& s = state();
    switch (id) {
    case IDC_PING:
    case IDC_RESOLVE:
        // The command can also come from Enter, through IDOK below, so the button's grey state is
        // tested here and not left to the button itself.
        if (!s.running && IsWindowEnabled(item(id))) run_action(id == IDC_PING);
        break;
    case IDOK:
        // Enter goes through the same checks as a click on the button for the last action.
        command(s.last_was_ping ? IDC_PING : IDC_RESOLVE, 0);
        break;
    case IDCANCEL:
        if (s.running) cancel_running();
        break;
    case IDC_PASTE:
        paste_host();
        break;
    case IDC_CLEAR_HOSTS:
        SendMessageA(item(IDC_HOST), CB_RESETCONTENT, 0, 0);
        WriteProfileStringKVT("KVT", "Hostnames", "");
        break;
    case IDC_COPY:
        copy_replies();
        break;
    case IDC_CLEAR_REPLIES:
        SendMessageA(item(IDC_REPLIES), LB_RESETCONTENT, 0, 0);
        // Reset together with the list, or the old width would keep shorter new lines from setting
        // the scroll range.
        s.widest = 0;
        SendMessageA(item(IDC_REPLIES), LB_SETHORIZONTALEXTENT, 0, 0);
        break;
    case IDC_EXIT:
        // Not while a run is waiting: run_action is then further up the call stack and still uses
        // the window. The place is saved first because it is read from the live window.
        if (!s.running) {
            save_rectangle();
            DestroyWindow(s.window);
        }
        break;
    case IDC_HELP_BUTTON:
        netutil::show_help_topic(s.window, "echopr32.hlp", 51201);
        break;
    case IDC_HOST:
    case IDC_REPLIES:
        if (notification == CBN_EDITCHANGE || notification == CBN_SELCHANGE ||
            notification == LBN_SELCHANGE)
            update_buttons();
        break;
    default:
        break;
    }
}

} // namespace

// Built on the first call and shared by the window's thread and the worker, so what both touch
// during a ping depends on the slot, busy and result order kept in worker_loop.
PingState& state() {
    static PingState instance;
    return instance;
}

// Looks in the resource library first, then in the built-in table, and returns an empty string for
// an unknown number, never null. Text from the library sits in one static buffer that the next
// call overwrites, so copy it before calling again. Library strings used as templates must keep
// the same placeholders, as they go straight to snprintf.
const char* text(int id) {
    static char loaded[256];
    if (state().resources && state().resources != state().instance &&
        LoadStringA(state().resources, UINT(id), loaded, sizeof loaded) > 0)
        return loaded;
    for (const auto& [number, value] : texts)
        if (number == id) return value;
    return "";
}

// Says why Ping is grey, or gives the blank text 536 when a method is available.
const char* idle_status() {
    switch (state().unavailable) {
    case Unavailable::Privilege:
        return text(605);
    case Unavailable::NoLibrary:
        return text(606);
    case Unavailable::No:
        break;
    }
    return text(536);
}

// Empties the queue without waiting for more. Translation comes first, and a message it has
// handled must not be dispatched a second time.
void pump_waiting_messages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (translate_ping_message(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void set_progress_line(int round) {
    HWND list = item(IDC_REPLIES);
    // One to fifty dots, then over again: round 1 gives 1, round 50 gives 50 and round 51 gives 1.
    const std::string dots(size_t((round - 1) % 50 + 1), '.');
    char first[600] = "";
    // The old dots are replaced, not added to. They are known only by the leading '.', which keeps
    // a real reply in the top row from being deleted.
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) > 0 &&
        SendMessageA(list, LB_GETTEXT, 0, LPARAM(first)) > 0 && first[0] == '.')
        SendMessageA(list, LB_DELETESTRING, 0, 0);
    SendMessageA(list, LB_INSERTSTRING, 0, LPARAM(dots.c_str()));
}

void remove_progress_line() {
    HWND list = item(IDC_REPLIES);
    char first[600] = "";
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) > 0 &&
        SendMessageA(list, LB_GETTEXT, 0, LPARAM(first)) > 0 && first[0] == '.')
        SendMessageA(list, LB_DELETESTRING, 0, 0);
}

// Runs a whole ping or look-up and returns when it is over, though the window's messages are
// handled meanwhile. Commands that arrive in that time find s.running set.
void run_action(bool do_ping) {
    PingState& s = state();
    // A cancelled library ping may still be in the worker's hands; a new one must not take over
    // the slot and the result before that call returns. Look-ups do not use the worker and start
    // at once.
    if (do_ping)
        while (s.busy > 0) Sleep(10);
    char field[129] = "";
    GetDlgItemTextA(s.window, IDC_HOST, field, sizeof field);
    const std::string host = field;
    if (host.empty()) return;
    AddHostNameToCBKVT(s.window, host.c_str(), IDC_HOST);
    s.last_was_ping = do_ping;
    set_running(true);
    // Decides the path: dotted text is pinged or looked up in reverse directly, and text that
    // inet_addr rejects is treated as a name.
    const u_long address = inet_addr(host.c_str());
    const bool is_dotted = address != INADDR_NONE;
    if (do_ping && is_dotted)
        add_line(format(535, host) + result_text(ping_address(uint32_t(address))));
    else if (do_ping)
        ping_name(host);
    else if (is_dotted)
        resolve_address(host, uint32_t(address));
    else
        resolve_name(host);
    // The window can be destroyed while the run handles messages; WM_DESTROY then leaves s.window
    // null and there are no controls to restore.
    if (s.window) set_running(false);
}

// Only resolves, never pings. A null or empty command line leaves the window idle.
void apply_command_line(const char* command_line) {
    if (!command_line || !*command_line) return;
    SetDlgItemTextA(state().window, IDC_HOST, command_line);
    run_action(false);
}

// True means the message is used up and must not be dispatched. Accelerators go before the
// dialog's own keys, which would otherwise take some of them. With no window it returns false and
// the message goes the usual way.
bool translate_ping_message(MSG& msg) {
    PingState& s = state();
    if (!s.window) return false;
    if (s.accelerators && TranslateAcceleratorA(s.window, s.accelerators, &msg)) return true;
    return IsDialogMessageA(s.window, &msg);
}

} // namespace ping

using namespace ping;

// TRUE tells the dialog manager that the message was handled, FALSE leaves it to the default
// processing. WM_INITDIALOG differs: there the value only concerns the focus.
extern "C" INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    PingState& s = state();
    switch (msg) {
    case WM_INITDIALOG: {
        // Stored first because item() and the other helpers find the controls through it.
        s.window = dialog;
        s.accelerators = LoadAcceleratorsA(s.instance, "EditingAccelerators");
        HMENU system = GetSystemMenu(dialog, FALSE);
        if (system) {
            AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(system, MF_STRING, IDM_ABOUT, "A&bout Ping...");
        }
        SendMessageA(GetDlgItem(dialog, IDC_HOST), CB_LIMITTEXT, 128, 0);
        PutHostNamesInCBKVT(dialog, IDC_HOST);
        // Comes after the recent hosts are loaded, so the field starts empty whatever loading the
        // list put there.
        SetDlgItemTextA(dialog, IDC_HOST, "");
        for (int id : {IDC_RESOLVE, IDC_PING, IDC_CLEAR_REPLIES, IDC_COPY, IDCANCEL})
            EnableWindow(GetDlgItem(dialog, id), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_PASTE), IsClipboardFormatAvailable(CF_TEXT));
        // Ping stays grey without a method: the status line says what is missing.
        SetDlgItemTextA(dialog, IDC_STATUS, idle_status());
        // Kept in the class's bytes, as the About box and the language library's users find it.
        SetClassLongPtrA(dialog, 0, LONG_PTR(s.resources));
        // Measured before the saved width changes the dialog's size.
        measure_layout(dialog);
        RECT rect{};
        GetWindowRect(dialog, &rect);
        // Starts as the present rectangle, which is what gets used if no saved one is filled in.
        // Only position and width are taken from it; the height comes from the template's own
        // rectangle.
        RECT saved = rect;
        GetAppWindowSizeKVT("Ping", &saved);
        SetWindowPos(dialog, nullptr, saved.left, saved.top, saved.right - saved.left,
                     rect.bottom - rect.top, SWP_NOZORDER);
        // The focus is set by hand, so FALSE is returned to stop the dialog manager from moving it
        // to its own choice.
        SetFocus(GetDlgItem(dialog, IDC_HOST));
        return FALSE;
    }
    case WM_COMMAND:
        command(LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    case WM_SIZE:
        // A minimised window is left out, since its client area is no size to lay controls out in.
        if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) lay_out(dialog);
        return TRUE;
    case WM_PING_LAYOUT:
        lay_out(dialog);
        return TRUE;
    case WM_GETMINMAXINFO:
        limit_tracking(*reinterpret_cast<MINMAXINFO*>(lparam));
        return TRUE;
    case WM_ENTERMENULOOP:
        // A help request from a menu closed without a choice is not carried into this one.
        s.help_from_menu = false;
        return TRUE;
    case WM_ENTERIDLE:
        // F1 held in the open system menu: every item has the one topic, shown instead of
        // the command once the menu is closed.
        if (wparam == MSGF_MENU && GetKeyState(VK_F1) < 0 && !s.help_from_menu) {
            // WM_ENTERIDLE repeats while the menu is open; the flag lets F1 ask for help once
            // only. The command is posted, not sent, so that it is handled after EndMenu has taken
            // effect.
            s.help_from_menu = true;
            EndMenu();
            PostMessageA(dialog, WM_COMMAND, IDC_HELP_BUTTON, 0);
        }
        return TRUE;
    case WM_SYSCOMMAND:
        // The height is held: the system menu's sizing is not offered.
        if ((wparam & 0xFFF0) == SC_SIZE) return TRUE;
        // The item's own number: 120 is no multiple of 16, so masking the low bits as for the
        // system's commands would never match it.
        if (wparam == IDM_ABOUT) {
            const HMODULE modules[] = {s.resources};
            ProAboutKVT(dialog, modules, 1, "Zerirudi");
            return TRUE;
        }
        return FALSE;
    case WM_TIMER:
        // The library ping uses the same timer number, but its loop needs nothing from the tick.
        if (wparam == ping_timer && s.method == Method::Raw) raw_ping_tick();
        return TRUE;
    case WM_NAME_LOOKUP:
    case WM_ADDRESS_LOOKUP:
        // The handle in wparam must be that of the look-up being waited for. An answer to an
        // earlier, cancelled one would otherwise end the present wait with the wrong result.
        if (s.lookup && HANDLE(wparam) == s.lookup) {
            s.lookup_done = true;
            s.lookup_ok = WSAGETASYNCERROR(lparam) == 0;
        }
        return TRUE;
    case WM_CLOSE:
        if (!s.running) {
            save_rectangle();
            DestroyWindow(dialog);
        }
        return TRUE;
    case WM_DESTROY:
        // Cleared so that run_action and translate_ping_message, which may still be running, stop
        // using the window.
        s.window = nullptr;
        PostQuitMessage(0);
        return TRUE;
    default:
        return FALSE;
    }
}

namespace ping {

bool register_ping_class(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    // The dialog template names this class, so the class needs the dialog manager's own procedure;
    // that one in turn calls MainDialogProc.
    wc.lpfnWndProc = DefDlgProcA;
    wc.cbClsExtra = 34;
    // DefDlgProcA keeps its own data in these window bytes and cannot work with fewer.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "Zerirudi");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "Zerirudi";
    // Registering fails when the class already exists, as on a second window in one process;
    // finding it then counts as success.
    return RegisterClassA(&wc) != 0 || GetClassInfoA(instance, "Zerirudi", &wc);
}

HWND create_ping_window(HINSTANCE instance, int show) {
    PingState& s = state();
    s.instance = instance;
    // The class has to exist before either template is loaded, because both dialogs are created in
    // it.
    if (!register_ping_class(instance)) return nullptr;
    HWND dialog = nullptr;
    if (s.resources && s.resources != instance) {
        dialog = CreateDialogParamA(s.resources, "Zerirudi", nullptr, MainDialogProc, 0);
        if (!dialog) MessageBoxA(nullptr, "Unable to load dialog box from DLL.", "Ping", MB_OK);
    }
    // Reached with no dialog when there is no separate resource library or its template failed;
    // the program's own template is then used.
    if (!dialog) dialog = CreateDialogParamA(instance, "Zerirudi", nullptr, MainDialogProc, 0);
    if (!dialog) return nullptr;
    ShowWindow(dialog, show);
    // Has MainDialogProc place the controls once more now that the window has its shown size.
    SendMessageA(dialog, WM_PING_LAYOUT, 0, 0);
    return dialog;
}

} // namespace ping
