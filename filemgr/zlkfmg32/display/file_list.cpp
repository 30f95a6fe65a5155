// The file list window: brief and detailed layout of the display's entries, painting with the
// file-type bitmaps, selection by mouse and keyboard, and scrolling.
#include "display_links.h"
#include "display_state_lock.h"
#include "display_values.h"
#include "entry_array.h"
#include "focus_child.h"
#include "list_window.h"
#include "path_texts.h"
#include "program_state.h"
#include "resource_ids.h"

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

#include <algorithm>
#include <string>

namespace {

// Lays out, paints and scrolls the entries of a display and keeps its selection, working on the
// DISPLAY_STATE reached through a DisplayStateLock. The layout functions set the cell sizes,
// ResizeList derives the page sizes from them, and SetupListScrollRanges derives the scroll limits
// from those, so they have to run in that order. FileListWP turns window messages into calls of
// the helpers. Selection by mouse and keyboard goes through press_rule and release_rule, which
// change the selected bits, keep their count and report it. Painting, invalidating and revealing
// share entry_rect, so they agree on where a cell lies.
constexpr UINT add_mode_timer = 2;

// Counts 0 while there is no index, even if the entries block has records, so a position below
// this count can be looked up in entry_index.
int entry_count(LPDISPLAY_STATE s) {
    return s->entry_index ? EntryArrayCount(s->entries) : 0;
}

bool detailed(LPDISPLAY_STATE s) {
    return (s->flags & DSF_DETAILED) != 0;
}

// Gives the cell of position i in client coordinates; it may lie outside the window. Brief mode
// fills columns from top to bottom: with 10 rows, a pitch of 100, a row height of 16 and
// first_column 2, position 42 is in column 4, row 2, so its left edge is 200 plus the margin and
// its top is 32.
RECT entry_rect(LPDISPLAY_STATE s, int i) {
    const LIST_FONTS& f = Program().fonts;
    RECT r{};
    // At least one row, because the brief branch divides by it.
    const int rows = std::max<int>(1, s->rows_per_page);
    if (detailed(s)) {
        r.left = f.nItalicCharWidth - s->first_char * f.nFixedCharWidth;
        r.top = (i - s->first_row) * s->row_height;
    } else {
        r.left = (i / rows - s->first_column) * s->column_pitch + f.nItalicCharWidth;
        r.top = (i % rows) * s->row_height;
    }
    r.right = r.left + s->cell_width;
    r.bottom = r.top + s->row_height;
    return r;
}

// The inverse of entry_rect, with ENTRY_NONE for points that hit no entry. In brief mode with 10
// rows, a pitch of 100, a row height of 16 and first_column 2, the point (250, 35) gives 10 * (2 +
// 2) + 2 = 42. The margin to the left of a cell counts as part of its column, and in detailed mode
// x plays no part beyond being non-negative.
int hit_test(LPDISPLAY_STATE s, int x, int y) {
    if (x < 0 || y < 0 || s->row_height <= 0) return ENTRY_NONE;
    long index;
    if (detailed(s)) {
        index = s->first_row + y / s->row_height;
    } else {
        if (s->column_pitch <= 0) return ENTRY_NONE;
        index = static_cast<long>(std::max<int>(1, s->rows_per_page)) *
                    (x / s->column_pitch + s->first_column) +
                y / s->row_height;
    }
    return index < entry_count(s) ? static_cast<int>(index) : ENTRY_NONE;
}

// A list is live when its display is the active one and the list, not the path bar, is that
// display's focus child. Only a live list shows its selection and caret.
bool list_is_live(HWND list) {
    HWND display = DisplayWindowOf(list);
    HWND active = ActiveDisplay(nullptr, nullptr, nullptr);
    return display && display == active &&
           reinterpret_cast<HWND>(GetWindowLongPtrA(display, DWV_FOCUSCHILD * sizeof(LONG_PTR))) ==
               list;
}

std::string handle_text(HGLOBAL h) {
    if (!h) return {};
    auto* p = static_cast<LPCSTR>(GlobalLock(h));
    // The text is copied before the unlock, so the result stays valid when the block moves or is
    // freed. A missing handle or a failed lock gives an empty string.
    std::string out = p ? p : "";
    GlobalUnlock(h);
    return out;
}

void invalidate_cell(HWND list, LPDISPLAY_STATE s, int i) {
    // Positions outside the listing are ignored, so callers may pass a caret left over from a
    // longer listing.
    if (i < 0 || i >= entry_count(s)) return;
    RECT r = entry_rect(s, i);
    InvalidateRect(list, &r, TRUE);
}

void report_selection(LPDISPLAY_STATE s) {
    DisplayLinks().selection_changed(s->selected);
}

// Sets or clears entry i's selected bit, inverting its cell when it changes.
void set_selected(HWND list, LPDISPLAY_STATE s, LPENTRY_INDEX index, int i, bool on) {
    const bool was = (index[i].bFlags & EIF_SELECTED) != 0;
    // An unchanged bit returns early; otherwise s->selected would count the same entry twice.
    if (was == on) return;
    if (on) {
        index[i].bFlags |= EIF_SELECTED;
        ++s->selected;
    } else {
        index[i].bFlags &= static_cast<BYTE>(~EIF_SELECTED);
        --s->selected;
    }
    // A list that is not live draws no selection, so its cells need no repaint here.
    if (list_is_live(list)) invalidate_cell(list, s, i);
}

void clear_selection(HWND list, LPDISPLAY_STATE s, LPENTRY_INDEX index) {
    const int count = entry_count(s);
    for (int i = 0; i < count; ++i) set_selected(list, s, index, i, false);
    s->selected = 0;
    s->flags &= static_cast<WORD>(~DSF_ALLSELECTED);
}

// Applies the selection rule of a press on entry i. A plain press selects i alone, Ctrl toggles i,
// and Shift selects from the anchor to i; Shift wins when both flags are set. The anchor stays put
// during Shift presses, so that a range can grow and shrink around it.
void press_rule(HWND list, LPDISPLAY_STATE s, int i) {
    if (!s->entry_index) {
        DisplayLinks().selection_changed(0);
        return;
    }
    auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(s->entry_index));
    const int count = entry_count(s);
    if (!(s->flags & (DSF_TOGGLECLICK | DSF_RANGECLICK))) {
        // A plain press on an entry that is already selected changes nothing yet, so a whole group
        // can be dragged by one of its members. release_rule reduces the selection to i if no drag
        // took place.
        if (!(index[i].bFlags & EIF_SELECTED)) {
            clear_selection(list, s, index);
            s->anchor = s->range_end = static_cast<WORD>(i);
            set_selected(list, s, index, i, true);
        }
    } else if (!(s->flags & DSF_RANGECLICK)) {
        s->anchor = s->range_end = static_cast<WORD>(i);
        set_selected(list, s, index, i, !(index[i].bFlags & EIF_SELECTED));
    } else {
        // The listing may have become shorter since the anchor and the range end were stored, so
        // both are held to its last entry.
        const int anchor = std::min<int>(s->anchor, count - 1);
        const int range_end = std::min<int>(s->range_end, count - 1);
        const int lo = std::min(i, anchor), hi = std::max(i, anchor);
        const int from = std::min({i, range_end, anchor});
        const int to = std::max({i, range_end, anchor});
        // The loop covers the old range as well as the new one, which clears what the new one
        // leaves out. With anchor 3, old end 6 and i = 4 it runs from 3 to 6, selects 3 and 4 and
        // clears 5 and 6. Selected entries outside that span are left alone.
        for (int k = from; k <= to; ++k) set_selected(list, s, index, k, k >= lo && k <= hi);
        s->range_end = static_cast<WORD>(i);
    }
    GlobalUnlock(s->entry_index);
    report_selection(s);
}

// Completes a plain press: everything but i is deselected. With the Ctrl or Shift flag set,
// press_rule has already done the work and the selection stays as it is.
void release_rule(HWND list, LPDISPLAY_STATE s, int i) {
    if (!s->entry_index) return;
    auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(s->entry_index));
    if (!(s->flags & (DSF_TOGGLECLICK | DSF_RANGECLICK)) && (index[i].bFlags & EIF_SELECTED)) {
        clear_selection(list, s, index);
        set_selected(list, s, index, i, true);
        s->anchor = s->range_end = static_cast<WORD>(i);
    }
    GlobalUnlock(s->entry_index);
    invalidate_cell(list, s, s->caret);
    report_selection(s);
}

// Draws one cell in a fixed order: bitmap, text, inversion for a selected entry, then the caret.
// The inversion has to follow the text, because it flips the pixels already drawn, and the caret
// comes last so that its frame is not inverted with them.
void paint_entry(HDC dc, LPDISPLAY_STATE s, LPENTRY_ARRAY array, const ENTRY_INDEX& rec, int i,
                 bool live, bool caret) {
    FILEMGR_STATE& p = Program();
    const LIST_FONTS& f = p.fonts;
    const RECT r = entry_rect(s, i);
    // The position i only places the cell; the record it shows is found through the index entry,
    // whose order is that of the display.
    const DIR_ENTRY* e = EntryOfIndex(array, rec);
    int text_x = r.left + 1;
    // Centres the bitmap in a higher row: a row of 24 and a bitmap of 16 give an offset of 4. A
    // row that is no higher than the bitmap gets 0.
    const int text_offset =
        s->row_height > f.nBitmapHeight ? (s->row_height - f.nBitmapHeight) / 2 : 0;
    if (p.settings.nShowFileTypes == 1 && f.nBitmapColumn > 0 && p.hTypeBitmaps[rec.bFileType]) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, p.hTypeBitmaps[rec.bFileType]);
        BITMAP bm{};
        GetObjectA(p.hTypeBitmaps[rec.bFileType], sizeof bm, &bm);
        // A row lower than the bitmap shows its top part: it never draws over the next row.
        const int height = std::min<int>(bm.bmHeight, std::max<LONG>(0, s->row_height - 1));
        BitBlt(dc, r.left + 1, r.top + 1 + text_offset, bm.bmWidth, height, memory, 0, 0, SRCCOPY);
        // The bitmap has to be out of the memory DC before the DC is deleted, as it is shared by
        // the other entries of its type.
        SelectObject(memory, old);
        DeleteDC(memory);
        text_x += f.nBitmapColumn;
    } else if (!detailed(s)) {
        // Brief names keep the width of the bitmap column free even without a bitmap, because
        // text_width was computed with that column taken off.
        text_x += f.nBitmapColumn;
    }
    if (detailed(s)) {
        std::string line = handle_text(e->hDetail);
        // An entry without a detail line still shows its name.
        if (line.empty()) line = handle_text(e->hName);
        HGDIOBJ old = SelectObject(dc, f.hFixed);
        TextOutA(dc, text_x, r.top + 1, line.c_str(), static_cast<int>(line.size()));
        SelectObject(dc, old);
    } else {
        std::string name = handle_text(e->hName);
        // Directories are told apart by the italic font. It has to be selected before the
        // measuring below, which depends on the font in the DC.
        HGDIOBJ old = SelectObject(dc, EntryIsDirectory(*e) ? f.hItalic : f.hList);
        SIZE size{};
        GetTextExtentPoint32A(dc, name.c_str(), static_cast<int>(name.size()), &size);
        if (size.cx > s->text_width) {
            // The longest beginning that leaves room for "...", on a character boundary.
            int fit = 0;
            for (LPCSTR c = name.c_str(); *c;) {
                LPCSTR next = CharNextA(c);
                const int length = static_cast<int>(next - name.c_str());
                GetTextExtentPoint32A(dc, name.c_str(), length, &size);
                // clipped_text_width is text_width less the width of the dots. With 57 pixels and
                // characters 7 wide, 8 characters (56 pixels) fit, and the ninth would reach 63.
                // If not even the first one fits, only the dots are drawn.
                if (size.cx > s->clipped_text_width) break;
                fit = length;
                c = next;
            }
            name.resize(static_cast<size_t>(fit));
            name += "...";
        }
        TextOutA(dc, text_x, r.top + 1, name.c_str(), static_cast<int>(name.size()));
        SelectObject(dc, old);
    }
    if (!live) return;
    if (rec.bFlags & EIF_SELECTED) {
        RECT cell = r;
        InvertRect(dc, &cell);
    }
    if (caret) {
        RECT cell = r;
        if (detailed(s))
            FrameRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        else
            DrawFocusRect(dc, &cell);
    }
}

// Draws only the cells that the update rectangle touches. BeginPaint and EndPaint run even when
// there is no state or listing, because they validate the window; without them WM_PAINT would keep
// coming back.
void paint_list(HWND list) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    DisplayStateLock s(list);
    if (s && s->entries && s->entry_index) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetBkMode(dc, OPAQUE);
        const bool live = list_is_live(list);
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(s->entry_index));
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(s->entries));
        const int count = array->wCount;
        // The range test lives here because the last column in brief mode is rarely full, so the
        // loops below may ask for positions past the end.
        auto draw = [&](int i) {
            if (i >= 0 && i < count)
                paint_entry(dc, s.get(), array, index[i], i, live, i == s->caret);
        };
        const RECT& pr = ps.rcPaint;
        if (detailed(s.get())) {
            // Turns pixels into positions: with a row height of 16, first_row 5 and an update
            // rectangle from 40 to 90, rows 7 to 10 are drawn. The divisor is kept at 1 or more,
            // for a state whose layout has not been applied yet.
            const int first = std::max(
                0, static_cast<int>(s->first_row + pr.top / std::max<LONG>(1, s->row_height)));
            const int last =
                std::min(count - 1, static_cast<int>(s->first_row +
                                                     pr.bottom / std::max<LONG>(1, s->row_height)));
            for (int i = first; i <= last; ++i) draw(i);
        } else {
            const int rows = std::max<int>(1, s->rows_per_page);
            const long pitch = std::max<LONG>(1, s->column_pitch);
            const int first_column =
                static_cast<int>(std::max<LONG>(0, pr.left / pitch + s->first_column));
            const int last_column = static_cast<int>(pr.right / pitch + s->first_column);
            const int first_row =
                std::max(0, static_cast<int>(pr.top / std::max<LONG>(1, s->row_height)));
            const int last_row =
                std::min(rows - 1, static_cast<int>(pr.bottom / std::max<LONG>(1, s->row_height)));
            // Here c counts columns from the start of the listing, not of the window, so c * rows
            // + r is the position itself.
            for (int c = first_column; c <= last_column; ++c)
                for (int r = first_row; r <= last_row; ++r) draw(c * rows + r);
        }
        GlobalUnlock(s->entries);
        GlobalUnlock(s->entry_index);
    }
    EndPaint(list, &ps);
}

// The page is in the unit of the scrolled position: rows vertically, characters sideways in
// detailed mode and columns in brief mode. A window narrower than one column still pages by one.
int scroll_page(LPDISPLAY_STATE s, bool vertical) {
    if (vertical) return s->rows_per_page;
    return detailed(s) ? s->chars_per_page : std::max<int>(1, s->columns_per_page);
}

// Works out the new position from the scroll code, stores it, moves the thumb and shifts the
// picture. The limits are read back from the scroll bar, so SetupListScrollRanges must have set
// them for the current listing.
void scroll_list(HWND list, int bar, int code, int thumb) {
    DisplayStateLock s(list);
    if (!s) return;
    const bool vertical = bar == SB_VERT;
    // One scroll bar serves two positions: sideways scrolling moves first_char in detailed mode
    // and first_column in brief mode.
    LONG* position =
        vertical ? &s->first_row : (detailed(s.get()) ? &s->first_char : &s->first_column);
    int lo = 0, hi = 0;
    GetScrollRange(list, bar, &lo, &hi);
    const int page = scroll_page(s.get(), vertical);
    long next = *position;
    switch (code) {
    case SB_LINEUP:
        --next;
        break;
    case SB_LINEDOWN:
        ++next;
        break;
    case SB_PAGEUP:
        next -= std::min<long>(*position, page);
        break;
    case SB_PAGEDOWN:
        // Paging stops at the end: at position 20 of 25 with a page of 10, the step is 5.
        next += std::min<long>(hi - *position, page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        next = thumb;
        break;
    case SB_TOP:
        next = lo;
        break;
    case SB_BOTTOM:
        next = hi;
        break;
    default:
        return;
    }
    next = std::clamp<long>(next, lo, hi);
    // A step against a limit ends here: a line up at 0 gives -1, is clamped to 0 and neither moves
    // nor repaints anything.
    if (next == *position) return;
    // Old minus new, as the picture moves against the position: going from 5 to 8 with rows of 16
    // pixels shifts it by -48, which is upwards.
    const long delta = *position - next;
    *position = next;
    SetScrollPos(list, bar, static_cast<int>(next), TRUE);
    const LIST_FONTS& f = Program().fonts;
    if (vertical)
        ScrollWindow(list, 0, static_cast<int>(delta * s->row_height), nullptr, nullptr);
    else
        ScrollWindow(
            list,
            static_cast<int>(delta * (detailed(s.get()) ? f.nFixedCharWidth : s->column_pitch)), 0,
            nullptr, nullptr);
    // Paints the uncovered strip at once, so that it does not lag behind while the thumb is
    // dragged.
    UpdateWindow(list);
}

// Changes into the caret's directory, or posts the view command to the main window for a file.
// Everything needed is copied out of the state first, so the lock is gone before change_directory
// can replace the listing.
void open_caret_entry(HWND list) {
    HWND display = DisplayWindowOf(list);
    std::string name;
    bool directory = false;
    std::string path;
    {
        DisplayStateLock s(list);
        // The caret can be past the end in an empty or shortened listing, and then nothing is
        // opened.
        if (!s || !s->entry_index || s->caret >= entry_count(s.get())) return;
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(s->entry_index));
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(s->entries));
        const DIR_ENTRY* e = EntryOfIndex(array, index[s->caret]);
        name = handle_text(e->hName);
        directory = EntryIsDirectory(*e);
        GlobalUnlock(s->entries);
        GlobalUnlock(s->entry_index);
        path = handle_text(s->path.current_path);
    }
    if (!directory) {
        PostMessageA(Program().hMain, WM_COMMAND, IDB_VIEW, 0);
        return;
    }
    HGLOBAL joined =
        JoinPath(WindowOSType(list), path.empty() ? nullptr : path.c_str(), name.c_str());
    if (!joined) {
        ErrorBox(Program().hMain, IDS_CHDIRFAILED, FSERR_NOMEM);
        return;
    }
    DisplayLinks().change_directory(display, Program().hMain, joined);
}

// Moves the caret to i and applies the selection rules; posts the scroll that reveals it.
void move_caret(HWND list, int i, int scroll_code) {
    DisplayStateLock s(list);
    if (!s) return;
    const int count = entry_count(s.get());
    if (i < 0 || i >= count) return;
    invalidate_cell(list, s.get(), s->caret);
    s->caret = static_cast<WORD>(i);
    invalidate_cell(list, s.get(), i);
    const bool add_mode = (s->flags & DSF_ADDMODE) != 0;
    // In add mode the caret moves without touching the selection, and Space then toggles the entry
    // under it. Shift still extends the range. release_rule changes nothing in this case, since
    // add mode keeps DSF_TOGGLECLICK set.
    if (!(add_mode && !(s->flags & DSF_RANGECLICK))) press_rule(list, s.get(), i);
    release_rule(list, s.get(), i);
    RECT client, r = entry_rect(s.get(), i);
    GetClientRect(list, &client);
    if (detailed(s.get())) {
        // Posted rather than sent, so the scroll runs after this function has let go of the state.
        // One line is enough for the arrow keys up and down; Home and End pass SB_TOP and
        // SB_BOTTOM.
        if (r.top < 0 || r.bottom > client.bottom) PostMessageA(list, WM_VSCROLL, scroll_code, 0);
    } else {
        auto inside = [&](LONG x, LONG y) {
            return x >= 0 && x <= client.right && y >= 0 && y <= client.bottom;
        };
        // Both corners must be visible. With 10 rows and first_column 2, moving up from position
        // 20 reaches 19 in column 1, whose left edge is negative, so the list scrolls back by one
        // column.
        if (!inside(r.left, r.top) || !inside(r.right, r.bottom))
            PostMessageA(list, WM_HSCROLL, scroll_code, 0);
    }
}

bool backspace_running = false;

// Handles a key in two stages: the values needed are read under a short lock, then the key is
// acted on without it, because scrolling, opening and changing the directory take locks of their
// own or replace the listing.
void key_down(HWND list, WPARAM key) {
    int caret = 0, count = 0, rows = 1;
    bool is_detailed = false;
    {
        DisplayStateLock s(list);
        if (!s) return;
        caret = s->caret;
        count = entry_count(s.get());
        rows = std::max<int>(1, s->rows_per_page);
        is_detailed = detailed(s.get());
        switch (key) {
        case VK_SHIFT:
            // The modifier flags follow the key messages of this list: set here, cleared by
            // WM_KEYUP, and read by press_rule and release_rule.
            s->flags |= DSF_RANGECLICK;
            return;
        case VK_CONTROL:
            s->flags |= DSF_TOGGLECLICK;
            return;
        default:
            break;
        }
    }
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (key) {
    case VK_BACK:
        // Ignores a Backspace that arrives while go_to_parent is still running.
        if (backspace_running) return;
        backspace_running = true;
        DisplayLinks().go_to_parent(list);
        backspace_running = false;
        return;
    case VK_RETURN:
        open_caret_entry(list);
        return;
    case VK_SPACE: {
        DisplayStateLock s(list);
        // With no index the count is 0, so this test also keeps the rules away from a missing
        // index.
        if (s && caret < count) {
            press_rule(list, s.get(), caret);
            release_rule(list, s.get(), caret);
        }
        return;
    }
    case VK_PRIOR:
    case VK_NEXT:
        // Page keys scroll without moving the caret. In detailed mode Ctrl turns them sideways; in
        // brief mode they act only with Ctrl and go one column at a time.
        if (is_detailed)
            SendMessageA(list, ctrl ? WM_HSCROLL : WM_VSCROLL,
                         key == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
        else if (ctrl)
            SendMessageA(list, WM_HSCROLL, key == VK_PRIOR ? SB_LINEUP : SB_LINEDOWN, 0);
        return;
    case VK_F6:
        if (!ctrl) {
            HWND display = DisplayWindowOf(list);
            HWND path = DisplayPathWindow(display);
            // With the path bar as focus child list_is_live turns false, so the repaint below
            // draws the list without selection and caret.
            SetWindowLongPtrA(display, DWV_FOCUSCHILD * sizeof(LONG_PTR),
                              reinterpret_cast<LONG_PTR>(path));
            InvalidateRect(path, nullptr, TRUE);
            RepaintListSelection(list);
            InvalidateRect(list, nullptr, TRUE);
        }
        return;
    case VK_F8: {
        DisplayStateLock s(list);
        if (!s) return;
        // The list's own Shift flag: it follows the key as the list saw it.
        if (shift || (s->flags & DSF_RANGECLICK)) {
            if (s->flags & DSF_ADDMODE) {
                s->flags &= static_cast<WORD>(~(DSF_ADDMODE | DSF_TOGGLECLICK));
                KillTimer(list, add_mode_timer);
            } else {
                // Add mode holds the toggle flag as if Ctrl were down, and its timer makes the
                // caret blink twice a second.
                s->flags |= DSF_ADDMODE | DSF_TOGGLECLICK;
                SetTimer(list, add_mode_timer, 500, nullptr);
            }
        }
        return;
    }
    case VK_HOME:
        move_caret(list, 0, SB_TOP);
        return;
    case VK_END:
        // In an empty listing this passes -1, which move_caret refuses.
        move_caret(list, count - 1, SB_BOTTOM);
        return;
    case VK_UP:
        move_caret(list, caret - 1, SB_LINEUP);
        return;
    case VK_DOWN:
        move_caret(list, caret + 1, SB_LINEDOWN);
        return;
    case VK_LEFT:
        // One column to the left is a whole column of positions back: from 25 with 10 rows to 15.
        // A target outside the listing leaves the caret where it is.
        if (!is_detailed) move_caret(list, caret - rows, SB_LINEUP);
        return;
    case VK_RIGHT:
        if (!is_detailed) move_caret(list, caret + rows, SB_LINEDOWN);
        return;
    default:
        return;
    }
}

// Runs a press in three steps: press_rule, then a possible drag, then release_rule. A drag that
// took place returns before the last step, so the dragged group stays selected.
void button_down(HWND list, LPARAM lParam) {
    // The coordinates are signed 16-bit values; without the casts a negative one would become a
    // large positive one.
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    int caret;
    {
        DisplayStateLock s(list);
        if (!s) return;
        if (s->flags & DSF_ADDMODE) KillTimer(list, add_mode_timer);
        // A click ends add mode, and both modifier flags are set afresh from the keyboard, since a
        // key may have changed while another window received the key messages.
        s->flags &= static_cast<WORD>(~(DSF_ADDMODE | DSF_TOGGLECLICK));
        if (GetKeyState(VK_CONTROL) < 0) s->flags |= DSF_TOGGLECLICK;
        if (GetKeyState(VK_SHIFT) < 0)
            s->flags |= DSF_RANGECLICK;
        else
            s->flags &= static_cast<WORD>(~DSF_RANGECLICK);
        if (!s->entry_index) {
            DisplayLinks().selection_changed(0);
            return;
        }
        const int hit = hit_test(s.get(), pt.x, pt.y);
        if (hit != ENTRY_NONE) {
            invalidate_cell(list, s.get(), s->caret);
            s->caret = static_cast<WORD>(hit);
            invalidate_cell(list, s.get(), hit);
        }
        // A press on empty space moves nothing, so the rules then apply to the entry that already
        // has the caret.
        caret = s->caret;
        press_rule(list, s.get(), caret);
    }
    if (DisplayLinks().track_drag) {
        POINT screen = pt;
        ClientToScreen(list, &screen);
        if (DisplayLinks().track_drag(list, screen)) return;
    }
    DisplayStateLock s(list);
    if (s && s->entry_index) release_rule(list, s.get(), caret);
}

} // namespace

// Sets the cell sizes for names of nWidth characters; returns 0 when applied and -1 when there was
// no state or nothing to do. With characters 7 wide, no overhang, a width of 12 and a bitmap
// column of 18, the cell is 86, the pitch 93 and the text 66 pixels wide.
int ApplyBriefLayout(HWND hDisplay, int nWidth, bool bForce) {
    DisplayStateLock s(hDisplay);
    if (!s) return -1;
    // Both layouts share applied_width, so switching between them at an equal width, or changing
    // the fonts, needs bForce.
    if (!bForce && s->applied_width == nWidth) return -1;
    const LIST_FONTS& f = Program().fonts;
    s->cell_width = f.nItalicCharWidth * nWidth + f.nItalicOverhang + 2;
    s->row_height = f.nItalicCharHeight + 2;
    s->column_pitch = s->cell_width + f.nItalicCharWidth;
    s->applied_width = static_cast<WORD>(nWidth);
    s->text_width = static_cast<WORD>(std::max<LONG>(0, s->cell_width - 2 - f.nBitmapColumn));
    s->clipped_text_width = static_cast<WORD>(std::max(0, s->text_width - f.nDotsWidth));
    return 0;
}

// The detailed counterpart in the fixed font: 80 characters of 8 pixels with a bitmap column of 18
// make a cell of 660 and a text width of 640. The clipped width is left alone, because detail
// lines are not shortened with dots.
int ApplyDetailedLayout(HWND hDisplay, int nWidth, bool bForce) {
    DisplayStateLock s(hDisplay);
    if (!s) return -1;
    if (!bForce && s->applied_width == nWidth) return -1;
    const LIST_FONTS& f = Program().fonts;
    s->cell_width = f.nFixedCharWidth * nWidth + f.nBitmapColumn + 2;
    s->row_height = f.nFixedCharHeight + 2;
    s->column_pitch = s->cell_width + f.nFixedCharWidth;
    s->applied_width = static_cast<WORD>(nWidth);
    s->text_width = static_cast<WORD>(std::max<LONG>(0, s->cell_width - 2 - f.nBitmapColumn));
    return 0;
}

// Derives the page sizes from the client area and the cell sizes, so a layout has to be applied
// first. Only whole columns count: 300 pixels at a pitch of 93 make 3.
void ResizeList(HWND hList) {
    if (!Program().bSizingEnabled || !hList) return;
    {
        DisplayStateLock s(hList);
        if (!s) return;
        RECT client;
        GetClientRect(hList, &client);
        const LIST_FONTS& f = Program().fonts;
        s->columns_per_page =
            static_cast<WORD>(s->column_pitch > 0 ? client.right / s->column_pitch : 0);
        // Never 0 rows, because positions are divided by this value in brief mode.
        s->rows_per_page = static_cast<WORD>(
            std::max<LONG>(1, s->row_height > 0 ? client.bottom / s->row_height : 1));
        s->list_height = client.bottom;
        s->chars_per_page = static_cast<WORD>(std::max<LONG>(
            0, f.nFixedCharWidth > 0
                   ? (client.right - f.nItalicCharWidth - f.nBitmapColumn) / f.nFixedCharWidth
                   : 0));
    }
    SetupListScrollRanges(hList);
}

// Sets the scroll limits from the listing and page sizes, and pulls positions back that a shorter
// listing or a larger window has left beyond them. It has to run after either changes.
void SetupListScrollRanges(HWND hList) {
    DisplayStateLock s(hList);
    if (!s) return;
    const int count = entry_count(s.get());
    int horizontal, vertical;
    if (detailed(s.get())) {
        horizontal = std::max(0, s->detail_width - s->chars_per_page);
        vertical = std::max(0, count - s->rows_per_page);
        s->first_char = std::min<LONG>(s->first_char, horizontal);
        s->first_row = std::min<LONG>(s->first_row, vertical);
        SetScrollRange(hList, SB_HORZ, 0, horizontal, FALSE);
        SetScrollPos(hList, SB_HORZ, s->first_char, FALSE);
    } else {
        const int rows = std::max<int>(1, s->rows_per_page);
        // Columns are rounded up: 95 entries in 10 rows fill 10 columns, and with 3 visible the
        // last position is 7.
        horizontal = std::max(0, (count + rows - 1) / rows - s->columns_per_page);
        vertical = 0;
        s->first_column = std::min<LONG>(s->first_column, horizontal);
        SetScrollRange(hList, SB_HORZ, 0, horizontal, FALSE);
        SetScrollPos(hList, SB_HORZ, s->first_column, FALSE);
    }
    SetScrollRange(hList, SB_VERT, 0, vertical, FALSE);
    SetScrollPos(hList, SB_VERT, detailed(s.get()) ? s->first_row : 0, FALSE);
}

void RepaintListSelection(HWND hList) {
    if (hList) InvalidateRect(hList, nullptr, TRUE);
}

// Makes nIndex the only selected entry and the caret, then scrolls towards the end of the list
// until its cell is in view.
void SelectAndRevealEntry(HWND hList, int nIndex) {
    {
        DisplayStateLock s(hList);
        if (!s || !s->entry_index || nIndex < 0 || nIndex >= entry_count(s.get())) return;
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(s->entry_index));
        clear_selection(hList, s.get(), index);
        set_selected(hList, s.get(), index, nIndex, true);
        GlobalUnlock(s->entry_index);
        s->selected = 1;
        s->caret = s->anchor = s->range_end = static_cast<WORD>(nIndex);
    }
    RECT client;
    GetClientRect(hList, &client);
    for (;;) {
        bool is_detailed, more;
        LONG before;
        {
            DisplayStateLock s(hList);
            const RECT r = entry_rect(s.get(), nIndex);
            is_detailed = detailed(s.get());
            more =
                is_detailed ? r.bottom >= client.bottom : (r.right > client.right && r.left >= 0);
            before = is_detailed ? s->first_row : s->first_column;
        }
        // The lock's scope has ended before the scroll message is sent, and scroll_list takes its
        // own lock.
        if (!more) break;
        SendMessageA(hList, is_detailed ? WM_VSCROLL : WM_HSCROLL,
                     is_detailed ? SB_PAGEDOWN : SB_LINEDOWN, 0);
        DisplayStateLock s(hList);
        // The position did not move, so the end of the range is reached; without this test a cell
        // that can never fit would keep the loop running.
        if ((is_detailed ? s->first_row : s->first_column) == before) break;
    }
    InvalidateRect(hList, nullptr, TRUE);
    DisplayStateLock s(hList);
    if (s) DisplayLinks().selection_changed(s->selected);
}

LRESULT CALLBACK FileListWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (InputDroppedWhileBusy(uMsg)) return 0;
    switch (uMsg) {
    case WM_PAINT:
        paint_list(hWnd);
        return 0;
    case WM_SIZE:
        ResizeList(hWnd);
        return 0;
    case WM_LBUTTONDOWN:
        // Activation comes before the selection rules, because set_selected invalidates cells only
        // in a live list.
        activate_display_on_press(hWnd);
        button_down(hWnd, lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        // The presses before a double click have already put the caret on the entry.
        open_caret_entry(hWnd);
        return 0;
    case WM_MOUSEACTIVATE: {
        HWND display = DisplayWindowOf(hWnd);
        if (take_display_focus(display, hWnd)) {
            InvalidateRect(DisplayPathWindow(display), nullptr, TRUE);
            InvalidateRect(hWnd, nullptr, TRUE);
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_KEYDOWN:
        key_down(hWnd, wParam);
        return 0;
    case WM_KEYUP: {
        DisplayStateLock s(hWnd);
        if (s && wParam == VK_SHIFT) s->flags &= static_cast<WORD>(~DSF_RANGECLICK);
        // In add mode the toggle flag must outlast the Ctrl key.
        if (s && wParam == VK_CONTROL && !(s->flags & DSF_ADDMODE))
            s->flags &= static_cast<WORD>(~DSF_TOGGLECLICK);
        return 0;
    }
    case WM_TIMER:
        if (wParam == add_mode_timer) {
            DisplayStateLock s(hWnd);
            if (s && s->entry_index) {
                RECT r = entry_rect(s.get(), s->caret);
                HDC dc = GetDC(hWnd);
                // DrawFocusRect inverts pixels, so every second tick removes the frame again and
                // the caret blinks without a repaint.
                DrawFocusRect(dc, &r);
                ReleaseDC(hWnd, dc);
            }
        }
        return 0;
    case WM_HSCROLL:
        scroll_list(hWnd, SB_HORZ, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_VSCROLL:
        scroll_list(hWnd, SB_VERT, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_DROPFILES:
        if (!DisplayLinks().drop_files) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
        DisplayLinks().drop_files(hWnd, wParam);
        return 0;
    case FXWM_DROPNAMES:
        if (DisplayLinks().drop_names) DisplayLinks().drop_names(hWnd, lParam);
        return 0;
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}
