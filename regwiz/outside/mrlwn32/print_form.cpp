// Registration forms printed for mailing or faxing. A form file is text: each line is
// printed as it stands, with "$(key)" replaced by the answer file's [Defaults] value of
// that key and "$(section:key)" by the value in that section.
#include "library_state.h"

#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <string>
#include <vector>

namespace mrlwn32 {

namespace {

// Prints a text form with values from an answer file filled in. The form is read and split into
// lines before the print dialog appears, so an unreadable or empty form fails without asking the
// user anything. Each line is then filled and drawn, with a new page begun whenever the next line
// would run into the bottom margin. A cancelled dialog is noted in the session record, where a
// separate call can ask for it until the next print starts.
std::vector<std::string> form_lines(const char* form) {
    std::vector<std::string> lines;
    HANDLE file = CreateFileA(form, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        // A last line without a line end is still kept, while a line end at the very end adds no
        // empty line.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::string filled(const std::string& line, const char* answers) {
    std::string out;
    size_t at = 0;
    while (at < line.size()) {
        size_t open = line.find("$(", at);
        size_t close = open == std::string::npos ? open : line.find(')', open);
        // With no "$(" left, or one that is never closed, the rest of the line is copied as it
        // stands.
        if (close == std::string::npos) {
            out += line.substr(at);
            break;
        }
        out += line.substr(at, open - at);
        // In "Serial: $(User:Serial)" the marker opens at 8 and closes at 21, so the 11 characters
        // from 10 give "User:Serial", split into section "User" and key "Serial".
        std::string name = line.substr(open + 2, close - open - 2);
        size_t colon = name.find(':');
        std::string section = colon == std::string::npos ? "Defaults" : name.substr(0, colon);
        std::string key = colon == std::string::npos ? name : name.substr(colon + 1);
        char value[256] = {};
        GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, sizeof value, answers);
        out += value;
        // Scanning goes on after the marker, so a "$(" inside a filled-in value is not expanded.
        at = close + 1;
    }
    return out;
}

} // namespace

} // namespace mrlwn32

using namespace mrlwn32;

extern "C" {

KVT_API int WINAPI MrlPrintForm(HWND owner, LPCSTR answers, LPCSTR form, int kind) {
    SessionState& s = session();
    s.print_cancelled = false;
    if (!answers || !form) return -1;
    std::vector<std::string> lines = form_lines(form);
    if (lines.empty()) return -1;
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    if (!PrintDlgA(&pd)) {
        // PrintDlg fails both on Cancel and on an error; an extended error of zero means the user
        // cancelled.
        s.print_cancelled = CommDlgExtendedError() == 0;
        return -1;
    }
    HDC dc = pd.hDC;
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    const char* title = kind == 2 ? "Registration Form (Mail)" : "Registration Form (Fax)";
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = title;
    int result = -1;
    if (StartDocA(dc, &doc) > 0) {
        int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        int page_height = GetDeviceCaps(dc, VERTRES);
        int line_height = dpi / 6; // six lines to the inch
        HFONT font = CreateFontA(-dpi / 7, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0,
                                 0, 0, FIXED_PITCH, "Courier New");
        // Starting at the page's full height makes the first line open a page. At 600 dpi and a
        // height of 6600, lines are 100 apart from 300 to 6200, which is 60 to a page.
        int y = page_height;
        bool ok = true;
        for (const auto& raw : lines) {
            if (y + line_height > page_height - dpi / 2) {
                // Before the first line no page is open, so there is none to end.
                if (y != page_height) ok &= EndPage(dc) > 0;
                ok &= StartPage(dc) > 0;
                SelectObject(dc, font);
                y = dpi / 2;
            }
            std::string text = filled(raw, answers);
            TextOutA(dc, dpi / 2, y, text.c_str(), int(text.size()));
            y += line_height;
        }
        // The form has at least one line, so a page is open here and must be ended before the
        // document.
        ok &= EndPage(dc) > 0;
        DeleteObject(font);
        // After any failed page the document is aborted rather than ended, and the result stays
        // -1.
        if (ok && EndDoc(dc) > 0)
            result = 0;
        else
            AbortDoc(dc);
    }
    DeleteDC(dc);
    return result;
}

KVT_API int WINAPI MrlPrintCancelled(LPCSTR) {
    return session().print_cancelled ? 1 : 0;
}

} // extern "C"
