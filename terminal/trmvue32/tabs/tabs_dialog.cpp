// The Tabs Setup dialog procedure and the window procedure installed on the dialog for the
// ruler's scrolling and mouse handling.
#include "tabs_dialog.h"

#include "help_contexts.h"
#include "tabs_dialog_ids.h"

#include "win/gdi.h"
#include "win/resource.h"

#include <algorithm>
#include <string>

namespace trmvue32 {

namespace {

// Runs the modal ruler editor on one shared state object, which init_dialog resets and fills at
// each opening. It then puts TabSubProc in front of the dialog's window procedure to take
// painting, scrolling and the mouse, while other messages go on to the saved procedure and
// commands reach TabDialog. Edits change the marks in the state, and OK alone copies them to the
// caller's ruler. The lines show their text from the scroll offset on, so a cell plus the offset
// gives the ruler index.
constexpr int kPageCells = 18;
// The largest offset scroll accepts, whatever range the bar was given; from 79 the lines still
// hold 53 characters, indexes 79 to 131.
constexpr int kMaxOffset = 79;

// The one open dialog's state (the dialog is modal).
struct TabsDialogState {
    // The struct is copied, but its pointers still refer to the caller's ruler and help file name,
    // which must outlive the dialog.
    TabsDialogArgs args{};
    TabRuler marks{};
    int offset = 0;
    RECT frame{};
    RECT area{};
    int cell_pitch = 8; // the fixed font's character width: a cell is the character above it
    int visible_cells = 0;
    RECT highlight{};
    bool highlighted = false;
    bool tracking = false;
    HCURSOR saved_cursor = nullptr;
    WNDPROC previous = nullptr;
    std::string tens;
    std::string digits;
};

TabsDialogState state;

RECT control_rect(HWND dialog, int id) {
    RECT rect{};
    HWND control = GetDlgItem(dialog, id);
    GetWindowRect(control, &rect);
    // A RECT is laid out as two POINTs, so one call takes both corners from screen to client
    // coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string from_offset(const std::string& line) {
    // substr throws when the start is past the end; the min gives an empty string instead when a
    // loaded line is shorter than the offset.
    return line.substr(std::min<std::size_t>(std::size_t(state.offset), line.size()));
}

// The highlight is inverted only over a freshly painted cell, at the end of the dialog's paint
// (TabSubProc): inverting what a later paint of the lines half redraws would leave stale
// blocks. Changing it, or the lines under it, repaints the cells concerned.
void repaint_cell(HWND dialog, const RECT& cell) {
    RedrawWindow(dialog, &cell, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    UpdateWindow(dialog);
}

void show_marks(HWND dialog) {
    const std::string marks(state.marks.begin(), state.marks.end());
    SetDlgItemTextA(dialog, IDC_TABS_MARKS, from_offset(marks).c_str());
    if (state.highlighted) repaint_cell(dialog, state.highlight);
}

void show_lines(HWND dialog) {
    SetDlgItemTextA(dialog, IDC_TABS_TENS, from_offset(state.tens).c_str());
    SetDlgItemTextA(dialog, IDC_TABS_DIGITS, from_offset(state.digits).c_str());
    show_marks(dialog);
}

void remove_highlight(HWND dialog) {
    if (!state.highlighted) return;
    // The flag must fall before the repaint, or paint_with_highlight would invert the cell again.
    state.highlighted = false;
    repaint_cell(dialog, state.highlight);
}

// The cell under x, or -1 when the cell would pass the area's right edge.
int cell_at(int x) {
    // With left 20 and pitch 8, x 97 gives cell 9, which ends at 100: it counts when the area's
    // right is 100, and is -1 when it is 99. The division rounds toward zero, so callers check
    // in_area first.
    const int cell = (x - state.area.left) / state.cell_pitch;
    if (state.area.left + (cell + 1) * state.cell_pitch > state.area.right) return -1;
    return cell;
}

void highlight_cell(HWND dialog, int cell) {
    // The state remembers a single rectangle, so the old cell has to be repainted before the new
    // one overwrites it.
    remove_highlight(dialog);
    if (cell < 0) return;
    const int left = state.area.left + cell * state.cell_pitch;
    state.highlight = {left, state.frame.top + 2, left + state.cell_pitch, state.frame.bottom};
    state.highlighted = true;
    repaint_cell(dialog, state.highlight);
}

// After the dialog and its lines are painted: the highlight over the cell, whole.
void paint_with_highlight(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // Widens the pending paint to the whole cell. Inverting twice restores the colours, so a part
    // left inverted from before would come out plain.
    if (state.highlighted)
        RedrawWindow(dialog, &state.highlight, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    CallWindowProcA(state.previous, dialog, message, wparam, lparam);
    UpdateWindow(dialog); // the lines' own paints
    if (!state.highlighted) return;
    HDC dc = GetDC(dialog);
    InvertRect(dc, &state.highlight);
    ReleaseDC(dialog, dc);
}

// The character width of the lines' font, which the cells follow.
int fixed_font_width(HWND dialog) {
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRICA metrics{};
    const bool measured = GetTextMetricsA(dc, &metrics) && metrics.tmAveCharWidth > 0;
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    // The fallback to 8 keeps the pitch above zero, since cell_at and init_dialog divide by it.
    return measured ? int(metrics.tmAveCharWidth) : 8;
}

bool in_area(POINT p) {
    return p.x >= state.area.left && p.x < state.area.right && p.y >= state.area.top &&
           p.y < state.area.bottom;
}

void end_tracking(HWND dialog) {
    // Makes the call harmless when nothing is tracked, as when OK is pressed from the keyboard.
    if (!state.tracking) return;
    SetClassLongPtrA(dialog, GCLP_HCURSOR, LONG_PTR(state.saved_cursor));
    SetCursor(state.saved_cursor);
    ReleaseCapture();
    state.tracking = false;
}

void mouse_move(HWND dialog, POINT p) {
    // The capture keeps moves coming after the mouse has left the area, and that is how leaving is
    // noticed.
    if (!in_area(p)) {
        remove_highlight(dialog);
        end_tracking(dialog);
        return;
    }
    if (!state.tracking) {
        // The cursor belongs to the window class, which other windows may share, so end_tracking
        // must put it back. It is read only on entry; reading it while tracking would save the
        // arrow itself.
        state.saved_cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(dialog, GCLP_HCURSOR));
        HCURSOR arrow = LoadCursorA(nullptr, IDC_UPARROW);
        SetClassLongPtrA(dialog, GCLP_HCURSOR, LONG_PTR(arrow));
        SetCursor(arrow);
        SetCapture(dialog);
        state.tracking = true;
    }
    highlight_cell(dialog, cell_at(p.x));
}

void toggle_under_mouse(HWND dialog, POINT p) {
    if (!in_area(p)) return;
    const int cell = cell_at(p.x);
    if (cell < 0) return;
    // At offset 3, cell 4 toggles index 7. A cell past the ruler's end, such as cell 53 at offset
    // 79, is refused by ToggleStop and the marks stay as they are.
    if (ToggleStop(state.marks, state.offset + cell)) show_marks(dialog);
    if (state.highlighted) highlight_cell(dialog, cell);
}

void scroll(HWND dialog, int code, int position) {
    int offset = state.offset;
    switch (code) {
    case SB_LINELEFT:
        --offset;
        break;
    case SB_LINERIGHT:
        ++offset;
        break;
    case SB_PAGELEFT:
        offset -= kPageCells;
        break;
    case SB_PAGERIGHT:
        offset += kPageCells;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        offset = position;
        break;
    default:
        return;
    }
    // Read before remove_highlight clears it; the old cell is repainted before the text under it
    // moves.
    const bool was_highlighted = state.highlighted;
    remove_highlight(dialog);
    // Steps may overshoot either end: a page left from 5 gives -13 and becomes 0, a thumb position
    // of 200 becomes 79.
    state.offset = std::clamp(offset, 0, kMaxOffset);
    show_lines(dialog);
    SetScrollPos(GetDlgItem(dialog, IDC_TABS_SCROLL), SB_CTL, state.offset, TRUE);
    if (was_highlighted) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(dialog, &p);
        // The highlight returns only if the mouse is over the ruler, so scrolling with the mouse
        // on the bar leaves it off.
        if (in_area(p)) highlight_cell(dialog, cell_at(p.x));
    }
}

void update_set_button(HWND dialog) {
    BOOL ok = FALSE;
    // Empty or non-numeric text leaves ok FALSE, which disables Set just as zero does.
    const UINT interval = GetDlgItemInt(dialog, IDC_TABS_INTERVAL, &ok, FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_TABS_SET), ok && interval != 0);
}

std::string load_line(HWND dialog, UINT id, const std::string& fallback) {
    char text[256] = {};
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    if (LoadStringA(instance, id, text, sizeof text) <= 0) return fallback;
    return text;
}

void init_dialog(HWND dialog, const TabsDialogArgs& args) {
    // Drops the offset, marks and highlight of an earlier opening, so everything below must come
    // after it.
    state = TabsDialogState{};
    state.args = args;
    state.frame = control_rect(dialog, IDC_TABS_FRAME);
    // The cells start where the lines' text does, one character each.
    const RECT area = control_rect(dialog, IDC_TABS_AREA);
    const RECT digits = control_rect(dialog, IDC_TABS_DIGITS);
    state.area = {digits.left, area.top + 1, area.right - 6, area.bottom - 1};
    state.cell_pitch = fixed_font_width(dialog);
    state.visible_cells = std::max(0, int(state.area.right - state.area.left) / state.cell_pitch);
    HWND bar = GetDlgItem(dialog, IDC_TABS_SCROLL);
    // With 52 visible cells the range ends at 79, the same as kMaxOffset.
    SetScrollRange(bar, SB_CTL, 0, std::max(0, kRulerColumns - 1 - state.visible_cells), FALSE);
    SetScrollPos(bar, SB_CTL, 0, TRUE);
    // Installed before the first highlight is asked for, because the inversion is drawn by
    // TabSubProc's paint.
    state.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TabSubProc)));
    HGDIOBJ fixed = GetStockObject(SYSTEM_FIXED_FONT);
    for (int id : {IDC_TABS_TENS, IDC_TABS_DIGITS, IDC_TABS_MARKS})
        SendDlgItemMessageA(dialog, id, WM_SETFONT, WPARAM(fixed), FALSE);
    state.tens = load_line(dialog, IDS_TABS_TENS, RulerTensLine());
    state.digits = load_line(dialog, IDS_TABS_DIGITS, RulerDigitLine());
    const TabRuler empty{};
    if (*args.profile_ruler == empty) {
        const std::string marks = load_line(dialog, IDS_TABS_MARKS, RulerDefaultMarks());
        // Blanks first, so a short loaded line leaves blanks behind it; a NUL there would end the
        // marks text early when it is shown.
        state.marks = EmptyRuler();
        std::copy_n(marks.begin(), std::min<std::size_t>(marks.size(), kRulerColumns),
                    state.marks.begin());
    } else {
        state.marks = InitialMarks(*args.profile_ruler);
    }
    show_lines(dialog);
    update_set_button(dialog);
    highlight_cell(dialog, 0);
    SetFocus(GetDlgItem(dialog, IDC_TABS_INTERVAL));
}

void command(HWND dialog, int id, int code) {
    switch (id) {
    case IDC_TABS_SET: {
        BOOL ok = FALSE;
        const UINT interval = GetDlgItemInt(dialog, IDC_TABS_INTERVAL, &ok, FALSE);
        if (!ok || interval == 0) return;
        // Replaces the whole ruler, so stops set by clicking are lost.
        state.marks = IntervalRuler(int(interval));
        show_marks(dialog);
        return;
    }
    case IDC_TABS_CLEAR:
        state.marks = EmptyRuler();
        show_lines(dialog);
        return;
    case IDC_TABS_INTERVAL:
        if (code == EN_CHANGE) update_set_button(dialog);
        return;
    case IDOK:
        // Has to run while the dialog still exists: it gives back the capture and the class
        // cursor, which would otherwise outlast the dialog.
        end_tracking(dialog);
        *state.args.profile_ruler = state.marks;
        EndDialog(dialog, 1);
        return;
    case IDCANCEL:
        end_tracking(dialog);
        EndDialog(dialog, 0);
        return;
    case IDC_TABS_HELP:
        if (state.args.help_file) WinHelpA(dialog, state.args.help_file, HELP_CONTEXT, kHelpTabs);
        return;
    default:
        return;
    }
}

POINT point_of(LPARAM lparam) {
    // The casts to short keep the sign: a captured mouse 5 pixels left of the client area arrives
    // as 65531 and becomes -5.
    return {short(LOWORD(lparam)), short(HIWORD(lparam))};
}

} // namespace

// The address of args travels through lParam to WM_INITDIALOG. The call returns only when the
// dialog has closed, so the caller's struct lives long enough. A dialog that cannot be created
// gives -1.
INT_PTR ShowTabsDialog(HINSTANCE instance, HWND owner, const TabsDialogArgs& args) {
    return DialogBoxParamA(instance, "TABS", owner, &TabDialog, reinterpret_cast<LPARAM>(&args));
}

extern "C" INT_PTR CALLBACK TabDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        init_dialog(dialog, *reinterpret_cast<const TabsDialogArgs*>(lparam));
        return FALSE; // the focus is set
    case WM_COMMAND:
        command(dialog, LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    default:
        return FALSE;
    }
}

// Scrolling, mouse moves and button presses end here and are not passed on, whereas a paint is
// still done by the previous procedure before the highlight is added.
extern "C" LRESULT CALLBACK TabSubProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        if (!state.previous) return DefWindowProcA(dialog, message, wparam, lparam);
        paint_with_highlight(dialog, message, wparam, lparam);
        return 0;
    case WM_HSCROLL:
        scroll(dialog, LOWORD(wparam), short(HIWORD(wparam)));
        return 0;
    case WM_MOUSEMOVE:
        mouse_move(dialog, point_of(lparam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        toggle_under_mouse(dialog, point_of(lparam));
        return 0;
    default:
        return state.previous ? CallWindowProcA(state.previous, dialog, message, wparam, lparam)
                              : DefWindowProcA(dialog, message, wparam, lparam);
    }
}

} // namespace trmvue32
