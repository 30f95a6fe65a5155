// The table of dialog states, the base units of a font, the system colour brushes and the
// focus moves that the dialog files share.
#include "dialog_state.h"

#include "control_codes.h"
#include "win/gdi.h"

#include <array>
#include <mutex>
#include <strings.h>
#include <unordered_map>

namespace kvt::user::dialogs {
namespace {

// Holds the state of dialogs in one table keyed by window handle, and the font, brush and focus
// helpers that work beside it. A state enters through make_dialog_state, is found by dialog_state
// and leaves through forget_dialog_state; since shared pointers are handed out, a caller can go on
// using a state after its entry is erased. The mutex guards the map alone, not the fields of a
// state. focus_control reads the default button id from the state, moves the default look between
// push buttons and then sets the focus.
struct DialogTable {
    std::mutex mutex;
    std::unordered_map<HWND, DialogStatePtr> states;
};

// Allocated once and never deleted, so the table still works while static objects are destroyed at
// exit.
DialogTable& table() {
    static auto* t = new DialogTable;
    return *t;
}

bool is_button_class(HWND hwnd) {
    char name[16] = {};
    return GetClassNameA(hwnd, name, sizeof name) && strcasecmp(name, "Button") == 0;
}

// Gives a push button the default look (or takes it away), keeping its other style bits.
void set_push_look(HWND button, bool is_default) {
    int kind = button_kind(button);
    if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON) return;
    DWORD style = DWORD(GetWindowLongA(button, GWL_STYLE));
    DWORD wanted = is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if ((style & BS_TYPEMASK) == wanted) return;
    // BM_SETSTYLE takes the low style word, so only the type bits are swapped: 0x0301 becomes
    // 0x0300 when the default look goes.
    SendMessageA(button, BM_SETSTYLE, (style & 0xFFFF & ~BS_TYPEMASK) | wanted, TRUE);
}

} // namespace

DialogStatePtr dialog_state(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.states.find(hwnd);
    return it == t.states.end() ? nullptr : it->second;
}

DialogStatePtr make_dialog_state(HWND hwnd) {
    auto state = std::make_shared<DialogState>();
    state->hwnd = hwnd;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // Assignment replaces an entry left under the same handle, so a reused handle starts with
    // fresh state.
    t.states[hwnd] = state;
    return state;
}

void forget_dialog_state(HWND hwnd) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.states.erase(hwnd);
}

SIZE font_base_units(HFONT font) {
    SIZE units{8, 16};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return units;
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    TEXTMETRICA metrics{};
    if (GetTextExtentPoint32A(dc, alphabet, 52, &extent) && extent.cx > 0)
        units.cx = (extent.cx / 26 + 1) / 2;
    if (GetTextMetricsA(dc, &metrics) && metrics.tmHeight > 0) units.cy = metrics.tmHeight;
    SelectObject(dc, old);
    DeleteDC(dc);
    return units;
}

SIZE system_base_units() {
    static const SIZE units = font_base_units(nullptr);
    return units;
}

HBRUSH system_colour_brush(int index) {
    static std::array<HBRUSH, COLOR_INFOBK + 1> brushes{};
    static std::mutex mutex;
    if (index < 0 || index > COLOR_INFOBK) return nullptr;
    std::lock_guard lock(mutex);
    // The cached handle is handed out again, so callers must not delete it; the colour stays as it
    // was on first use.
    if (!brushes[size_t(index)]) brushes[size_t(index)] = CreateSolidBrush(GetSysColor(index));
    return brushes[size_t(index)];
}

UINT dialog_code(HWND control, const MSG* msg) {
    if (!control) return 0;
    return UINT(
        SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

int button_kind(HWND control) {
    // -1 keeps other windows apart from BS_PUSHBUTTON, whose value is 0.
    if (!control || !is_button_class(control)) return -1;
    return int(DWORD(GetWindowLongA(control, GWL_STYLE)) & BS_TYPEMASK);
}

void focus_control(HWND dialog, HWND control) {
    if (!control) return;
    HWND old = GetFocus();
    UINT code = dialog_code(control);
    if (auto state = dialog_state(dialog)) {
        HWND default_button =
            state->has_default_id ? GetDlgItem(dialog, int(state->default_id)) : nullptr;
        bool old_is_push = old && old != control && IsChild(dialog, old) &&
                           (dialog_code(old) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            // The push button with the focus is the one Enter presses, and looks it.
            if (old_is_push) set_push_look(old, false);
            if (default_button && default_button != control) set_push_look(default_button, false);
            set_push_look(control, true);
        } else if (old_is_push) {
            // When the focus goes from Cancel to an edit field, Cancel loses the look and the
            // dialog's own default, say OK, gets it back.
            if (old != default_button) set_push_look(old, false);
            if (default_button) set_push_look(default_button, true);
        }
    }
    SetFocus(control);
    if (code & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
}

HWND first_tab_item(HWND dialog) {
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    return first && IsChild(dialog, first) ? first : nullptr;
}

} // namespace kvt::user::dialogs
