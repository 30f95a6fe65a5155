// The form-over-pane window's parts; the pane's filter is the program's own procedure, so a program
// can take further messages (the wait cursor, say) before asking pane_swallows.
#include "form_over_pane.h"

#include "win/gdi.h"

namespace netutil {

namespace {

// The range test works because the virtual-key codes from VK_PRIOR to VK_DOWN are contiguous: Page
// Up, Page Down, End, Home and the four arrows.
bool is_navigation_key(WPARAM key) {
    return key == VK_SHIFT || key == VK_CONTROL || (key >= VK_PRIOR && key <= VK_DOWN);
}

} // namespace

void lay_out_form_over_pane(HWND window, HWND form, int separator_id, HWND pane) {
    RECT client_rect{}, form_rect{};
    GetClientRect(window, &client_rect);
    GetWindowRect(form, &form_rect);
    // GetWindowRect answers in screen coordinates, so only the difference is used. With a form 120
    // high in a client area 400 high, the separator goes to y 118 and the pane gets y 120 and
    // height 280.
    const int form_height = form_rect.bottom - form_rect.top;
    MoveWindow(form, 0, 0, client_rect.right, form_height, TRUE);
    MoveWindow(GetDlgItem(form, separator_id), 0, form_height - 2, client_rect.right, 2, TRUE);
    MoveWindow(pane, 0, form_height, client_rect.right, client_rect.bottom - form_height, TRUE);
}

HWND create_pane(HWND window, HINSTANCE instance, int id, const PaneLook& look, WNDPROC filter,
                 WNDPROC& previous) {
    // The pane is made with no size; lay_out_form_over_pane gives it one.
    HWND pane =
        CreateWindowExA(0, look.window_class, "",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL | look.style, 0,
                        0, 0, 0, window, HMENU(INT_PTR(id)), instance, nullptr);
    SendMessageA(pane, WM_SETFONT, WPARAM(GetStockObject(look.stock_font)), FALSE);
    // The font is set before this swap, so WM_SETFONT reaches the pane's own procedure directly.
    // The filter needs `previous` for whatever it passes on.
    previous = WNDPROC(SetWindowLongPtrA(pane, GWLP_WNDPROC, LONG_PTR(filter)));
    return pane;
}

HWND create_window_over_pane(FormClientState& state, HINSTANCE instance, const MainWindowKind& kind,
                             const char* caption, const WindowPane& pane_of_window, HWND& pane,
                             WNDPROC& previous) {
    // Stored before the window is made because WM_CREATE runs inside that call, when `pane` is not
    // yet assigned. `state.resources` must already be set, as the icon is loaded from it.
    state.instance = instance;
    HWND window = create_main_window_of_kind(instance, state.resources, kind, caption);
    if (!window) return nullptr;
    pane = create_pane(window, instance, pane_of_window.id, pane_of_window.look,
                       pane_of_window.filter, previous);
    return window;
}

void end_window_over_pane(FormClientState& state, HWND window, const MainWindowKind& kind,
                          HWND& pane) {
    // `window` is passed separately, so its place can still be read after `state.window` is
    // cleared.
    state.cancelled = true;
    state.window = nullptr;
    pane = nullptr;
    end_main_window(window, kind);
}

// WM_CHAR needs its own case because TranslateMessage posts it apart from the key press, which the
// filter sees only later.
bool pane_swallows(UINT msg, WPARAM wparam) {
    switch (msg) {
    case WM_KEYDOWN:
        return !is_navigation_key(wparam);
    case WM_KEYUP:
    case WM_CHAR:
    case WM_LBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

LRESULT pass_pane_message(WNDPROC previous, HWND pane, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (pane_swallows(msg, wparam)) return 0;
    return CallWindowProcA(previous, pane, msg, wparam, lparam);
}

void disable_form_buttons(HWND form) {
    EnableWindow(GetDlgItem(form, IDOK), FALSE);
    EnableWindow(GetDlgItem(form, IDCANCEL), FALSE);
}

INT_PTR form_dialog_step(HWND form, UINT msg, WPARAM wparam, HWND& last_field,
                         const FormCommands& commands) {
    if (msg == WM_INITDIALOG) {
        disable_form_buttons(form);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wparam), code = HIWORD(wparam);
    // The buttons are matched by id alone, whatever the notification code, and before the field
    // list is searched.
    if (id == IDOK) {
        commands.run();
        return TRUE;
    }
    if (id == IDCANCEL) {
        commands.cancel();
        return TRUE;
    }
    if (std::find(commands.fields.begin(), commands.fields.end(), id) == commands.fields.end())
        return FALSE;
    if (code == EN_SETFOCUS) last_field = GetDlgItem(form, id);
    commands.field_changed(form, id, code);
    return TRUE;
}

bool translate_form_message(HWND window, HACCEL accelerators, HWND form, MSG& msg) {
    // Accelerators go first because IsDialogMessageA would otherwise consume keys they share.
    // After true, the message must not be dispatched again.
    if (accelerators && window && TranslateAcceleratorA(window, accelerators, &msg)) return true;
    return form && IsDialogMessageA(form, &msg);
}

} // namespace netutil
