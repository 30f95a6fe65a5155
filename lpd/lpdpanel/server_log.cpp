// The server log's file and window. The file is opened for each line, so that it can be read,
// moved or emptied while the server runs.
#include "server_log.h"

#include "afx/command_ids.h"
#include "kvtut32.h"
#include "lpdcom32.h"
#include "lpdpanel_ids.h"
#include "panel_texts.h"
#include "win/gdi.h"
#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace lpdpanel {

// Moves log lines to a file and a list box, with the settings read from the profile. ServerLog
// keeps the live settings and a plain, non-owning pointer to the window, which LogWindow::open
// sets once the child exists and WM_DESTROY clears, so write can test it before each line. The
// window's title is also the profile section for its placement: open reads what
// save_child_placement wrote there, so both must use the same text.
LogSettings read_log_settings() {
    LogSettings s;
    s.to_screen = GetProfileIntKVT(LPD_PANEL_SECTION, "LogToScreen", 0, 0, 0) != 0;
    s.to_file = GetProfileIntKVT(LPD_PANEL_SECTION, "LogToFile", 0, 0, 0) != 0;
    s.append = GetProfileIntKVT(LPD_PANEL_SECTION, "AppendToFile", 0, 0, 0) != 0;
    // Missing or empty, the log is the file the Logging Setup dialog shows: under the user's
    // root, never in whatever directory the panel was started from.
    std::array<char, MAX_PATH> name{};
    GetProfileStringKVT(LPD_PANEL_SECTION, "LogFileName", "", name.data(), int(name.size()), 0, 0);
    s.file_name = name[0] ? name.data() : default_log_file();
    return s;
}

// Zero, a negative result or an empty path all mean that no directory was found, and the root
// directory is used. Otherwise a backslash is added only where it lacks one: "C:\CFG" and
// "C:\CFG\" both give "C:\CFG\PRTLOG.TXT".
std::string default_log_file() {
    std::array<char, MAX_PATH> directory{};
    if (GetFirstWriteablePathKVT("KVT_CFG", directory.data(), int(directory.size())) <= 0 ||
        !directory[0])
        return "\\PRTLOG.TXT";
    std::string path = directory.data();
    if (path.back() != '\\') path += '\\';
    return path + "PRTLOG.TXT";
}

// The cut comes before the line end is added, so a line of 300 characters becomes a record of 257
// bytes in the file and 255 characters in the window. When the file cannot be opened, the line is
// still shown in the window.
void ServerLog::write(const std::string& line) {
    std::string cut = line.substr(0, 255);
    if (settings_.to_file) {
        HANDLE file = CreateFileA(settings_.file_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            // OPEN_ALWAYS keeps what the file holds but starts at offset 0; without this move each
            // line would overwrite the beginning.
            SetFilePointer(file, 0, nullptr, FILE_END);
            std::string record = cut + "\r\n";
            DWORD written = 0;
            WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    if (settings_.to_screen && window_) window_->add_line(cut);
}

// CREATE_ALWAYS empties an existing file. Sharing is refused here, so if another program has the
// file open the call fails and the contents stay as they were.
void ServerLog::start_new_file() const {
    HANDLE file = CreateFileA(settings_.file_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

std::span<const afx::MapEntry<LogWindow>> LogWindow::message_map() {
    static constexpr std::array map{
        afx::on_command(afx::ID_EDIT_COPY, &LogWindow::on_copy),
        afx::on_command(afx::ID_EDIT_CLEAR, &LogWindow::on_clear),
        afx::on_update(afx::ID_EDIT_COPY, &LogWindow::on_update_copy),
        afx::on_update(afx::ID_EDIT_CLEAR, &LogWindow::on_update_clear),
    };
    return map;
}

namespace {

// Cuts the size first, so that the upper bound given to clamp cannot fall below the lower one. The
// default place {100,150,500,500} in a client area of 450 by 300 keeps its width of 400, is cut to
// a height of 300 and moves to {50,0,450,300}.
RECT inside(const RECT& place, const RECT& area) {
    const LONG width = std::min(place.right - place.left, area.right - area.left);
    const LONG height = std::min(place.bottom - place.top, area.bottom - area.top);
    const LONG left = std::clamp(place.left, area.left, area.right - width);
    const LONG top = std::clamp(place.top, area.top, area.bottom - height);
    return RECT{left, top, left + width, top + height};
}

} // namespace

LogWindow* LogWindow::open(afx::MdiFrame& frame, ServerLog& log) {
    std::string title = text(IDS_SERVER_LOGGING);
    RECT place{100, 150, 500, 500};
    RECT saved{};
    if (GetAppWindowSizeKVT(title.c_str(), &saved) > 0 && saved.right > saved.left &&
        saved.bottom > saved.top)
        place = saved;
    // The default place is made for a larger frame than the default one, and a saved place
    // for the frame as it was: either is moved, then cut, to lie inside the client area.
    RECT area{};
    GetClientRect(frame.client(), &area);
    // An area with no width or height would cut the window to nothing, so the place is then left
    // as it is.
    if (area.right > 0 && area.bottom > 0) place = inside(place, area);
    auto* window = static_cast<LogWindow*>(
        frame.create_child(std::make_unique<LogWindow>(log), title, &place));
    if (!window) return nullptr;
    // The numbers are those save_child_placement writes; a missing key gives 0, the normal state.
    int state = GetProfileIntKVT(title.c_str(), "WinState", 0, 0, 0);
    if (state == 1) ShowWindow(window->hwnd(), SW_MINIMIZE);
    if (state == 2) SendMessageA(frame.client(), WM_MDIMAXIMIZE, WPARAM(window->hwnd()), 0);
    // The log is the server's: it closes only with the panel or from Logging Setup.
    if (HMENU system = GetSystemMenu(window->hwnd(), FALSE)) {
        DeleteMenu(system, SC_CLOSE, MF_BYCOMMAND);
        // Nothing is moved, sized or activated: SWP_FRAMECHANGED only has the frame worked out
        // again after the menu change.
        SetWindowPos(window->hwnd(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    log.set_window(window);
    return window;
}

bool LogWindow::create_parts(const CREATESTRUCTA&) {
    RECT r{};
    GetClientRect(hwnd(), &r);
    // LBS_EXTENDEDSEL is what on_copy and selected_count depend on: LB_GETSELITEMS and
    // LB_GETSELCOUNT fail on a single-selection list.
    list_ = CreateWindowExA(0, "LISTBOX", nullptr,
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL |
                                LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                            0, 0, r.right, r.bottom, hwnd(), HMENU(UINT_PTR(IDC_LOG_LIST)),
                            GetModuleHandleA(nullptr), nullptr);
    if (!list_) return false;
    SendMessageA(list_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return true;
}

LRESULT LogWindow::window_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        // The size can arrive before create_parts has made the list, hence the test.
        if (list_) MoveWindow(list_, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        break;
    case WM_SETFOCUS:
        if (list_) SetFocus(list_);
        break;
    case WM_DESTROY:
        // Saved here because the handle can still be asked for its state and rectangle.
        save_child_placement(hwnd(), text(IDS_SERVER_LOGGING));
        // Closed some other way than by the panel: no screen log until the next start.
        log_.settings().to_screen = false;
        if (log_.window() == this) log_.set_window(nullptr);
        break;
    }
    return afx::MdiChild::window_proc(message, wparam, lparam);
}

void LogWindow::add_line(const std::string& line) {
    LRESULT at = SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (at >= 0) SendMessageA(list_, LB_SETTOPINDEX, WPARAM(at), 0);
}

int LogWindow::line_count() const {
    return int(SendMessageA(list_, LB_GETCOUNT, 0, 0));
}

int LogWindow::selected_count() const {
    LRESULT n = SendMessageA(list_, LB_GETSELCOUNT, 0, 0);
    // LB_ERR is negative and counts as no selection.
    return n > 0 ? int(n) : 0;
}

// Joins the selected lines, at most 500 of them, each with a line end, and puts them on the
// clipboard as text.
void LogWindow::on_copy() {
    std::vector<int> selected(500);
    LRESULT n = SendMessageA(list_, LB_GETSELITEMS, WPARAM(selected.size()),
                             reinterpret_cast<LPARAM>(selected.data()));
    if (n <= 0) return;
    std::string all;
    for (LRESULT i = 0; i < n; ++i) {
        LRESULT length = SendMessageA(list_, LB_GETTEXTLEN, WPARAM(selected[size_t(i)]), 0);
        if (length < 0) continue;
        // LB_GETTEXT also writes a terminating null, so there is room for one more character, cut
        // off again afterwards.
        std::string line(size_t(length) + 1, '\0');
        SendMessageA(list_, LB_GETTEXT, WPARAM(selected[size_t(i)]),
                     reinterpret_cast<LPARAM>(line.data()));
        line.resize(size_t(length));
        all += line + "\r\n";
    }
    if (!OpenClipboard(hwnd())) return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, all.size() + 1);
    if (block) {
        if (void* p = GlobalLock(block)) {
            std::memcpy(p, all.c_str(), all.size() + 1);
            GlobalUnlock(block);
            // Once SetClipboardData succeeds the block belongs to the system; it is freed here
            // only when that fails.
            if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

void LogWindow::on_clear() {
    SendMessageA(list_, LB_RESETCONTENT, 0, 0);
}

void LogWindow::on_update_copy(afx::CmdUI& ui) {
    ui.enable(selected_count() > 0);
}

void LogWindow::on_update_clear(afx::CmdUI& ui) {
    ui.enable(line_count() > 0);
}

void save_child_placement(HWND child, const std::string& section) {
    int state = IsIconic(child) ? 1 : IsZoomed(child) ? 2 : 0;
    // A minimized or maximized window has no useful rectangle, so the last normal place stays
    // stored and only WinState changes.
    if (state == 0) {
        RECT r{};
        GetWindowRect(child, &r);
        // From screen to parent coordinates, in which a child is placed; the RECT is passed as its
        // two corner points.
        MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
        WriteAppWindowSizeKVT(section.c_str(), r.left, r.top, r.right, r.bottom);
    }
    WriteProfileIntKVT(section.c_str(), "WinState", state);
}

} // namespace lpdpanel
