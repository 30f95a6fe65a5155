// The protocol window: a modeless dialog owned by the connection's owner window. Lines come
// from the command exchange and the reply reader, already masked where they carry a password
// or an account; the window only shows them.
#include "protocol/protocol_window.h"

#include "control/driver_state.h"
#include "protocol/protocol_ids.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ftpdrv {

namespace {

// Longest command the user can type, without the terminator or the line end that
// send_typed_command appends.
constexpr int kCommandLimit = 125;
constexpr std::size_t kCaptionLimit = 128;
constexpr std::size_t kCopyLimit = 65535;

// One per window, on the heap, reached through DWLP_USER and deleted in WM_NCDESTROY. The
// connection is only referred to, not owned; widest is the pixel width of the widest log line
// since the last clear.
struct WindowState {
    FtpConnection* connection = nullptr;
    int widest = 0;
};

// Kept library-wide when a window is made: its first size is its smallest.
struct Layout {
    // A width of 0 means nothing has been recorded yet, and WM_GETMINMAXINFO then sets no limit.
    SIZE minimum{};
    int margin = 0;
    int button_row = 0;
};
Layout layout;

// Gives null until WM_INITDIALOG has stored the pointer and again after WM_NCDESTROY, so callers
// have to test it.
WindowState* state_of(HWND window) {
    return reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, DWLP_USER));
}

void enable(HWND window, int id, bool on) {
    EnableWindow(GetDlgItem(window, id), on ? TRUE : FALSE);
}

// Measures the text in pixels with the list's own font, because a DC from GetDC starts with the
// system font. A null WM_GETFONT answer means the list uses that system font, so nothing is
// selected then. The 4 extra pixels keep the end of the line off the edge.
int line_width(HWND list, std::string_view text) {
    HDC dc = GetDC(list);
    if (!dc) return 0;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    if (previous) SelectObject(dc, previous);
    ReleaseDC(list, dc);
    return size.cx + 4;
}

// Adds one line; false when the list refuses it.
bool add_line(HWND window, WindowState& state, const std::string& text) {
    HWND list = GetDlgItem(window, IDC_PROTOCOL_LOG);
    const LRESULT index =
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // LB_ERR and LB_ERRSPACE are both negative.
    if (index < 0) return false;
    const int width = line_width(list, text);
    // A list box does not work out its horizontal scroll range from its strings, so the extent is
    // set here. It only grows: after a line of 600 pixels, one of 400 changes nothing.
    if (width > state.widest) {
        state.widest = width;
        SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width), 0);
    }
    // Scrolls so that the newest line comes into view.
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    return true;
}

void after_lines(HWND window) {
    const LRESULT count = SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, LB_GETCOUNT, 0, 0);
    if (count > 0) enable(window, IDC_PROTOCOL_CLEAR, true);
    pump_window(window);
}

// Stretches the list to the client area and moves the bottom controls down with it, keeping their
// horizontal positions. With a client area of 400 by 300, margin 10, list top 40 and button row
// 25, the list becomes 380 by 215 and ends at 255; a control 25 high then starts at 265, one
// margin below.
void lay_out(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    HWND list = GetDlgItem(window, IDC_PROTOCOL_LOG);
    RECT box{};
    GetWindowRect(list, &box);
    POINT top_left{box.left, box.top};
    ScreenToClient(window, &top_left);
    const int margin = layout.margin;
    // Held at 0 because a very small client area would otherwise give a negative size.
    const int width = std::max(0, static_cast<int>(client.right) - 2 * margin);
    const int height =
        std::max(0, static_cast<int>(client.bottom) - top_left.y - layout.button_row - 2 * margin);
    MoveWindow(list, margin, top_left.y, width, height, TRUE);
    for (const int id : {IDC_PROTOCOL_COPY, IDC_PROTOCOL_CLEAR, IDC_PROTOCOL_REQUESTS,
                         IDC_PROTOCOL_REPLIES, IDC_HELP_BUTTON}) {
        HWND control = GetDlgItem(window, id);
        if (!control) continue;
        RECT r{};
        GetWindowRect(control, &r);
        POINT at{r.left, r.top};
        ScreenToClient(window, &at);
        const int h = r.bottom - r.top;
        MoveWindow(control, at.x, client.bottom - margin - h, r.right - r.left, h, TRUE);
    }
}

// Takes the measurements lay_out depends on from the window as the template made it, so it has to
// run before the user can resize it. The list's left offset serves as the margin on the other
// sides too.
void record_layout(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    layout.minimum = {outer.right - outer.left, outer.bottom - outer.top};
    RECT client{}, list{}, button{};
    GetClientRect(window, &client);
    GetWindowRect(GetDlgItem(window, IDC_PROTOCOL_LOG), &list);
    GetWindowRect(GetDlgItem(window, IDC_PROTOCOL_COPY), &button);
    POINT list_top{list.left, list.top};
    ScreenToClient(window, &list_top);
    layout.margin = std::max(0, static_cast<int>(list_top.x));
    layout.button_row = button.bottom - button.top;
}

void copy_selection(HWND window) {
    HWND list = GetDlgItem(window, IDC_PROTOCOL_LOG);
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    std::string text;
    for (int i = 0; i < count; ++i) {
        // LB_GETSEL gives 0 for an unselected line and a negative value on error; both are passed
        // over.
        if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
        const int length = static_cast<int>(SendMessageA(list, LB_GETTEXTLEN, i, 0));
        if (length < 0) continue;
        // LB_GETTEXTLEN leaves out the terminator but LB_GETTEXT writes it, hence one extra byte
        // here and the resize back afterwards.
        std::string line(static_cast<std::size_t>(length) + 1, '\0');
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(line.data()));
        line.resize(static_cast<std::size_t>(length));
        // The 2 is for the line break. With 65000 bytes gathered, a line of 533 still fits
        // exactly, while one of 534 would make 65536 and ends the copy. Lines are taken whole or
        // not at all.
        if (text.size() + line.size() + 2 > kCopyLimit) break;
        text += line;
        text += "\r\n";
        // Lines that were taken lose their selection; those beyond the limit keep it.
        SendMessageA(list, LB_SETSEL, FALSE, i);
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (!block) return;
    char* p = static_cast<char*>(GlobalLock(block));
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = '\0';
    GlobalUnlock(block);
    // The block is still ours until SetClipboardData accepts it, so it is freed when the clipboard
    // cannot be opened. After a successful hand-over the system owns it and it must not be freed
    // here.
    if (!OpenClipboard(window)) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

void send_typed_command(HWND window, WindowState& state) {
    char typed[kCommandLimit + 1] = {};
    GetDlgItemTextA(window, IDC_PROTOCOL_COMMAND, typed, sizeof typed);
    std::string line(typed);
    // One command: a line break typed or pasted in may not start a second one.
    line.erase(
        std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }),
        line.end());
    // Tested after the line breaks are removed, so input made of nothing else sends no empty
    // command.
    if (line.empty() || !state.connection) return;
    line += "\r\n";
    exchange_command(*state.connection, line);
}

// Handles the notifications of the controls as well as IDC_PROTOCOL_LAYOUT, which is no user
// action but the message WM_SIZE posts. TRUE means the id belongs to this window, even if nothing
// had to be done.
INT_PTR command(HWND window, WindowState& state, int id, int code) {
    switch (id) {
    case IDOK:
        send_typed_command(window, state);
        return TRUE;
    case IDC_HELP_BUTTON:
        if (state.connection && state.connection->owner)
            SendMessageA(state.connection->owner, FTPWM_HELP, 0, 0xD023);
        return TRUE;
    case IDC_PROTOCOL_LAYOUT:
        lay_out(window);
        return TRUE;
    case IDC_PROTOCOL_COMMAND:
        if (code == EN_CHANGE)
            enable(window, IDOK,
                   GetWindowTextLengthA(GetDlgItem(window, IDC_PROTOCOL_COMMAND)) > 0);
        return TRUE;
    case IDC_PROTOCOL_LOG:
        if (code == LBN_SELCHANGE)
            enable(window, IDC_PROTOCOL_COPY,
                   SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, LB_GETSELCOUNT, 0, 0) > 0);
        return TRUE;
    case IDC_PROTOCOL_COPY:
        copy_selection(window);
        enable(window, IDC_PROTOCOL_COPY, false);
        return TRUE;
    case IDC_PROTOCOL_CLEAR:
        SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, LB_RESETCONTENT, 0, 0);
        SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, LB_SETHORIZONTALEXTENT, 0, 0);
        // Has to go back to 0 together with the extent. If it stayed at 900, a new line of 600
        // pixels would not count as wider and the emptied list would get no horizontal scrolling
        // for it.
        state.widest = 0;
        enable(window, IDC_PROTOCOL_COPY, false);
        enable(window, IDC_PROTOCOL_CLEAR, false);
        return TRUE;
    case IDCANCEL:
        // The dialog is modeless, so it is ended with DestroyWindow; EndDialog is for modal ones.
        DestroyWindow(window);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// Closing is only requested: the message is posted, and connection.protocol_window keeps its value
// until WM_DESTROY clears it.
int show_protocol_window(FtpConnection& connection, bool show, std::string_view host) {
    if (!show) {
        if (connection.protocol_window) PostMessageA(connection.protocol_window, WM_CLOSE, 0, 0);
        return 1;
    }
    if (connection.protocol_window) return 0;
    HMODULE resources = driver_state().resources;
    if (!resources) return FSERR_DIALOG;
    auto state = std::make_unique<WindowState>();
    state->connection = &connection;
    HWND window =
        CreateDialogParamA(reinterpret_cast<HINSTANCE>(resources), "FTP_PROTOCOLWINDOW",
                           connection.owner, FTP_ProtocolWP, reinterpret_cast<LPARAM>(state.get()));
    if (!window) return FSERR_DIALOG;
    state.release(); // the window owns it now
    connection.protocol_window = window;

    char caption[kCaptionLimit + 1] = {};
    GetWindowTextA(window, caption, sizeof caption);
    std::string title(caption);
    title.append(host);
    // Caption and host together are cut to 128 characters, so a long host name loses its end.
    if (title.size() > kCaptionLimit) title.resize(kCaptionLimit);
    SetWindowTextA(window, title.c_str());
    ShowWindow(window, SW_SHOW);
    record_layout(window);
    return 0;
}

// The check boxes filter lines as they arrive. A line that comes while its box is unchecked is
// dropped, and checking the box later does not bring it back.
void add_protocol_line(FtpConnection& connection, Direction direction, std::string_view line) {
    HWND window = connection.protocol_window;
    if (!window) return;
    WindowState* state = state_of(window);
    if (!state) return;
    const int box = direction == Direction::sent ? IDC_PROTOCOL_REQUESTS : IDC_PROTOCOL_REPLIES;
    if (IsDlgButtonChecked(window, box) != BST_CHECKED) return;
    if (!add_line(window, *state, std::string(line))) return;
    after_lines(window);
}

} // namespace ftpdrv

extern "C" INT_PTR CALLBACK FTP_ProtocolWP(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    using namespace ftpdrv;
    // Null for messages that arrive before WM_INITDIALOG, which is why the cases below test it.
    WindowState* state = state_of(window);
    switch (message) {
    case WM_INITDIALOG: {
        // Stored before anything else, so that notifications set off by the calls below already
        // find their state.
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        if (LoadCtl3dv2DLL()) {
            Ctl3d_SubclassDlgEx(window, 0xFFFF);
            UnloadCtl3dv2DLL();
        }
        enable(window, IDOK, false);
        enable(window, IDC_PROTOCOL_COPY, false);
        enable(window, IDC_PROTOCOL_CLEAR, false);
        CheckDlgButton(window, IDC_PROTOCOL_REQUESTS, BST_CHECKED);
        CheckDlgButton(window, IDC_PROTOCOL_REPLIES, BST_CHECKED);
        // Must agree with kCommandLimit, so that the whole input fits the buffer in
        // send_typed_command.
        SendDlgItemMessageA(window, IDC_PROTOCOL_COMMAND, EM_LIMITTEXT, 125, 0);
        SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, WM_SETFONT,
                            reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
        return TRUE;
    }
    case WM_SIZE:
        // Posted rather than called directly: a WM_SIZE sent during ShowWindow comes before
        // record_layout has run, and the posted message waits until the measurements are there.
        PostMessageA(window, WM_COMMAND, IDC_PROTOCOL_LAYOUT, 0);
        return TRUE;
    case WM_ACTIVATE:
        // The owner is told the window's handle on activation and 0 on deactivation.
        if (state && state->connection && state->connection->owner)
            PostMessageA(state->connection->owner, FTPWM_PROTOCOL_WINDOW,
                         LOWORD(wParam) != WA_INACTIVE ? reinterpret_cast<WPARAM>(window) : 0, 0);
        return FALSE;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (layout.minimum.cx > 0) info->ptMinTrackSize = {layout.minimum.cx, layout.minimum.cy};
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return TRUE;
    case WM_DESTROY:
        // Clears the connection's handle first, so add_protocol_line stops using the window. The
        // state itself stays for the messages still to come.
        if (state && state->connection) state->connection->protocol_window = nullptr;
        return TRUE;
    case WM_NCDESTROY:
        // This is the last message a window receives, so the state can go. Deleting a null state
        // does nothing.
        delete state;
        SetWindowLongPtrA(window, DWLP_USER, 0);
        return FALSE;
    case WM_COMMAND:
        return state ? command(window, *state, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    default:
        return FALSE;
    }
}

extern "C" {

int WINAPI ShowProtocolWnd(int show, LPFS_RECORD fs) {
    auto* connection = fs ? static_cast<ftpdrv::FtpConnection*>(fs->lpDriverState) : nullptr;
    if (!connection) return FSERR_BADF;
    std::string host;
    // The name is copied while the handle is locked. Without a name the host stays empty and the
    // title is the template's caption alone.
    if (const char* name = fs->hName ? static_cast<const char*>(GlobalLock(fs->hName)) : nullptr) {
        host = name;
        GlobalUnlock(fs->hName);
    }
    return ftpdrv::show_protocol_window(*connection, show != 0, host);
}

// A null record or one without a connection counts as having no window.
int WINAPI IsProtocolWnd(LPFS_RECORD fs) {
    auto* connection = fs ? static_cast<ftpdrv::FtpConnection*>(fs->lpDriverState) : nullptr;
    return connection && connection->protocol_window ? 1 : 0;
}

} // extern "C"
