// Selection by mouse, keyboard and the DDE commands, Copy of the selection to the clipboard as
// text, and Paste of the clipboard's text to the host.
#include "term_view.h"

#include "paste_lines.h"
#include "screen_engine.h"
#include "selection_text.h"

#include "win/kernel.h"
#include "win/resource.h"

#include <algorithm>
#include <string>
#include <vector>

namespace trmvue32 {

namespace {

constexpr UINT kCopyItem = 610;
constexpr UINT kCopyPasteItem = 612;
constexpr UINT kAutoScrollTimer = 1;
// While a drag is held still outside the window, this interval sets the pace: one row or column
// per tick, so about ten a second. Pointer moves scroll in addition to it.
constexpr UINT kAutoScrollMs = 100;
constexpr UINT kOutOfMemoryForClipboard = 925;

// The corners are cells of the window, not lines of the buffer, so whoever takes them needs the
// window's offsets of the same moment as well.
SelectionCorners corners_of(const ViewSelection& s) {
    return {s.mode, s.anchor_column, s.anchor_row, s.end_column, s.end_row};
}

// The high bit of GetKeyState is the key's state as of the message being handled, so it belongs to
// the keystroke even if the key has been released since.
bool shift_down() {
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}
bool ctrl_down() {
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Screen cells are kept in the font's character set; the clipboard's text is in the ANSI code
// page.
std::string to_ansi_code_page(const std::string& cells, std::uint8_t charset) {
    // Zero stands for "no conversion": text in a character set other than these two is returned as
    // it is, as is text for which a conversion call fails.
    UINT code_page = 0;
    if (charset == ANSI_CHARSET) code_page = 1252;
    if (charset == OEM_CHARSET) code_page = 437;
    if (code_page == 0 || cells.empty()) return cells;
    // The first call only measures and the second fills the buffer. The length is passed
    // explicitly, so no terminating zero is counted or written in either direction.
    const int wide = MultiByteToWideChar(code_page, 0, cells.data(), int(cells.size()), nullptr, 0);
    if (wide <= 0) return cells;
    std::vector<WCHAR> text(static_cast<std::size_t>(wide));
    MultiByteToWideChar(code_page, 0, cells.data(), int(cells.size()), text.data(), wide);
    const int narrow =
        WideCharToMultiByte(CP_ACP, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0) return cells;
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
}

} // namespace

// ---- menu, pointer and repaint ---------------------------------------------------------------

void TermView::UpdateSelectionMenu(bool enabled) {
    if (menu_ == nullptr) return;
    const UINT state = MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(menu_, kCopyItem, state);
    EnableMenuItem(menu_, kCopyPasteItem, state);
}

// The menu items' ids serve as the mode values themselves, with 0 for no mode, so at most one of
// the two items is checked and both are cleared once the mode is 0.
void TermView::CheckModeItems() {
    if (menu_ == nullptr) return;
    CheckMenuItem(menu_, kSelectLineMode,
                  MF_BYCOMMAND | (selection_.mode == kSelectLineMode ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu_, kSelectBlockMode,
                  MF_BYCOMMAND | (selection_.mode == kSelectBlockMode ? MF_CHECKED : MF_UNCHECKED));
}

void TermView::ShowIBeam() {
    // The previous pointer is kept only if it was not already the I-beam. Otherwise a second call
    // would save the I-beam over the pointer that EndSelection has to restore.
    HCURSOR previous = SetCursor(ibeam_pointer_);
    if (previous != ibeam_pointer_) saved_pointer_ = previous;
}

// Rows a to b, both included: a selection's last row is repainted too.
void TermView::RepaintBand(int row_a, int row_b) {
    if (cell_height_ < 1 || cell_width_ < 1) return;
    // The rows may come in either order, and rows above the window are cut off at 0. With cells 16
    // high, rows 5 and 3 give top 48 and bottom 95. Two rows of -1 give bottom -1, which the test
    // below drops.
    const int top = std::max(std::min(row_a, row_b), 0) * cell_height_;
    const int bottom = (std::max(row_a, row_b) + 1) * cell_height_ - 1;
    if (bottom < top) return;
    paint_from_scrollback_ = true;
    PaintRegion(0, top, window_.visible_columns * cell_width_ - 1, bottom);
}

// With cells 8 wide, x = 7 is column 0, x = -1 and x = -8 are column -1, and x = -9 is column -2.
// Plain division would put x = -1 in column 0, and MouseMove, which scrolls up on a negative row,
// would miss a pointer just above the window. The result is not limited to the window; callers
// clamp it.
POINT TermView::CellUnder(int x, int y) const {
    const int w = std::max(cell_width_, 1);
    const int h = std::max(cell_height_, 1);
    // Division toward minus infinity: a pointer above or left of the window is outside it.
    auto cell = [](int v, int size) { return v >= 0 ? v / size : -((-v + size - 1) / size); };
    return {cell(x, w), cell(y, h)};
}

void TermView::StartAutoScroll() {
    auto_scroll_timer_.start(args_.main_window, kAutoScrollTimer, kAutoScrollMs);
}

// Replays the pointer's present position as a mouse move, so a drag goes on scrolling without the
// mouse being moved. MouseMove does not stop the timer when the pointer comes back inside; MouseUp
// and EndSelection do.
void TermView::AutoScrollTick() {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(args_.main_window, &p);
    MouseMove(p.x, p.y);
}

// ---- selection state ---------------------------------------------------------------------------

void TermView::EndSelection(bool reset_menu) {
    // Cleared before the repaint, so that the rows are drawn with no selection in force. The
    // corners are left as they were because RepaintBand below still needs them; from here on only
    // this flag tells whether they mean anything.
    selection_.exists = false;
    if (mouse_captured_) ReleaseCapture();
    mouse_captured_ = false;
    auto_scroll_timer_.stop();
    RepaintBand(selection_.anchor_row, selection_.end_row);
    // Without the reset the mode, the pointer and the menu stay, so a new selection can begin in
    // the same mode. With it, selecting is over altogether.
    if (!reset_menu) return;
    if (saved_pointer_ != nullptr) SetCursor(saved_pointer_);
    selection_.mode = 0;
    UpdateSelectionMenu(false);
    CheckModeItems();
}

void TermView::SetSelection(int mode, int anchor_column, int anchor_row, int end_column,
                            int end_row) {
    selection_.mode = mode;
    selection_.anchor_column = anchor_column;
    selection_.anchor_row = anchor_row;
    selection_.end_column = end_column;
    selection_.end_row = end_row;
    selection_.exists = true;
    RepaintBand(anchor_row, end_row);
    UpdateSelectionMenu(true);
}

void TermView::SelectAll() {
    selection_.exists = true;
    // A mode already chosen is kept, and line mode is only the fallback. This must be settled
    // before the corners are asked for, since they depend on the mode.
    if (selection_.mode == 0) {
        selection_.mode = kSelectLineMode;
        CheckModeItems();
    }
    const SelectionCorners all = SelectAllCorners(*screen_, window_, selection_.mode);
    selection_.anchor_column = all.anchor_column;
    selection_.anchor_row = all.anchor_row;
    selection_.end_column = all.end_column;
    selection_.end_row = all.end_row;
    paint_from_scrollback_ = true;
    RepaintClient();
    UpdateSelectionMenu(true);
}

void TermView::ToggleSelectMode(int id) {
    // Choosing the active mode again leaves it. Choosing the other one drops the selection but
    // goes on selecting, so the saved pointer is not restored in between.
    if (selection_.mode != 0) {
        if (selection_.mode == id) {
            EndSelection(true);
            return;
        }
        EndSelection(false);
    }
    selection_.mode = id;
    // Kept apart from the mode, which EndSelection can set to 0: MouseDown reads it to decide
    // whether a drag selects a block.
    block_mouse_ = id == kSelectBlockMode;
    // The mouse pointer is moved to the text cursor, held within the view, because SelectKey takes
    // the pointer's cell as its starting point.
    POINT p{std::min(cell_width_ * screen_->cursor_column(), std::max(view_width_ - 1, 0)),
            std::min(cell_height_ * screen_->cursor_row(), std::max(view_height_ - 1, 0))};
    ClientToScreen(args_.main_window, &p);
    SetCursorPos(p.x, p.y);
    ShowIBeam();
    CheckModeItems();
}

// ---- mouse -----------------------------------------------------------------------------------

void TermView::MouseDown(bool line_mode, int x, int y) {
    if (mouse_captured_ || pending_buffers_ != 0) return;
    EndSelection(false);
    mouse_captured_ = true;
    SetCapture(args_.main_window);
    const POINT cell = CellUnder(x, y);
    // Both corners start on the cell clicked, but the selection does not exist until MouseMove
    // sees the pointer in another cell.
    selection_.anchor_column = selection_.end_column = int(cell.x);
    selection_.anchor_row = selection_.end_row = int(cell.y);
    // Tested before the mode is overwritten: a mode that is already on has shown the I-beam when
    // it was entered.
    if (selection_.mode == 0) ShowIBeam();
    // Line mode needs both the caller's request and block_mouse_ off; otherwise the drag selects a
    // block.
    selection_.mode = (!block_mouse_ && line_mode) ? kSelectLineMode : kSelectBlockMode;
    CheckModeItems();
}

// A line selection changes only between its old and new end rows; a block's columns change on
// every row.
void TermView::RepaintAfterMove(int old_end_row) {
    if (selection_.mode == kSelectBlockMode && selection_.anchor_column != selection_.end_column)
        RepaintBand(0, window_.visible_rows);
    else
        RepaintBand(selection_.end_row, old_end_row);
}

void TermView::MouseMove(int x, int y) {
    if (!mouse_captured_ || pending_buffers_ != 0) return;
    const POINT cell = CellUnder(x, y);
    if (cell.x == selection_.anchor_column && cell.y == selection_.anchor_row) return;
    const int old_end_row = selection_.end_row;
    selection_.end_column = int(cell.x);
    selection_.end_row = int(cell.y);
    selection_.exists = true;

    const ScreenModel& s = *screen_;
    // Above the window the end is pinned to row 0 and the view scrolls by one row if there is
    // anything above. The text then moves down a row, so the anchor goes from, say, row 5 to row 6
    // to stay on its text. It is changed before ScrollView, which repaints at once and would
    // otherwise draw from the old anchor.
    if (selection_.end_row < 0) {
        selection_.end_row = 0;
        StartAutoScroll();
        if (s.history_count() > 0 || window_.vertical_offset > 0) {
            ++selection_.anchor_row;
            ScrollView(kScrollLineUp, 0, true);
        }
    } else if (selection_.end_row >= window_.visible_rows) {
        selection_.end_row = window_.visible_rows - 1;
        StartAutoScroll();
        if (!LiveBottomShown(s, window_)) {
            --selection_.anchor_row;
            ScrollView(kScrollLineDown, 0, true);
        }
    }
    // Column 0 already counts as the edge, so scrolling left does not need the pointer outside the
    // window. On the right the end may equal visible_columns, while the end row stops at
    // visible_rows - 1; SelectKey keeps the same limits.
    if (selection_.end_column < 1) {
        selection_.end_column = 0;
        StartAutoScroll();
        if (window_.horizontal_offset > 0) {
            ++selection_.anchor_column;
            ScrollView(kScrollColumnLeft, 0, true);
        }
    } else if (selection_.end_column >= window_.visible_columns) {
        selection_.end_column = window_.visible_columns;
        StartAutoScroll();
        if (window_.horizontal_offset < window_.max_horizontal_offset) {
            --selection_.anchor_column;
            ScrollView(kScrollColumnRight, 0, true);
        }
    }
    RepaintAfterMove(old_end_row);
}

void TermView::MouseUp() {
    if (!mouse_captured_ && pending_buffers_ == 0) return;
    mouse_captured_ = false;
    ReleaseCapture();
    auto_scroll_timer_.stop();
    // A click without a drag selects nothing, so Copy stays greyed.
    UpdateSelectionMenu(selection_.exists);
}

// ---- keyboard --------------------------------------------------------------------------------

void TermView::SelectKey(int virtual_key) {
    // The keyboard works from the mouse pointer: its cell is read here as the current position,
    // the key moves that position, and the pointer is put on the new cell at the end, where the
    // next key finds it.
    if (selection_.mode == 0) return;
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(args_.main_window, &p);
    // The inner max keeps the upper bound from falling below 0 in an empty view, which std::clamp
    // does not allow.
    p.x = std::clamp(int(p.x), 0, std::max(view_width_ - 1, 0));
    p.y = std::clamp(int(p.y), 0, std::max(view_height_ - 1, 0));
    const POINT pointer = CellUnder(int(p.x), int(p.y));

    const bool extend = shift_down();
    if (extend) {
        // Shift extends the selection only if the pointer is still on its end cell. If it has been
        // moved since, the old selection is dropped and a new one is anchored at the pointer.
        if (selection_.exists &&
            (selection_.end_column != pointer.x || selection_.end_row != pointer.y))
            EndSelection(false);
        if (!selection_.exists) {
            selection_.anchor_column = int(pointer.x);
            selection_.anchor_row = int(pointer.y);
        }
        selection_.exists = true;
        UpdateSelectionMenu(true);
    } else if (selection_.exists) {
        EndSelection(false);
    }
    selection_.end_column = int(pointer.x);
    selection_.end_row = int(pointer.y);
    const int old_end_row = selection_.end_row;

    // Scrolls and keeps the anchor on its cell (when extending).
    auto scroll_rows = [&](int code, int target) {
        // The anchor follows the distance actually scrolled, not the one asked for, as a scroll
        // may stop short at an edge. If the bar goes from 40 to 31, an anchor on row 2 moves to
        // row 11; it may well end up outside the window.
        const int before = VerticalBarPosition(*screen_, window_);
        ScrollView(code, target, true);
        if (extend) selection_.anchor_row += before - VerticalBarPosition(*screen_, window_);
    };
    auto scroll_columns = [&](int code, int target) {
        const int before = window_.horizontal_offset;
        ScrollView(code, target, true);
        if (extend) selection_.anchor_column += before - window_.horizontal_offset;
    };
    const int bar = VerticalBarPosition(*screen_, window_);
    const int rows = window_.visible_rows;
    const int columns = window_.visible_columns;
    int& end_row = selection_.end_row;
    int& end_column = selection_.end_column;
    switch (virtual_key) {
    case VK_PRIOR:
        // A page is one row less than the window, so with 24 rows the bar moves by 23 and one row
        // stays in view as a link between the pages.
        scroll_rows(kScrollToVertical, bar - rows + 1);
        break;
    case VK_NEXT:
        scroll_rows(kScrollToVertical, bar + rows - 1);
        break;
    case VK_END:
        // Ctrl adds the move to the last row, and the column part below runs either way. Home is
        // built alike, towards the first row and column.
        if (ctrl_down()) {
            scroll_rows(kScrollToVertical, screen_->total_lines() - 1);
            end_row = rows - 1;
        }
        end_column = columns;
        if (window_.horizontal_offset < window_.max_horizontal_offset)
            scroll_columns(kScrollToHorizontal, window_.max_horizontal_offset);
        break;
    case VK_HOME:
        if (ctrl_down()) {
            end_row = 0;
            if (screen_->history_count() > 0 || window_.vertical_offset > 0)
                scroll_rows(kScrollToVertical, 0);
        }
        end_column = 0;
        if (window_.horizontal_offset > 0) scroll_columns(kScrollToHorizontal, 0);
        break;
    case VK_LEFT:
        // In this and the other arrow cases the end moves within the window while it can; at the
        // edge it stays put and the view scrolls beneath it, if there is more to show.
        if (end_column - 1 < 0) {
            end_column = 0;
            if (window_.horizontal_offset > 0) scroll_columns(kScrollColumnLeft, 0);
        } else {
            --end_column;
        }
        break;
    case VK_UP:
        if (end_row - 1 < 0) {
            if (screen_->history_count() > 0 || window_.vertical_offset > 0)
                scroll_rows(kScrollLineUp, 0);
            end_row = 0;
        } else {
            --end_row;
        }
        break;
    case VK_RIGHT:
        if (end_column + 1 > columns) {
            end_column = columns;
            if (window_.horizontal_offset < window_.max_horizontal_offset)
                scroll_columns(kScrollColumnRight, 0);
        } else {
            ++end_column;
        }
        break;
    case VK_DOWN:
        // With 24 rows, an end on row 23 stays there and the text scrolls up instead, unless the
        // live bottom is already shown.
        if (end_row + 1 >= rows) {
            if (!LiveBottomShown(*screen_, window_)) scroll_rows(kScrollLineDown, 0);
            end_row = rows - 1;
        } else {
            ++end_row;
        }
        break;
    default:
        break;
    }
    if (selection_.exists) RepaintAfterMove(old_end_row);

    // The left edge of the column and the middle of the row map back to the same cell in
    // CellUnder: with cells of 8 by 16, column 3 and row 2 give 24 and 40, and 24 / 8 = 3, 40 / 16
    // = 2.
    POINT to{end_column * cell_width_, end_row * cell_height_ + cell_height_ / 2};
    ClientToScreen(args_.main_window, &to);
    SetCursorPos(to.x, to.y);
}

// ---- clipboard -------------------------------------------------------------------------------

void TermView::CopySelection() {
    if (!selection_.exists) return;
    const BufferSpan span = SpanOfSelection(corners_of(selection_), window_);
    LeadByteTest lead = nullptr;
    if (double_byte_display()) lead = [](std::uint8_t b) { return IsDBCSLeadByte(b) != FALSE; };
    const std::string text =
        to_ansi_code_page(SelectionText(*screen_, span, lead), profile().font_charset);

    // The clipboard needs movable memory. GHND also fills it with zeros, so the extra byte ends
    // the text without being written.
    HGLOBAL memory = GlobalAlloc(GHND, text.size() + 1);
    char* bytes = memory != nullptr ? static_cast<char*>(GlobalLock(memory)) : nullptr;
    if (bytes == nullptr) {
        if (memory != nullptr) GlobalFree(memory);
        char message[128] = "Out of memory for Clipboard";
        if (args_.resources != nullptr)
            LoadStringA(args_.resources, kOutOfMemoryForClipboard, message, sizeof message);
        MessageBoxA(args_.main_window, message, args_.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::copy(text.begin(), text.end(), bytes);
    GlobalUnlock(memory);
    // The block belongs to this method until SetClipboardData succeeds; after that the system owns
    // it and it must not be freed. Hence each failing path frees it and the successful one does
    // not.
    if (!OpenClipboard(args_.main_window)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    if (SetClipboardData(CF_TEXT, memory) == nullptr) GlobalFree(memory);
    // Called while the clipboard is still open and after it was emptied, so that what it adds is
    // not wiped.
    hooks_->add_clipboard_link();
    CloseClipboard();
}

void TermView::PasteClipboard() {
    // Asked again after each piece sent, since a message dispatched in between may end the
    // session.
    auto connected = [this] { return session_link_ != nullptr && SessionConnected(); };
    if (!connected()) return;
    if (selection_.exists || selection_.mode != 0) EndSelection(true);
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(args_.main_window)) return;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* text = data != nullptr ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (text == nullptr) {
        CloseClipboard();
        return;
    }
    // The clipboard's handle must not be used once the clipboard is closed, and sending can take
    // long, so the text is copied and the clipboard given back first. The copy ends at the first
    // zero byte.
    const std::string copy(text);
    GlobalUnlock(data);
    CloseClipboard();
    HCURSOR previous = SetCursor(wait_pointer_);

    const bool double_byte = double_byte_display();
    auto translate = [&](unsigned char byte) -> int {
        // Bytes of a double-byte text go through unchanged, because mapping them one at a time
        // would break up the pairs.
        if (double_byte) return byte;
        // Without the key tables wired in, a byte stands for itself.
        const std::uint8_t c = hooks_ == &null_hooks_ ? byte : hooks_->key_char(byte);
        // The test is on the translated byte, so it also catches another character that the key
        // tables turn into 0x7F. It yields -1 instead of a byte, with a beep if the bell mode is
        // on.
        if (!is_ansi_ && c == 0x7F) {
            if (screen_->mode_bit(ModeWord::third, mode3::kBell)) MessageBeep(0);
            return -1;
        }
        return c;
    };
    auto send = [&](std::string_view piece) {
        SendToHost(int(piece.size()), piece.data());
        MSG message;
        // At most one waiting message is handled per piece, which keeps the window alive during a
        // long paste without holding up the sending.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return connected();
    };
    PasteInPieces(copy, translate, send);
    SetCursor(previous);
}

} // namespace trmvue32
