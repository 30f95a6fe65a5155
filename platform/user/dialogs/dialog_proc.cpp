// The dialog class "#32770" and DefDlgProc: the dialog procedure has the first say, its
// answer travels in DWLP_MSGRESULT except for the messages whose result is the answer
// itself, and what it leaves is handled as Win32's dialogs do (default button, focus kept
// across activation, Esc and the close box as IDCANCEL, the dialog's font and background).
#include "control_codes.h"
#include "dialog_state.h"
#include "win/gdi.h"

using namespace kvt::user::dialogs;

namespace {

// Messages whose result the dialog procedure returns directly instead of in DWLP_MSGRESULT.
bool returns_directly(UINT message) {
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

DLGPROC procedure_of(HWND hwnd) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
    if (proc) return proc;
    // A private dialog class with too few extra bytes keeps its procedure only here.
    auto state = dialog_state(hwnd);
    return state ? state->proc : nullptr;
}

void set_default_id(HWND hwnd, DialogState& state, UINT id) {
    HWND old = state.has_default_id ? GetDlgItem(hwnd, int(state.default_id)) : nullptr;
    state.default_id = id;
    state.has_default_id = true;
    auto restyle = [](HWND button, DWORD kind) {
        int current = button_kind(button);
        if (current != BS_PUSHBUTTON && current != BS_DEFPUSHBUTTON) return;
        DWORD style = DWORD(GetWindowLongA(button, GWL_STYLE));
        SendMessageA(button, BM_SETSTYLE, (style & 0xFFFF & ~BS_TYPEMASK) | kind, TRUE);
    };
    HWND now = GetDlgItem(hwnd, int(id));
    if (old && old != now) restyle(old, BS_PUSHBUTTON);
    if (now) restyle(now, BS_DEFPUSHBUTTON);
}

void save_focus(HWND hwnd, DialogState& state) {
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd, focus)) state.saved_focus = focus;
}

bool restore_focus(HWND hwnd, DialogState& state) {
    HWND target = state.saved_focus;
    if (!target || !IsWindow(target) || !IsChild(hwnd, target) || !IsWindowEnabled(target))
        target = first_tab_item(hwnd);
    if (!target) return false;
    focus_control(hwnd, target);
    return true;
}

LRESULT dialog_default(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto state = dialog_state(hwnd);
    switch (message) {
    case WM_ERASEBKGND: {
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(hwnd, WM_CTLCOLORDLG, wparam, reinterpret_cast<LPARAM>(hwnd)));
        if (!brush) brush = system_colour_brush(COLOR_BTNFACE);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
        return TRUE;
    }
    case WM_GETFONT:
        return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    case WM_SETFONT:
        return 0;
    case DM_GETDEFID:
        if (state && state->has_default_id) return MAKELONG(state->default_id, DC_HASDEFID);
        return 0;
    case DM_SETDEFID:
        if (state) set_default_id(hwnd, *state, UINT(wparam));
        return TRUE;
    case DM_REPOSITION:
        return 0;
    case WM_NEXTDLGCTL: {
        HWND target;
        if (LOWORD(lparam)) {
            target = reinterpret_cast<HWND>(wparam);
        } else {
            HWND focus = GetFocus();
            if (focus && !IsChild(hwnd, focus)) focus = nullptr;
            target = GetNextDlgTabItem(hwnd, focus, wparam != 0);
        }
        if (target && IsChild(hwnd, target)) focus_control(hwnd, target);
        return 0;
    }
    case WM_ACTIVATE:
        if (!state) break;
        if (LOWORD(wparam) == WA_INACTIVE) {
            save_focus(hwnd, *state);
        } else {
            // A dialog without controls keeps the keys itself.
            if (!restore_focus(hwnd, *state)) SetFocus(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
        if (state) restore_focus(hwnd, *state);
        return 0;
    case WM_SHOWWINDOW:
        if (state && !wparam) save_focus(hwnd, *state);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_CLOSE: {
        // The close box is the Cancel button, unless that button is there and disabled.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NCDESTROY:
        if (state) {
            if (state->owns_font && state->font) DeleteObject(state->font);
            forget_dialog_state(hwnd);
        }
        return DefWindowProcA(hwnd, message, wparam, lparam);
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

struct DialogClassRegistration {
    DialogClassRegistration() {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
        wc.lpfnWndProc = DefDlgProcA;
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.lpszClassName = WC_DIALOG;
        RegisterClassA(&wc);
    }
};

const DialogClassRegistration dialog_class_registration;

} // namespace

extern "C" {

KVT_API LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hDlg)) return 0;
    DLGPROC proc = procedure_of(hDlg);
    if (proc) {
        SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
        if (handled || !IsWindow(hDlg)) {
            if (returns_directly(Msg) || !IsWindow(hDlg)) return handled;
            return GetWindowLongPtrA(hDlg, DWLP_MSGRESULT);
        }
    }
    return dialog_default(hDlg, Msg, wParam, lParam);
}

} // extern "C"
