// The search run, its callback and results window, and Go To.
#include "search_run.h"

#include "../operation_ids.h"
#include "message_texts.h"
#include "progress.h"

#include "volsw32.h"
#include "win/gdi.h"
#include "win/user.h"

#include <algorithm>
#include <cstring>

namespace zlkfmg32 {

namespace {

// State shared by run_search, its callback and the dialog procedure, so only one search can exist
// at a time. The file system handle is used only while running is true; the type, copied from the
// record, still serves Go To after the run.
struct SearchRun {
    HGLOBAL fs = nullptr;
    int os_type = FSOS_OTHER;
    bool first = true;
    bool running = false;
    int widest = 0;
    HWND window = nullptr;
} g_search;

// Sets keep when the separator belongs to the directory's own name: Disk:File gives Disk: on the
// Macintosh, and [A.B]X.TXT gives [A.B] on VMS. A result of 0 means that hits of this system
// cannot be split.
char separator_of(int os_type, bool& keep) {
    keep = false;
    switch (os_type) {
    case FSOS_DOS:
    case FSOS_OS2:
    case FSOS_NT_DOS:
    case FSOS_WIN95:
        return '\\';
    case FSOS_KESTRIX:
    case FSOS_UNIX:
    case FSOS_NT_UNIX:
        return '/';
    case FSOS_MACINTOSH:
        keep = true;
        return ':';
    case FSOS_VMS:
        keep = true;
        return ']';
    default:
        return 0;
    }
}

// Takes the selected hit apart with split_hit, brings the active display to its directory, selects
// the entry there and closes the results window.
void go_to(HWND window) {
    HWND hits = GetDlgItem(window, IDC_SEARCH_HITS);
    const LRESULT selected = SendMessageA(hits, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR) return;
    const LRESULT length = SendMessageA(hits, LB_GETTEXTLEN, WPARAM(selected), 0);
    // LB_GETTEXTLEN does not count the terminating null, hence the extra byte. The max turns an
    // LB_ERR of -1 into an empty text instead of a huge size.
    std::string hit(std::size_t(std::max<LRESULT>(length, 0)) + 1, '\0');
    SendMessageA(hits, LB_GETTEXT, WPARAM(selected), LPARAM(hit.data()));
    hit.resize(std::strlen(hit.c_str()));
    const HitPlace place = split_hit(hit, g_search.os_type);
    auto& host = operation_host();
    if (place.change_directory && host.change_display_directory) {
        const int result = host.change_display_directory(place.directory.c_str());
        if (result < 0) {
            show_error(window, kMsgNoChangeDir, result);
            // The window stays open after a failed change, so another hit can still be chosen.
            return;
        }
    } else if (!place.change_directory && host.refresh_display) {
        // A VM hit names no directory, so the display is read again where it stands before the
        // entry is looked for in it.
        host.refresh_display(DisplaySide::Active, RefreshMode::Copy);
    }
    // This has to follow the change or refresh above, because the name is looked up in what the
    // active display then holds.
    if (host.select_entry) host.select_entry(place.entry.c_str());
    DestroyWindow(window);
}

// Runs in two phases told apart by g_search.running. During the search the messages arrive through
// drain_queue, from inside the callback, so nothing here may destroy the window until RFind has
// returned.
INT_PTR CALLBACK SearchResultsDP(HWND window, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        set_cancel(false);
        EnableWindow(GetDlgItem(window, IDCANCEL), TRUE);
        EnableWindow(GetDlgItem(window, IDC_OP_HELP), FALSE);
        EnableWindow(GetDlgItem(window, IDOK), FALSE);
        return TRUE;
    case WM_ACTIVATE:
        // Another modeless window (the protocol window) may have taken the keys meanwhile.
        if (LOWORD(wparam) != WA_INACTIVE)
            if (auto& host = operation_host(); host.route_dialog_keys)
                host.route_dialog_keys(window);
        break;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_SEARCH_HITS:
            // Go To is enabled only while a hit is selected, and that can already happen during
            // the search; IDOK therefore tests running itself.
            if (HIWORD(wparam) == LBN_SELCHANGE)
                EnableWindow(GetDlgItem(window, IDOK),
                             SendDlgItemMessageA(window, IDC_SEARCH_HITS, LB_GETCURSEL, 0, 0) !=
                                 LB_ERR);
            return TRUE;
        case IDOK:
            if (!g_search.running) go_to(window);
            return TRUE;
        case IDCANCEL:
            // The same button has two meanings: during a run it asks the search to stop and leaves
            // the window with its hits, afterwards it closes the window.
            if (g_search.running) {
                if (g_search.fs) Abort(g_search.fs);
                set_cancel(true);
            } else {
                DestroyWindow(window);
            }
            return TRUE;
        }
        break;
    case WM_CLOSE:
        // A close during the run is swallowed, since the callback still writes to the controls.
        if (!g_search.running) DestroyWindow(window);
        return TRUE;
    case WM_DESTROY:
        // Clearing the handle lets run_search start again, as it refuses while a results window is
        // open.
        if (g_search.window == window) g_search.window = nullptr;
        break;
    }
    return FALSE;
}

} // namespace

// Splits at the last separator of the remote system. The directory loses that separator unless the
// system keeps it or it is the only one in the hit.
HitPlace split_hit(std::string_view hit, int os_type) {
    HitPlace place;
    if (os_type == FSOS_VM) {
        place.change_directory = false;
        place.entry = std::string(hit);
        return place;
    }
    bool keep = false;
    const char separator = separator_of(os_type, keep);
    const auto at = separator ? hit.find_last_of(separator) : std::string_view::npos;
    // With no separator to split at, the whole hit serves as both directory and entry, and the
    // directory change is still tried.
    if (at == std::string_view::npos) {
        place.directory = std::string(hit);
        place.entry = std::string(hit);
        return place;
    }
    // A root keeps its only separator (C:\X goes to C:\).
    const bool root = hit.find(separator) == at;
    // In C:\A\X the first separator is at 2 and the last at 4, so the directory is C:\A. In /X
    // both are at 0, and the one character kept gives the root /.
    place.directory = std::string(hit.substr(0, at + ((keep || root) ? 1 : 0)));
    place.entry = std::string(hit.substr(at + 1));
    return place;
}

// Called by RFind on the thread that runs the search, with the results window as user value.
// Either text may be null; a directory updates the status line and a hit is added to the list. A
// negative return asks RFind to stop.
int WINAPI UpdateSearchResultsCB(LPARAM user, LPCSTR directory, LPCSTR hit) {
    HWND window = reinterpret_cast<HWND>(user);
    if (g_search.first) {
        g_search.first = false;
        SetDlgItemTextA(window, IDC_SEARCH_LABEL,
                        std::string(message_string(kStrSearchingDirectory)).c_str());
    }
    if (directory) SetDlgItemTextA(window, IDC_SEARCH_STATUS, directory);
    if (hit) {
        HWND hits = GetDlgItem(window, IDC_SEARCH_HITS);
        const LRESULT added = SendMessageA(hits, LB_ADDSTRING, 0, LPARAM(hit));
        if (added == LB_ERR || added == LB_ERRSPACE) {
            show_error(window, kMsgSearchCancelled,
                       added == LB_ERRSPACE ? kErrListBoxFull : kErrListBox);
            // A list box that takes no more hits ends the search by the same road as the Cancel
            // button: the flag makes the return below FSERR_CANCELLED.
            set_cancel(true);
        } else if (HDC dc = GetDC(hits)) {
            SIZE size{};
            GetTextExtentPoint32A(dc, hit, int(std::strlen(hit)), &size);
            ReleaseDC(hits, dc);
            // A list box does not work out its horizontal scroll range itself, so the widest hit
            // is remembered in pixels and applied once the run is over.
            g_search.widest = std::max<int>(g_search.widest, size.cx);
        }
    }
    // The drain has to come before the check: it delivers a waiting Cancel press, which then
    // counts in this very call.
    drain_queue();
    return cancel_requested() ? FSERR_CANCELLED : 0;
}

int run_search(HGLOBAL fs, const char* start, HGLOBAL patterns) {
    if (g_search.window && IsWindow(g_search.window)) return -1;
    // A full reset, so that the first-call label, the widest hit and the system type of the last
    // search do not carry over.
    g_search = SearchRun{};
    g_search.fs = fs;
    if (auto* record = static_cast<LPFS_RECORD>(GlobalLock(fs))) {
        g_search.os_type = record->bOSType;
        GlobalUnlock(fs);
    }
    // The results take the keyboard as the program's modeless window; while another one is
    // open nothing runs.
    auto& host = operation_host();
    HWND window = host.open_modeless ? host.open_modeless("SEARCHRESULTS", SearchResultsDP)
                                     : create_progress_dialog("SEARCHRESULTS", SearchResultsDP);
    if (!window) return host.open_modeless ? -1 : FSERR_NOMEM;
    g_search.window = window;
    auto* list = static_cast<LPNAME_LIST>(GlobalLock(patterns));
    g_search.running = true;
    int result = 0;
    {
        // The window outlives the run: the progress registration ends without destroying it.
        ProgressRun run(window, false);
        result = RFind(fs, start, list, UpdateSearchResultsCB, LPARAM(window));
    }
    g_search.running = false;
    if (list) GlobalUnlock(patterns);
    // The drained messages may have destroyed the window, for instance along with its owner, and
    // then there are no controls left to update.
    if (!IsWindow(window)) return result;
    SetDlgItemTextA(window, IDC_SEARCH_LABEL, "");
    SendDlgItemMessageA(window, IDC_SEARCH_HITS, LB_SETHORIZONTALEXTENT,
                        WPARAM(g_search.widest + 8), 0);
    if (result == FSERR_CANCELLED) {
        show_error(window, kMsgSearchCancelled, result);
    } else if (result < 0) {
        show_error(window, kMsgSearchError, result);
    } else {
        const int count = int(SendDlgItemMessageA(window, IDC_SEARCH_HITS, LB_GETCOUNT, 0, 0));
        // Only a count of exactly 1 takes the singular text; no hits at all is reported with the
        // plural one.
        const std::string text =
            format_message(message_string(count == 1 ? kStrFoundOne : kStrFoundMany), long(count));
        SetDlgItemTextA(window, IDC_SEARCH_STATUS, text.c_str());
        EnableWindow(GetDlgItem(window, IDC_OP_HELP), TRUE);
    }
    return result;
}

HWND search_results_window() {
    return g_search.window && IsWindow(g_search.window) ? g_search.window : nullptr;
}

} // namespace zlkfmg32
