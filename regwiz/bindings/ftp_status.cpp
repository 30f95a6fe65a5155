// The FTP status lines of the one screen that runs an upload.
#include "bindings/ftp_status.h"

#include <string>

namespace regwiz {

namespace {

// Carries upload progress text from the FTP library's callback to the screen. One shared record
// holds the window, list and debug flag, because the callback receives nothing but the line.
// ftp_status_line filters each line and sends it to the window as a message; add_status_line
// writes text into the list. The record must be set before the upload starts, or the lines are
// dropped.
struct StatusDisplay {
    HWND window = nullptr;
    HWND list = nullptr;
    bool debug = false;
};

StatusDisplay& display() {
    static StatusDisplay d;
    return d;
}

} // namespace

void set_ftp_status_window(HWND window, HWND list, bool debug) {
    display() = {window, list, debug};
}

// Clears only if this window is still the registered one, so a screen that closes late cannot cut
// off its successor.
void clear_ftp_status_window(HWND window) {
    if (display().window == window) display() = {};
}

// "#Connected" goes out as "Connected" in either mode; "Connected" without the mark goes out only
// in debug mode.
void ftp_status_line(const char* line) {
    if (line == nullptr || display().window == nullptr) return;
    if (line[0] == '#')
        ++line;
    else if (!display().debug)
        return;
    // SendMessageA returns only after the window has handled the line, so the library's buffer
    // need not outlive this call.
    SendMessageA(display().window, WZ_ADDSTATUSLINE, 0, reinterpret_cast<LPARAM>(line));
}

void add_status_line(const char* text) {
    HWND list = display().list;
    if (list == nullptr || text == nullptr) return;
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    // The count includes the empty line after the last line break, so 150 lines of text count as
    // 151 and trigger the trim. Selecting from 0 to the start of the third line and replacing it
    // with nothing removes the two oldest.
    if (SendMessageA(list, EM_GETLINECOUNT, 0, 0) > status_list_lines) {
        auto third_line = SendMessageA(list, EM_LINEINDEX, 2, 0);
        SendMessageA(list, EM_SETSEL, 0, third_line);
        SendMessageA(list, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
    }
    auto end = GetWindowTextLengthA(list);
    SendMessageA(list, EM_SETSEL, WPARAM(end), LPARAM(end));
    SendMessageA(list, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    // The text has just grown, so the end is measured again before the line break is added.
    end = GetWindowTextLengthA(list);
    SendMessageA(list, EM_SETSEL, WPARAM(end), LPARAM(end));
    SendMessageA(list, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
}

} // namespace regwiz
