// The panes of the character-set window: the control codes (C0), the printable host codes (left)
// and the right half. Each draws its cells, moves its selection, types a cell into the terminal
// and starts the drag of a cell's entry; the frame owns the focus, the capture and the drop.
#include "windows/charset_window.h"

#include "key_map_model.h"

#include <cstring>

namespace kbdlay32 {
namespace {

using LockedPane = LockedRecord<CharSetPaneRecord>;
using LockedFrame = LockedRecord<CharSetFrame>;

// Implements the three child windows that show the cells, all through one pane_procedure told by
// its caller which pane it serves. CreateCharSetPane fills a record and gives it to the new
// window, which keeps it as a property and frees it on destruction. Each pane remembers its own
// selected cell, but the frame's active_pane decides which one shows it. A press makes the pane
// active and returns the focus to the frame, which sends the keys back to the active pane.
const char* pane_class(CharSetPane which) {
    switch (which) {
    case CharSetPane::c0:
        return c0cs_class;
    case CharSetPane::left:
        return leftcs_class;
    case CharSetPane::right:
        break;
    }
    return rightcs_class;
}

// Asks the parent frame's record, so the answer changes as soon as another pane takes over,
// without any state in this pane.
bool is_active(HWND pane) {
    LockedFrame frame{FrameHandle(GetParent(pane))};
    return frame && frame->active_pane == pane;
}

void invalidate_cell(HWND pane, const CharSetPaneRecord& p, int cell) {
    const RECT frame = CellFrame(cell, p.cell_width, p.cell_height);
    // Erases the background too: the selection is made by inverting, so a cell must be drawn
    // afresh before it is inverted or left plain.
    InvalidateRect(pane, &frame, TRUE);
}

// The text a cell shows: a control code's label, or the byte of its entry in the family font.
void cell_text(const CharSetPaneRecord& p, int cell, char (&text)[160]) {
    const KEYMAPENTRY entry = CellEntry(*p.record, p.pane, cell);
    if (p.pane == CharSetPane::c0) {
        // GetKeyLabel also fills a long label, which is not used here; the cell shows the one made
        // for its width.
        char long_label[160];
        GetKeyLabel(*p.record, entry, text, p.cell_width, long_label, sizeof long_label);
        return;
    }
    // A value of 0 leaves the text empty, and paint then draws only the cell's frame.
    text[0] = char(KME_VALUE(entry));
    text[1] = 0;
}

void paint(HWND pane, const CharSetPaneRecord& p) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(pane, &ps);
    HGDIOBJ old_font = SelectObject(dc, FamilyFont(p.record->family));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    HBRUSH frame_brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    for (int cell = 0; cell < p.cell_count; ++cell) {
        const RECT frame = CellFrame(cell, p.cell_width, p.cell_height);
        char text[160];
        cell_text(p, cell, text);
        const int length = int(std::strlen(text));
        if (length) TextOutA(dc, frame.left + 2, frame.top + 1, text, length);
        FrameRect(dc, &frame, frame_brush);
    }
    if (is_active(pane)) {
        RECT selected = CellFrame(p.selected, p.cell_width, p.cell_height);
        // Shrunk by one pixel on each side so that the border keeps its colour: the first VT
        // cell's frame (2, 0, 13, 15) is inverted only within (3, 1, 12, 14).
        InflateRect(&selected, -1, -1);
        InvertRect(dc, &selected);
    }
    DeleteObject(frame_brush);
    SelectObject(dc, old_font);
    EndPaint(pane, &ps);
}

void send_entry(const CharSetPaneRecord& p, KEYMAPENTRY entry) {
    // Sent, not posted, so the terminal has handled the entry when this returns. Without an action
    // window the entry is dropped.
    if (p.slot->action_window) SendMessageA(p.slot->action_window, KM_DOKEY, entry, 0);
}

void key_down(HWND pane, CharSetPaneRecord& p, WPARAM key) {
    switch (key) {
    case VK_UP:
    case VK_DOWN: {
        invalidate_cell(pane, p, p.selected);
        // Wraps at both ends. Going up adds the count less one to avoid a negative remainder: from
        // cell 0 of 32 it gives 31 % 32 = 31. The old cell is invalidated before this line and the
        // new one after it, so both are redrawn.
        p.selected = (p.selected + (key == VK_UP ? p.cell_count - 1 : 1)) % p.cell_count;
        invalidate_cell(pane, p, p.selected);
        return;
    }
    case VK_RETURN:
        // The control codes are typed only in Active mode.
        if (p.pane != CharSetPane::c0 || p.mode == 0)
            send_entry(p, CellEntry(*p.record, p.pane, p.selected));
        return;
    default:
        // Only Up, Down and Enter mean something here; Left and Right beep like any other key.
        MessageBeep(0);
    }
}

// A press selects the cell and makes this pane the active one; in Config mode it starts the
// drag of the cell's entry, in Active mode a double click types it.
void button_down(HWND pane, CharSetPaneRecord& p, LPARAM lParam, bool double_click) {
    const POINT point{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))};
    const int cell = CellAt(point, p.cell_width, p.cell_height, p.cell_count);
    // A press on the margin or past the last cell changes nothing, not even which pane is active.
    if (cell < 0) return;
    HWND frame_window = GetParent(pane);
    invalidate_cell(pane, p, p.selected);
    p.selected = cell;
    invalidate_cell(pane, p, cell);
    {
        LockedFrame frame{FrameHandle(frame_window)};
        if (frame && frame->active_pane != pane) {
            // Posted, so the old pane redraws its selected cell after active_pane has changed
            // below; it then finds itself inactive and leaves the cell uninverted.
            if (frame->active_pane) PostMessageA(frame->active_pane, CSM_DROPHIGHLIGHT, 0, 0);
            frame->active_pane = pane;
        }
    }
    // The frame must have the focus, as it is the one that handles F1 and Escape and passes on the
    // arrow keys.
    SetFocus(frame_window);
    const KEYMAPENTRY entry = CellEntry(*p.record, p.pane, cell);
    if (p.mode) {
        // The mouse button is still down at this point; the frame takes over from here and handles
        // the moves and the release.
        SendMessageA(frame_window, CSM_DRAGSTART, 1, entry);
        return;
    }
    if (double_click) send_entry(p, entry);
}

void destroyed(HWND pane, CharSetPane which) {
    // Taking the property off first means that later messages to this window find no record and
    // get the default handling.
    if (HLOCAL handle = static_cast<HLOCAL>(RemovePropA(pane, PaneProperty(which))))
        LocalFree(handle);
}

LRESULT pane_procedure(CharSetPane which, HWND pane, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetPropA(pane, PaneProperty(which), create->lpCreateParams);
        return 0;
    }
    if (message == WM_DESTROY) {
        destroyed(pane, which);
        return 0;
    }
    // Handled before the record is locked, since DestroyWindow runs the WM_DESTROY branch at once
    // and that frees the record.
    if (message == KM_CHARSETCLOSE) {
        DestroyWindow(pane);
        return 0;
    }
    LockedPane p{PaneHandle(pane, which)};
    if (!p || !p->record || !p->slot) return DefWindowProcA(pane, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        paint(pane, *p);
        return 0;
    case WM_KEYDOWN:
        key_down(pane, *p, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Windows sends a plain press before the double click, so the cell is already selected;
        // the second message selects it again and, in Active mode, types it.
        button_down(pane, *p, lParam, message == WM_LBUTTONDBLCLK);
        return 0;
    case CSM_DROPHIGHLIGHT:
        invalidate_cell(pane, *p, p->selected);
        return 0;
    }
    return DefWindowProcA(pane, message, wParam, lParam);
}

} // namespace

// Names the window property that holds a pane's record. Setting, finding and removing the record
// must all use the same name, or the record would be neither found nor freed.
const char* PaneProperty(CharSetPane pane) {
    switch (pane) {
    case CharSetPane::c0:
        return "C0CS";
    case CharSetPane::left:
        return "LeftCS";
    case CharSetPane::right:
        break;
    }
    return "RightCS";
}

// The map record and slot are shared with the frame by pointer, while the mode and cell sizes are
// copies; of these only the mode is updated later, through SetPaneMode. Returns null if the memory
// or the window cannot be had.
HWND CreateCharSetPane(HWND frame, const CharSetFrame& frame_record, CharSetPane which,
                       const RECT& where) {
    const HLOCAL handle = AllocWindowRecord<CharSetPaneRecord>();
    if (!handle) return nullptr;
    {
        LockedPane p{handle};
        p->record = frame_record.record;
        p->slot = frame_record.slot;
        p->mode = frame_record.mode;
        p->pane = which;
        p->table = which == CharSetPane::left    ? frame_record.record->host_to_pc_left
                   : which == CharSetPane::right ? frame_record.record->host_to_pc_right
                                                 : nullptr;
        // Control-code cells are wider than the others because they show labels, not single
        // characters.
        p->cell_width =
            which == CharSetPane::c0 ? frame_record.c0_cell_width : frame_record.cell_width;
        p->cell_height = frame_record.cell_height;
        p->cell_count = PaneCellCount(which, frame_record.record->family);
    }
    HWND pane = CreateWindowExA(0, pane_class(which), "", WS_CHILD | WS_VISIBLE, where.left,
                                where.top, where.right - where.left, where.bottom - where.top,
                                frame, nullptr, mapper_state().instance, handle);
    // With no window to own it, the record is freed here; otherwise the pane frees it on
    // WM_DESTROY.
    if (!pane) LocalFree(handle);
    return pane;
}

void SetPaneMode(HWND pane, CharSetPane which, int mode) {
    // Does nothing if the pane has no record. The new mode takes effect at the next press or key,
    // and nothing is redrawn because the cells look the same in both modes.
    if (LockedPane p{PaneHandle(pane, which)}) p->mode = mode;
}

} // namespace kbdlay32

using namespace kbdlay32;

// Each pane kind has its own exported procedure because the kind is needed to name the property,
// before the record that also stores it can be reached.
extern "C" KBDLAY32_API LRESULT WINAPI WsC0CSProc(HWND pane, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    return pane_procedure(CharSetPane::c0, pane, message, wParam, lParam);
}

extern "C" KBDLAY32_API LRESULT WINAPI WsLeftCSProc(HWND pane, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    return pane_procedure(CharSetPane::left, pane, message, wParam, lParam);
}

extern "C" KBDLAY32_API LRESULT WINAPI WsRightCSProc(HWND pane, UINT message, WPARAM wParam,
                                                     LPARAM lParam) {
    return pane_procedure(CharSetPane::right, pane, message, wParam, lParam);
}
