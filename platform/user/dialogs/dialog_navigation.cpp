// Keyboard navigation of a dialog: IsDialogMessage (Tab and Shift+Tab over tab stops, arrows
// within a group, mnemonics, Enter for the default push button, Esc for Cancel, each only when
// the control's WM_GETDLGCODE leaves the key to the dialog), GetNextDlgTabItem and
// GetNextDlgGroupItem.
#include "control_codes.h"
#include "dialog_state.h"

#include <cctype>
#include <optional>
#include <vector>

using namespace kvt::user::dialogs;

namespace {

std::vector<HWND> controls_of(HWND dialog) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

DWORD style_of(HWND hwnd) {
    return DWORD(GetWindowLongA(hwnd, GWL_STYLE));
}

// The window's own visibility: a dialog navigates its controls before it is first shown.
bool usable(HWND control) {
    DWORD style = style_of(control);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

std::optional<size_t> index_of(const std::vector<HWND>& list, HWND hwnd) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == hwnd) return i;
    return std::nullopt;
}

// The control directly below the dialog that holds `hwnd` (itself, or an ancestor of it).
HWND direct_child(HWND dialog, HWND hwnd) {
    while (hwnd && GetParent(hwnd) != dialog) {
        if (!(style_of(hwnd) & WS_CHILD)) return nullptr;
        hwnd = GetParent(hwnd);
    }
    return hwnd;
}

// Walks the list cyclically from `from` in a direction (nullopt starts at an end); `from`
// itself comes last, and only when asked for.
template <typename Accept>
HWND walk(const std::vector<HWND>& list, std::optional<size_t> from, bool backwards, Accept accept,
          bool including_from = false) {
    size_t n = list.size();
    if (n == 0) return nullptr;
    for (size_t step = 1; step <= n; ++step) {
        size_t i;
        if (!from)
            i = backwards ? n - step : step - 1;
        else
            i = backwards ? (*from + n - step) % n : (*from + step) % n;
        if (from && i == *from && !including_from) break;
        if (accept(list[i])) return list[i];
    }
    return nullptr;
}

// The mnemonic of a control text ("&File" -> 'F'), upper-cased; 0 for none.
int mnemonic_of(HWND control) {
    char text[256] = {};
    GetWindowTextA(control, text, sizeof text);
    for (const char* p = text; *p; ++p) {
        if (*p != '&') continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        return p[1] ? std::toupper(static_cast<unsigned char>(p[1])) : 0;
    }
    return 0;
}

// After a label or a group box, the focus goes to the next control that takes it.
HWND control_after_label(const std::vector<HWND>& list, size_t label) {
    return walk(list, label, false, [](HWND c) {
        return usable(c) && !(dialog_code(c) & DLGC_STATIC) && button_kind(c) != BS_GROUPBOX;
    });
}

bool press_mnemonic(HWND dialog, int key) {
    if (key == 0) return false;
    key = std::toupper(key);
    auto list = controls_of(dialog);
    auto from = index_of(list, direct_child(dialog, GetFocus()));
    size_t found_index = 0;
    HWND found = walk(
        list, from, false,
        [&](HWND c) {
            if (!(style_of(c) & WS_VISIBLE)) return false;
            UINT code = dialog_code(c);
            if ((code & DLGC_STATIC) && (style_of(c) & SS_NOPREFIX)) return false;
            if (mnemonic_of(c) != key) return false;
            found_index = *index_of(list, c);
            return true;
        },
        true);
    if (!found) return false;
    UINT code = dialog_code(found);
    int kind = button_kind(found);
    if ((code & DLGC_STATIC) || kind == BS_GROUPBOX) {
        if (HWND next = control_after_label(list, found_index)) focus_control(dialog, next);
        return true;
    }
    if (!usable(found)) return true;
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        SendMessageA(found, BM_CLICK, 0, 0);
    } else if (code & DLGC_BUTTON || kind >= 0) {
        focus_control(dialog, found);
        SendMessageA(found, BM_CLICK, 0, 0);
    } else {
        focus_control(dialog, found);
    }
    return true;
}

// Enter: the push button with the focus, else the default button, else IDOK.
void press_default(HWND dialog, HWND focus, UINT focus_code) {
    int id = IDOK;
    HWND button = nullptr;
    if (focus && (focus_code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        button = focus;
        id = GetDlgCtrlID(focus);
    } else {
        DWORD def = DWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0));
        if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
        button = GetDlgItem(dialog, id);
    }
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void move_in_group(HWND dialog, HWND focus, bool backwards) {
    HWND next = GetNextDlgGroupItem(dialog, focus, backwards);
    if (!next || next == focus) return;
    focus_control(dialog, next);
    // An automatic radio button is checked as the arrows reach it.
    if (button_kind(next) == BS_AUTORADIOBUTTON &&
        SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
        SendMessageA(next, BM_CLICK, 0, 0);
}

void dispatch(const MSG* msg) {
    TranslateMessage(msg);
    DispatchMessageA(msg);
}

} // namespace

extern "C" {

KVT_API HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto list = controls_of(hDlg);
    HWND current = hCtl ? direct_child(hDlg, hCtl) : nullptr;
    auto from = current ? index_of(list, current) : std::nullopt;
    HWND next = walk(list, from, bPrevious != FALSE,
                     [](HWND c) { return usable(c) && (style_of(c) & WS_TABSTOP); });
    return next ? next : hCtl;
}

KVT_API HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto list = controls_of(hDlg);
    if (list.empty()) return hCtl;
    HWND current = hCtl ? direct_child(hDlg, hCtl) : nullptr;
    size_t at = 0;
    if (auto found = current ? index_of(list, current) : std::nullopt) at = *found;
    // The group runs from the control with WS_GROUP at or before this one to the next one.
    size_t start = at;
    while (start > 0 && !(style_of(list[start]) & WS_GROUP)) --start;
    size_t end = at + 1;
    while (end < list.size() && !(style_of(list[end]) & WS_GROUP)) ++end;
    std::vector<HWND> group(list.begin() + long(start), list.begin() + long(end));
    HWND next = walk(group, at - start, bPrevious != FALSE, usable);
    return next ? next : (hCtl ? hCtl : list[at]);
}

KVT_API BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    if (!lpMsg || !hDlg || !IsWindow(hDlg)) return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
    UINT message = lpMsg->message;
    if (message != WM_KEYDOWN && message != WM_CHAR && message != WM_SYSCHAR) {
        dispatch(lpMsg);
        return TRUE;
    }
    HWND focus = GetFocus();
    if (focus && focus != hDlg && !IsChild(hDlg, focus)) focus = nullptr;
    UINT code = dialog_code(lpMsg->hwnd, lpMsg);
    if (code & DLGC_WANTMESSAGE) {
        dispatch(lpMsg);
        return TRUE;
    }
    if (message == WM_KEYDOWN) {
        switch (lpMsg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) break;
            SendMessageA(hDlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & DLGC_WANTARROWS) break;
            if (focus && focus != hDlg)
                move_in_group(hDlg, focus, lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP);
            return TRUE;
        case VK_RETURN:
            press_default(hDlg, focus == hDlg ? nullptr : focus, focus ? dialog_code(focus) : 0);
            return TRUE;
        case VK_ESCAPE: {
            HWND cancel = GetDlgItem(hDlg, IDCANCEL);
            SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        default:
            break;
        }
        dispatch(lpMsg);
        return TRUE;
    }
    // Characters: the control's when it wants them, else perhaps a mnemonic.
    bool control_char = lpMsg->wParam < 0x20;
    if (message == WM_CHAR && ((code & DLGC_WANTCHARS) || control_char)) {
        dispatch(lpMsg);
        return TRUE;
    }
    if (!control_char && press_mnemonic(hDlg, int(lpMsg->wParam & 0xFF))) return TRUE;
    dispatch(lpMsg);
    return TRUE;
}

} // extern "C"
