// The browse dialog of known hosts and their queues; OK answers "queue@host".
#include "np_state.h"

#include "kvtut32.h"

#include <cstdio>

// Runs a modal dialog with two lists, the known hosts and the queues of the selected host, both
// filled from the stored name lists. WNetBrowseDialog hands the caller's buffer over as the
// dialog's start parameter; the dialog procedure keeps that pointer in one static state, writes
// the answer through it on OK and reports by the EndDialog value, 1 for OK and 2 for Cancel. Since
// the state is shared, only one such dialog may be open at a time.
#define IDD_BROWSE 105
#define IDC_HOST_LIST 1045
#define IDC_QUEUE_LIST 1046

namespace kvt::lpr {
namespace {

struct BrowseState {
    LPSTR answer = nullptr;
    bool ctl3d = false;
};

BrowseState& browse() {
    static BrowseState s;
    return s;
}

void FillHostList(HWND dialog, int list) {
    for (auto& host : known_hosts())
        SendDlgItemMessageA(dialog, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(host.c_str()));
}

void FillQueueList(HWND dialog, int list, const std::string& host) {
    // LB_ADDSTRING adds to what is there, so the previous host's queues have to go first.
    SendDlgItemMessageA(dialog, list, LB_RESETCONTENT, 0, 0);
    for (auto& queue : known_queues(host))
        SendDlgItemMessageA(dialog, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(queue.c_str()));
}

std::string selected(HWND dialog, int list, size_t limit) {
    LRESULT index = SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0);
    // A single-selection list answers LB_ERR when nothing is selected; callers see that as an
    // empty string.
    if (index == LB_ERR) return {};
    LRESULT length = SendDlgItemMessageA(dialog, list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length == LB_ERR) return {};
    // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence the extra byte.
    std::string text(size_t(length) + 1, '\0');
    SendDlgItemMessageA(dialog, list, LB_GETTEXT, WPARAM(index),
                        reinterpret_cast<LPARAM>(text.data()));
    // The length the list reports may be larger than the text, so the string is cut at its first
    // null before the limit is applied.
    text.resize(strnlen(text.c_str(), text.size()));
    if (text.size() > limit) text.resize(limit);
    return text;
}

void show_queues_of_selected_host(HWND dialog) {
    FillQueueList(dialog, IDC_QUEUE_LIST, selected(dialog, IDC_HOST_LIST, 127));
    // Selecting the first queue lets OK work as soon as a host is chosen.
    SendDlgItemMessageA(dialog, IDC_QUEUE_LIST, LB_SETCURSEL, 0, 0);
}

} // namespace

INT_PTR CALLBACK browse_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto& s = browse();
    switch (message) {
    case WM_INITDIALOG:
        s.answer = reinterpret_cast<LPSTR>(lparam);
        s.ctl3d = ctl3d_loaded();
        if (s.ctl3d) {
            Ctl3d_Register(link_instance());
            Ctl3d_SubclassDlgEx(dialog, 0xFFFF);
        }
        FillHostList(dialog, IDC_HOST_LIST);
        // With no known host both lists stay empty, and OK then leaves the dialog open.
        if (SendDlgItemMessageA(dialog, IDC_HOST_LIST, LB_GETCOUNT, 0, 0) <= 0) return TRUE;
        SendDlgItemMessageA(dialog, IDC_HOST_LIST, LB_SETCURSEL, 0, 0);
        show_queues_of_selected_host(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_HOST_LIST:
            show_queues_of_selected_host(dialog);
            return TRUE;
        case IDOK: {
            std::string host = selected(dialog, IDC_HOST_LIST, 127);
            std::string queue = selected(dialog, IDC_QUEUE_LIST, 63);
            if (host.empty() || queue.empty()) return TRUE;
            // The texts are limited to 127 and 63 characters, so with "@" and the null at most 192
            // of the 260 bytes are used. "raw" on "printhost" gives "raw@printhost", a form
            // SplitRemoteName accepts.
            snprintf(s.answer, 260, "%s%c%s", queue.c_str(), '@', host.c_str());
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        return TRUE;
    case WM_DESTROY:
        // Unregisters only what WM_INITDIALOG registered; the flag is cleared so that the two
        // calls stay paired.
        if (s.ctl3d) Ctl3d_Unregister(link_instance());
        s.ctl3d = false;
        return FALSE;
    }
    return FALSE;
}

} // namespace kvt::lpr

using namespace kvt::lpr;

extern "C" {

KVT_API INT_PTR CALLBACK BrowseDlgBox(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    return browse_dialog_procedure(dialog, message, wparam, lparam);
}

// The caller's buffer holds at least MAX_PATH characters, as the router's browse calls do.
KVT_API DWORD WINAPI WNetBrowseDialog(HWND owner, DWORD kind, LPSTR buffer) {
    if (kind != 3) return KVTReMapError(50);
    if (!buffer) return KVTReMapError(487);
    // Emptied before the dialog runs, so a cancelled one leaves an empty answer.
    buffer[0] = 0;
    INT_PTR result =
        DialogBoxParamA(link_instance(), MAKEINTRESOURCEA(IDD_BROWSE), owner ? owner : GetFocus(),
                        browse_dialog_procedure, reinterpret_cast<LPARAM>(buffer));
    // A dialog that could not be created does not return 1 either, so it is reported in the same
    // way as Cancel.
    return KVTReMapError(result == 1 ? 0 : 1223);
}

} // extern "C"
