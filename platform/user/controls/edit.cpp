// The "Edit" class: single- and multi-line text fields with selection, caret, keyboard and
// mouse editing, one level of undo, the clipboard, limits, case and digit filters, password
// display, read-only fields, line queries and scrolling, and the EN_* notifications.
#include "control.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvt::user::controls {
namespace {

// Holds a field's text as one byte string with "\r\n" between hard lines, and derives the visible
// lines, scroll positions and caret place from it. edit_proc goes through control_proc to the
// window's Edit object, whose on_message dispatches to the other methods. Typing, deleting,
// pasting and EM_REPLACESEL meet in replace_selection, which filters, applies the limit, keeps the
// undo snapshot and ends in changed(). After the text, font or formatting width changes,
// relayout() must run before code that reads lines_. Notifications run the parent's code at once,
// so a second one is sent after an IsWindow test.
constexpr UINT clipboard_text = CF_TEXT;
constexpr size_t default_limit = 30000;
constexpr size_t no_limit_single = 0x7FFFFFFE;
constexpr size_t no_limit_multi = 0xFFFFFFFF;

// Gives no value when the clipboard can't be opened or holds no text. That differs from an empty
// string, which paste() would still use to replace the selection.
std::optional<std::string> read_clipboard_text(HWND owner) {
    if (!OpenClipboard(owner)) return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(clipboard_text)) {
        auto* p = static_cast<const char*>(GlobalLock(data));
        if (p) {
            SIZE_T size = GlobalSize(data);
            // The scan for the null stops at the block's size, so data without a terminator can't
            // lead the read past its end. The handle stays the clipboard's property and is
            // unlocked but not freed.
            text = std::string(p, strnlen(p, size));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// EmptyClipboard makes the owner window the clipboard's owner and must come before
// SetClipboardData. The block is movable memory, as the clipboard requires, with one byte more
// than the text for the null.
void write_clipboard_text(HWND owner, std::string_view text) {
    if (!OpenClipboard(owner)) return;
    EmptyClipboard();
    if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
        if (auto* p = static_cast<char*>(GlobalLock(mem))) {
            std::memcpy(p, text.data(), text.size());
            p[text.size()] = 0;
            GlobalUnlock(mem);
            // On success the system owns the block and it must not be freed here; on failure it is
            // still ours.
            if (!SetClipboardData(clipboard_text, mem)) GlobalFree(mem);
        } else {
            GlobalFree(mem);
        }
    }
    CloseClipboard();
}

// Bytes from 0x80 up count as word characters, so accented letters and multi-byte text don't split
// a word. The cast matters because isalnum is undefined for negative char values.
bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The state of one field. Positions are byte offsets from 0 to text_.size(); the anchor stays put
// while the caret moves, so either may be the smaller, and sel_start() and sel_end() give them in
// order. Whether the field is multi-line is fixed at creation, while style() reads the window's
// current bits, so a later change to read-only or alignment takes effect at the next use.
class Edit {
  public:
    Edit(HWND hwnd, const CREATESTRUCTA& cs) : hwnd_(hwnd) {
        multiline_ = cs.style & ES_MULTILINE;
        vertical_bar_ = multiline_ && (cs.style & WS_VSCROLL);
        horizontal_bar_ = multiline_ && (cs.style & WS_HSCROLL);
        if (!multiline_ && (cs.style & ES_PASSWORD)) password_char_ = '*';
    }
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    // Offsets point into text_. For "ab\r\ncd" the lines are {0, 2} and {4, 2}: a hard break
    // leaves a gap of two, while soft-wrapped lines follow each other without one.
    struct Line {
        size_t start = 0;
        size_t length = 0; // without the line break
    };
    // The whole text is stored, not a difference, so restoring is a plain assignment at the cost
    // of one copy per undo step.
    struct Snapshot {
        std::string text;
        size_t anchor = 0;
        size_t caret = 0;
    };

    DWORD style() const { return style_of(hwnd_); }
    bool read_only() const { return style() & ES_READONLY; }
    size_t sel_start() const { return std::min(anchor_, caret_); }
    size_t sel_end() const { return std::max(anchor_, caret_); }
    // Wrapping gives way to either way of moving sideways: ES_AUTOHSCROLL or a horizontal bar set
    // at creation.
    bool wraps() const { return multiline_ && !(style() & ES_AUTOHSCROLL) && !horizontal_bar_; }
    int line_height() const { return metrics_.height; }
    RECT format_rect() const;
    // Counts whole lines and never returns less than 1, so paging moves even in a field lower than
    // one line. A height of 50 with lines of 16 gives 3.
    int visible_lines() const {
        RECT r = format_rect();
        return std::max(1, int(r.bottom - r.top) / line_height());
    }

    std::string filtered(std::string_view in) const;
    // How one hard line lies: the lengths of its soft lines before the last, and with a
    // horizontal bar its width in pixels.
    struct LaidLine {
        std::vector<size_t> breaks;
        int width = 0;
    };
    // The conditions under which measured lines stay valid; a change in any of them empties the
    // cache. relayout() stores a width of 0 when not wrapping, so resizing such a field keeps the
    // cache.
    struct LayoutKey {
        HFONT font = nullptr;
        int width = -1;
        bool wrapping = false;
        bool widest = false;
        bool operator==(const LayoutKey&) const = default;
    };
    // The transparent hash lets the map be searched with a string_view into text_, so a lookup
    // doesn't copy the line.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    using LaidLines = std::unordered_map<std::string, LaidLine, TextHash, std::equal_to<>>;
    void relayout();
    LaidLine lay_out(HDC dc, std::string_view hard, int width, bool widest) const;
    size_t line_of(size_t index) const;
    std::string display(size_t from, size_t count) const;
    int x_of(size_t index) const; // in client coordinates
    size_t index_at(POINT p) const;
    void update_caret();
    void scroll_to_caret();
    void update_scroll_bars();
    void redraw() { InvalidateRect(hwnd_, nullptr, TRUE); }

    void set_selection(size_t anchor, size_t caret);
    void move_caret(size_t to, bool extend);
    bool replace_selection(std::string_view text, bool undoable, bool by_user);
    void changed();
    void set_text(std::string_view text);
    void take_undo_snapshot() { undo_ = Snapshot{text_, anchor_, caret_}; }
    bool undo();
    void copy();
    void cut();
    void paste();
    void clear();

    void on_char(char c);
    void on_key(WPARAM vk);
    size_t word_left(size_t from) const;
    size_t word_right(size_t from) const;
    void scroll_lines(int lines);
    int text_area_width() const;
    // The pixel columns the horizontal bar spans: the longest line with the caret's column after
    // it, and any view EM_LINESCROLL took beyond that.
    int scrolled_width() const {
        // With a longest line of 100 and an area 200 wide, a view scrolled to 50 makes this
        // max(101, 250) = 250, so the greatest scroll position, 250 - 200, is still 50 and the
        // view isn't pulled back.
        return std::max(longest_line_ + 1, x_scroll_ + text_area_width());
    }
    void scroll_sideways_to(int x);
    void on_hscroll(WORD code, WORD thumb);
    // The line and page steps the scroll bar and EM_SCROLL share; false for any other code.
    bool scroll_step(WPARAM code);
    void paint();

    LRESULT get_line(WPARAM line, LPARAM buffer) const;
    LRESULT line_length(WPARAM index) const;
    LRESULT dialog_code(const MSG* msg) const;

    HWND hwnd_;
    bool multiline_ = false;
    // Made with a vertical scroll bar: an empty range hides it (taking WS_VSCROLL from the
    // style), so the style alone cannot tell whether to show it again once lines overflow.
    bool vertical_bar_ = false;
    bool horizontal_bar_ = false; // the same for WS_HSCROLL
    std::string text_;
    size_t anchor_ = 0;
    size_t caret_ = 0;
    // Never empty: it starts with one empty line and relayout() adds at least one, so lines_[0]
    // and lines_.size() - 1 can be used without a test. Starts are in ascending order, which
    // line_of() relies on.
    std::vector<Line> lines_{Line{}};
    size_t limit_ = default_limit;
    bool modified_ = false;
    // Holds the text to return to; empty means nothing to undo. undo() swaps it with the present
    // state.
    std::optional<Snapshot> undo_;
    std::optional<size_t> typing_at_; // where the typing that the undo snapshot covers ends
    // Zero means the text is shown as it is. Multi-line fields keep it at zero, as both the
    // constructor and EM_SETPASSWORDCHAR set it for single-line fields alone.
    char password_char_ = 0;
    HFONT font_ = nullptr;
    FontMetrics metrics_ = font_metrics(nullptr);
    int left_margin_ = 1;
    int right_margin_ = 1;
    // A rectangle set by the program replaces the computed one entirely, margins and vertical
    // centring included.
    std::optional<RECT> set_rect_;
    size_t top_line_ = 0;   // multi-line: first visible line
    size_t first_char_ = 0; // single-line: first visible character
    int x_scroll_ = 0;      // multi-line without wrapping: pixels scrolled left
    int longest_line_ = 0;  // with a horizontal bar: the widest line's pixels
    LayoutKey laid_key_;
    LaidLines laid_; // the last layout's hard lines, by text
    bool focused_ = false;
    bool tracking_ = false;
};

// A single-line field gets a strip one line high, centred when there is room: a client height of
// 20 with lines of 16 moves the top down by 2. Margins wider than the client give an empty width,
// not a negative one.
RECT Edit::format_rect() const {
    if (set_rect_) return *set_rect_;
    RECT c;
    GetClientRect(hwnd_, &c);
    c.left += left_margin_;
    c.right = std::max(c.left, c.right - right_margin_);
    if (!multiline_) {
        int h = c.bottom - c.top;
        if (h > line_height()) c.top += (h - line_height()) / 2;
        c.bottom = c.top + line_height();
    }
    return c;
}

// Applied to text from every source: creation, WM_SETTEXT, typing, pasting and EM_REPLACESEL. A
// single-line field keeps what comes before the first line break, so "ab\r\ncd" becomes "ab". Case
// is changed in place and leaves the length alone; ES_UPPERCASE wins if both styles are set.
std::string Edit::filtered(std::string_view in) const {
    std::string out(in);
    if (!multiline_) {
        size_t cut = out.find_first_of("\r\n");
        if (cut != std::string::npos) out.resize(cut);
    }
    if (style() & ES_UPPERCASE)
        CharUpperBuffA(out.data(), DWORD(out.size()));
    else if (style() & ES_LOWERCASE)
        CharLowerBuffA(out.data(), DWORD(out.size()));
    return out;
}

// Rebuilds lines_ from text_ by walking the hard lines. Each line's breaks come from this pass's
// map, else from the last pass's, else from measuring. The scroll position and caret are left
// alone, so callers follow with scroll_to_caret() or update_scroll_bars() as needed.
void Edit::relayout() {
    lines_.clear();
    if (!multiline_) {
        lines_.push_back({0, text_.size()});
        return;
    }
    RECT r = format_rect();
    const int width = r.right - r.left;
    const bool wrapping = wraps();
    const bool widest = horizontal_bar_ && !wrapping;
    // Hard lines are measured once for as long as the font, the width and the kind of layout
    // hold: a log that grows a line at a time costs what the new line costs.
    const LayoutKey key{font_, wrapping ? width : 0, wrapping, widest};
    if (key != laid_key_) laid_.clear();
    laid_key_ = key;
    LaidLines kept;
    // Opened at the first line that needs measuring, so a pass served wholly from the cache takes
    // no DC.
    std::optional<MeasureScope> measure;
    longest_line_ = 0;
    size_t start = 0;
    while (true) {
        size_t end = text_.find("\r\n", start);
        size_t hard_end = end == std::string::npos ? text_.size() : end;
        const std::string_view hard(text_.data() + start, hard_end - start);
        const LaidLine* laid = nullptr;
        if (auto found = kept.find(hard); found != kept.end()) {
            laid = &found->second;
        } else if (auto earlier = laid_.find(hard); earlier != laid_.end()) {
            // The old entry is emptied by the move, but a repeat of the same line later in the
            // text is found in kept first, so the emptied entry isn't read again.
            laid = &kept.emplace(hard, std::move(earlier->second)).first->second;
        } else {
            if (!measure) measure.emplace(hwnd_, font_);
            // Nothing to measure with: the line stays whole and is not remembered.
            if (measure->dc())
                laid =
                    &kept.emplace(hard, lay_out(measure->dc(), hard, wrapping ? width : 0, widest))
                         .first->second;
        }
        size_t line_start = start;
        if (laid) {
            for (size_t take : laid->breaks) {
                lines_.push_back({line_start, take});
                line_start += take;
            }
            longest_line_ = std::max(longest_line_, laid->width);
        }
        // The last soft line, or the whole hard line when it has no breaks. It is added even at
        // length 0, so empty text and a trailing "\r\n" each still give the caret a line to stand
        // on.
        lines_.push_back({line_start, hard_end - line_start});
        if (end == std::string::npos) break;
        start = end + 2;
    }
    // Lines no longer in the text are dropped here, which keeps the cache no larger than the set
    // of distinct hard lines.
    laid_ = std::move(kept);
}

Edit::LaidLine Edit::lay_out(HDC dc, std::string_view hard, int width, bool widest) const {
    LaidLine laid;
    // Soft breaks inside the hard line, at the last space that fits.
    std::string_view rest = hard;
    while (width > 0 && !rest.empty()) {
        if (text_width(dc, rest) <= width) break;
        // Starting at 1 guarantees progress: a column narrower than one character still takes a
        // character per line.
        size_t fit = 1;
        while (fit < rest.size() && text_width(dc, rest.substr(0, fit + 1)) <= width) ++fit;
        // The search covers one character past those that fit, so a space just after the last
        // fitting word counts. For "hello world" with room for 5 characters, fit is 5, the space
        // is found at 5 and 6 characters are taken, so the next line starts at "world". Without a
        // usable space the word itself is cut at fit.
        size_t space = rest.substr(0, fit + 1).find_last_of(' ');
        size_t take = (space != std::string_view::npos && space > 0) ? space + 1 : fit;
        laid.breaks.push_back(take);
        rest.remove_prefix(take);
    }
    if (widest) {
        // The width is taken from the text as it will be drawn, with tabs as single spaces, so
        // that the bar's range agrees with x_of().
        std::string shown =
            password_char_ ? std::string(hard.size(), password_char_) : std::string(hard);
        std::replace(shown.begin(), shown.end(), '\t', ' ');
        laid.width = text_width(dc, shown);
    }
    return laid;
}

// Searches from the end for the last line starting at or before the index. An index where two soft
// lines meet therefore belongs to the later one, and an index at a line break to the line before
// the break.
size_t Edit::line_of(size_t index) const {
    for (size_t i = lines_.size(); i-- > 0;)
        if (lines_[i].start <= index) return i;
    return 0;
}

// Yields exactly one byte per byte of text, so that offsets into text_ and widths measured on the
// result correspond. A tab is therefore shown as one space.
std::string Edit::display(size_t from, size_t count) const {
    if (password_char_) return std::string(count, password_char_);
    std::string s = text_.substr(from, count);
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
}

// Adds the width of the text before the index to the line's left edge, after any shift for
// centring or right alignment, and takes off the horizontal scroll. A line of 60 centred in 100 is
// shifted by 20. In a single-line field, an index scrolled off to the left gives the left edge.
int Edit::x_of(size_t index) const {
    MeasureScope m(hwnd_, font_);
    RECT r = format_rect();
    const Line& line = lines_[line_of(index)];
    size_t from = multiline_ ? line.start : first_char_;
    if (index < from) return r.left;
    int line_width = text_width(m.dc(), display(line.start, line.length));
    int shift = 0;
    if (style() & ES_CENTER)
        shift = std::max(0, int(r.right - r.left - line_width) / 2);
    else if (style() & ES_RIGHT)
        shift = std::max(0, int(r.right - r.left - line_width));
    return r.left + shift - (multiline_ ? x_scroll_ : 0) +
           text_width(m.dc(), display(from, index - from));
}

// Picks the line by height, then the character boundary nearest to p.x. With boundaries at 10 and
// 18, a click at 15 takes the second, and on a tie the earlier stays. Points above the area use
// the top visible line and points below the text use the last line, so dragging outside still
// selects.
size_t Edit::index_at(POINT p) const {
    RECT r = format_rect();
    size_t line =
        multiline_ ? top_line_ + size_t(std::max(0, int(p.y - r.top) / line_height())) : 0;
    line = std::min(line, lines_.size() - 1);
    const Line& l = lines_[line];
    size_t from = multiline_ ? l.start : first_char_;
    size_t best = from;
    int best_distance = std::abs(x_of(from) - p.x);
    for (size_t i = from + 1; i <= l.start + l.length; ++i) {
        int d = std::abs(x_of(i) - p.x);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// The caret belongs to the focused window of the thread, so nothing is moved while this field
// lacks focus.
void Edit::update_caret() {
    if (!focused_) return;
    RECT r = format_rect();
    size_t line = line_of(caret_);
    int y = r.top + (int(line) - int(top_line_)) * line_height();
    SetCaretPos(x_of(caret_), y);
}

void Edit::scroll_to_caret() {
    RECT r = format_rect();
    int width = r.right - r.left;
    if (multiline_) {
        size_t line = line_of(caret_);
        size_t page = size_t(visible_lines());
        size_t old_top = top_line_;
        int old_x = x_scroll_;
        if (line < top_line_) top_line_ = line;
        if (line >= top_line_ + page) top_line_ = line - page + 1;
        if (!wraps()) {
            // x_of() has already taken the scroll off; adding it back gives a column independent
            // of the view.
            int x = x_of(caret_) + x_scroll_ - r.left;
            if (x < x_scroll_) x_scroll_ = std::max(0, x - width / 3);
            // Moving by a further third of the width spares a scroll at each keystroke. With a
            // width of 300 and the caret at 500, the view moves to 300 and the caret stands 200
            // into it.
            if (x > x_scroll_ + width - 1) x_scroll_ = x - width + width / 3;
            // With a bar, the view stays within the range the bar shows.
            if (horizontal_bar_ && x_scroll_ != old_x)
                x_scroll_ = std::min(x_scroll_, std::max(0, longest_line_ + 1 - width));
        }
        if (old_top != top_line_ || old_x != x_scroll_) update_scroll_bars();
    } else if (style() & ES_AUTOHSCROLL) {
        if (caret_ < first_char_) first_char_ = caret_;
        MeasureScope m(hwnd_, font_);
        // Characters leave on the left until the text up to the caret fits, with one pixel kept
        // for the caret itself.
        while (first_char_ < caret_ &&
               text_width(m.dc(), display(first_char_, caret_ - first_char_)) > width - 1)
            ++first_char_;
    }
    update_caret();
}

void Edit::update_scroll_bars() {
    if (vertical_bar_) {
        // The range ends at the last line's index, because scroll_lines() lets the last line come
        // to the top.
        int max = std::max(0, int(lines_.size()) - 1);
        SetScrollRange(hwnd_, SB_VERT, 0, max, FALSE);
        SetScrollPos(hwnd_, SB_VERT, int(top_line_), TRUE);
    }
    // After the vertical bar: showing or hiding it changes the width that is the page.
    if (horizontal_bar_ && !wraps()) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMax = std::max(0, scrolled_width() - 1);
        info.nPage = UINT(text_area_width());
        info.nPos = x_scroll_;
        SetScrollInfo(hwnd_, SB_HORZ, &info, TRUE);
    }
}

// Offsets past the end are cut to the text's length. An unchanged selection returns early and so
// keeps the typing run; a real move ends it, and the next character typed takes a new undo
// snapshot.
void Edit::set_selection(size_t anchor, size_t caret) {
    anchor = std::min(anchor, text_.size());
    caret = std::min(caret, text_.size());
    if (anchor == anchor_ && caret == caret_) return;
    anchor_ = anchor;
    caret_ = caret;
    typing_at_.reset();
    redraw();
    scroll_to_caret();
}

void Edit::move_caret(size_t to, bool extend) {
    set_selection(extend ? anchor_ : to, to);
}

// Layout comes first, since scrolling looks the caret up in lines_. The bars are updated again
// because scroll_to_caret() does so just when the view moved, while the line count may have
// changed without that. The parent may destroy the window during EN_UPDATE, hence the test before
// EN_CHANGE.
void Edit::changed() {
    relayout();
    scroll_to_caret();
    update_scroll_bars();
    redraw();
    HWND self = hwnd_;
    notify_parent(self, EN_UPDATE);
    if (IsWindow(self)) notify_parent(self, EN_CHANGE);
}

// Returns false if there was nothing to insert or delete; a caller with an empty string uses it to
// delete the selection. `undoable` false discards the existing undo, since its snapshot would no
// longer match the step before. `by_user` marks typing, whose single characters can share one
// snapshot.
bool Edit::replace_selection(std::string_view in, bool undoable, bool by_user) {
    std::string text = filtered(in);
    size_t start = sel_start(), end = sel_end();
    size_t kept = text_.size() - (end - start);
    // The selected text makes room for the new: with a limit of 10, 8 characters and 3 of them
    // selected, 5 are kept and 5 may come in. Text already at or over the limit leaves no room,
    // and the comparison prevents the unsigned difference from wrapping.
    size_t room = limit_ > kept ? limit_ - kept : 0;
    bool truncated = text.size() > room;
    if (truncated) text.resize(room);
    if (text.empty() && start == end) {
        if (truncated) notify_parent(hwnd_, EN_MAXTEXT);
        return false;
    }
    // A character continues the run if it lands where the last one ended with nothing selected.
    // Typing "abc" thus takes one snapshot, at "a", and one undo removes all three. Enter inserts
    // two characters, so it takes its own snapshot and ends the run.
    bool continues_typing =
        by_user && typing_at_ && *typing_at_ == start && start == end && text.size() == 1 && undo_;
    if (undoable && !continues_typing) take_undo_snapshot();
    if (!undoable) undo_.reset();
    text_.replace(start, end - start, text);
    anchor_ = caret_ = start + text.size();
    typing_at_ = (by_user && text.size() == 1) ? std::optional<size_t>(caret_) : std::nullopt;
    modified_ = true;
    HWND self = hwnd_;
    if (truncated) notify_parent(self, EN_MAXTEXT);
    if (IsWindow(self)) changed();
    return true;
}

// Resets the state that depends on the old text but neither lays out nor repaints; the caller must
// run relayout() before lines_ is used. The limit isn't applied here.
void Edit::set_text(std::string_view text) {
    text_ = filtered(text);
    anchor_ = caret_ = 0;
    top_line_ = first_char_ = 0;
    x_scroll_ = 0;
    undo_.reset();
    typing_at_.reset();
    modified_ = false;
}

bool Edit::undo() {
    if (!undo_) return false;
    Snapshot now{text_, anchor_, caret_};
    text_ = undo_->text;
    anchor_ = std::min(undo_->anchor, text_.size());
    caret_ = std::min(undo_->caret, text_.size());
    undo_ = std::move(now); // a second undo redoes, as Win32's single level does
    typing_at_.reset();
    modified_ = true;
    changed();
    return true;
}

// Password fields copy nothing, which keeps the hidden text off the clipboard.
void Edit::copy() {
    if (password_char_ || sel_start() == sel_end()) return;
    write_clipboard_text(hwnd_,
                         std::string_view(text_).substr(sel_start(), sel_end() - sel_start()));
}

void Edit::clear() {
    if (read_only() || sel_start() == sel_end()) return;
    replace_selection("", true, false);
}

// A password field is refused here as well: copy() would do nothing, and clear() would then delete
// text that had not been copied.
void Edit::cut() {
    if (password_char_ || read_only()) return;
    copy();
    clear();
}

void Edit::paste() {
    if (read_only()) return;
    if (auto text = read_clipboard_text(hwnd_)) replace_selection(*text, true, false);
}

// Skips the gap to the left, then the word, and stops at the word's start: from the end of "one
// two  " it gives 4.
size_t Edit::word_left(size_t from) const {
    while (from > 0 && !is_word_char(text_[from - 1])) --from;
    while (from > 0 && is_word_char(text_[from - 1])) --from;
    return from;
}

// Skips the rest of the word, then the gap, and stops at the next word's start: from 0 in "one
// two" it gives 4.
size_t Edit::word_right(size_t from) const {
    while (from < text_.size() && is_word_char(text_[from])) ++from;
    while (from < text_.size() && !is_word_char(text_[from])) ++from;
    return from;
}

void Edit::on_char(char c) {
    auto uc = static_cast<unsigned char>(c);
    switch (uc) {
    // Ctrl with a letter arrives in WM_CHAR as a control code: 0x03, 0x16, 0x18 and 0x1A are
    // Ctrl+C, V, X and Z, and 0x08 is Backspace.
    case 0x03:
        copy();
        return;
    case 0x16:
        paste();
        return;
    case 0x18:
        cut();
        return;
    case 0x1A:
        undo();
        return;
    case 0x08:
        if (read_only()) return beep();
        if (sel_start() == sel_end()) {
            if (caret_ == 0) return;
            size_t back =
                caret_ >= 2 && multiline_ && text_.compare(caret_ - 2, 2, "\r\n") == 0 ? 2 : 1;
            // Selects the character before the caret so that replace_selection() can remove it. A
            // "\r\n" goes as a pair, so no half break stays behind. The snapshot taken there
            // includes this selection, so an undo brings the character back selected.
            anchor_ = caret_ - back;
        }
        replace_selection("", true, false);
        return;
    case '\r':
    case '\n':
        if (!multiline_ || read_only()) return beep();
        replace_selection("\r\n", true, true);
        return;
    case '\t':
        if (!multiline_ || read_only()) return;
        replace_selection("\t", true, true);
        return;
    default:
        break;
    }
    // Remaining control codes, such as Escape, are dropped without a beep.
    if (uc < 0x20) return;
    if (read_only()) return beep();
    if ((style() & ES_NUMBER) && !std::isdigit(uc)) return beep();
    char s[2] = {c, 0};
    replace_selection(s, true, true);
}

void Edit::on_key(WPARAM vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    size_t line = line_of(caret_);
    // Keeps the column as a count of characters, not pixels, and shortens it to the target line:
    // from column 12 to a line of 5 characters, the caret lands at 5. Targets beyond the text go
    // to the first or last line.
    auto column_move = [&](int lines) {
        long target = long(line) + lines;
        target = std::clamp<long>(target, 0, long(lines_.size()) - 1);
        size_t column = caret_ - lines_[line].start;
        const Line& t = lines_[size_t(target)];
        move_caret(t.start + std::min(column, t.length), shift);
    };
    switch (vk) {
    case VK_LEFT:
        // Without Shift, an arrow key collapses a selection to its edge on that side and moves no
        // further.
        if (!shift && sel_start() != sel_end())
            move_caret(sel_start(), false);
        else if (ctrl)
            move_caret(word_left(caret_), shift);
        else if (caret_ > 0)
            move_caret(caret_ - (caret_ >= 2 && text_.compare(caret_ - 2, 2, "\r\n") == 0 ? 2 : 1),
                       shift);
        else
            move_caret(caret_, shift);
        break;
    case VK_RIGHT:
        if (!shift && sel_start() != sel_end())
            move_caret(sel_end(), false);
        else if (ctrl)
            move_caret(word_right(caret_), shift);
        else if (caret_ < text_.size())
            move_caret(caret_ + (text_.compare(caret_, 2, "\r\n") == 0 ? 2 : 1), shift);
        break;
    case VK_UP:
        if (multiline_)
            column_move(-1);
        else
            on_key(VK_LEFT);
        break;
    case VK_DOWN:
        if (multiline_)
            column_move(1);
        else
            on_key(VK_RIGHT);
        break;
    case VK_PRIOR:
        if (multiline_) column_move(-visible_lines());
        break;
    case VK_NEXT:
        if (multiline_) column_move(visible_lines());
        break;
    case VK_HOME:
        // Ctrl goes to the start of the text, Home alone to the start of the line; in a
        // single-line field both are 0.
        move_caret(ctrl || !multiline_ ? 0 : lines_[line].start, shift);
        break;
    case VK_END:
        move_caret(ctrl || !multiline_ ? text_.size() : lines_[line].start + lines_[line].length,
                   shift);
        break;
    case VK_DELETE:
        if (read_only()) return;
        if (shift) {
            cut();
        } else {
            if (sel_start() == sel_end()) {
                if (caret_ >= text_.size()) return;
                // Extends the empty selection over the next character, or the whole "\r\n", for
                // replace_selection() to delete.
                caret_ += text_.compare(caret_, 2, "\r\n") == 0 && multiline_ ? 2 : 1;
            }
            replace_selection("", true, false);
        }
        break;
    case VK_INSERT:
        if (ctrl)
            copy();
        else if (shift)
            paste();
        break;
    default:
        break;
    }
}

bool Edit::scroll_step(WPARAM code) {
    int page = visible_lines();
    switch (code) {
    case SB_LINEUP:
        scroll_lines(-1);
        return true;
    case SB_LINEDOWN:
        scroll_lines(1);
        return true;
    case SB_PAGEUP:
        scroll_lines(-page);
        return true;
    case SB_PAGEDOWN:
        scroll_lines(page);
        return true;
    default:
        return false;
    }
}

// The last line may become the top one: with 20 lines the top stays within 0 to 19. Large values
// are therefore harmless, and SB_BOTTOM simply passes the line count.
void Edit::scroll_lines(int lines) {
    if (!multiline_) return;
    long top = std::clamp<long>(long(top_line_) + lines, 0, long(lines_.size()) - 1);
    if (size_t(top) == top_line_) return;
    top_line_ = size_t(top);
    update_scroll_bars();
    update_caret();
    redraw();
}

int Edit::text_area_width() const {
    RECT r = format_rect();
    return std::max(0, int(r.right - r.left));
}

// Keeps the view inside the bar's span. SB_RIGHT passes the full width and relies on the clamp to
// reach the last position.
void Edit::scroll_sideways_to(int x) {
    x = std::clamp(x, 0, std::max(0, scrolled_width() - text_area_width()));
    if (x == x_scroll_) return;
    x_scroll_ = x;
    update_scroll_bars();
    update_caret();
    redraw();
}

void Edit::on_hscroll(WORD code, WORD thumb) {
    if (!multiline_ || wraps()) return;
    int column = metrics_.average_width;
    int page = text_area_width();
    switch (code) {
    case SB_LINELEFT:
        scroll_sideways_to(x_scroll_ - column);
        break;
    case SB_LINERIGHT:
        scroll_sideways_to(x_scroll_ + column);
        break;
    case SB_PAGELEFT:
        scroll_sideways_to(x_scroll_ - page);
        break;
    case SB_PAGERIGHT:
        scroll_sideways_to(x_scroll_ + page);
        break;
    case SB_LEFT:
        scroll_sideways_to(0);
        break;
    case SB_RIGHT:
        scroll_sideways_to(scrolled_width());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        scroll_sideways_to(thumb);
        break;
    default:
        break;
    }
}

// The buffer's first WORD gives its capacity on entry and is then overwritten by the text. It is
// read with memcpy because a char buffer need not be aligned. No null is added; the count returned
// tells the caller where the text ends.
LRESULT Edit::get_line(WPARAM line, LPARAM buffer) const {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!out) return 0;
    WORD size;
    std::memcpy(&size, out, sizeof size);
    if (multiline_ && line >= lines_.size()) return 0;
    const Line& l = multiline_ ? lines_[line] : lines_[0];
    size_t n = std::min<size_t>(size, l.length);
    std::memcpy(out, text_.data() + l.start, n);
    return LRESULT(n);
}

// The argument is a character offset, not a line number. For -1, a selection from 15 to 18 on a
// line starting at 10 with length 20 gives (15 - 10) + (30 - 18) = 17.
LRESULT Edit::line_length(WPARAM index) const {
    if (!multiline_) return LRESULT(text_.size());
    if (LONG(index) == -1) {
        // The characters outside the selection on the lines it touches.
        const Line& first = lines_[line_of(sel_start())];
        const Line& last = lines_[line_of(sel_end())];
        return LRESULT((sel_start() - first.start) + (last.start + last.length - sel_end()));
    }
    return LRESULT(lines_[line_of(std::min<size_t>(index, text_.size()))].length);
}

// Enter is claimed for a multi-line field with ES_WANTRETURN; otherwise the dialog manager uses it
// for the default button. DLGC_HASSETSEL tells the dialog that the field understands EM_SETSEL.
LRESULT Edit::dialog_code(const MSG* msg) const {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (msg && multiline_ && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR)) {
        if (msg->wParam == VK_RETURN && (style() & ES_WANTRETURN)) code |= DLGC_WANTMESSAGE;
    }
    return code;
}

LRESULT Edit::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) text_ = filtered(cs->lpszName);
        // Multi-line fields show their text plainly, so the style bit is removed to agree with
        // password_char_.
        if (multiline_ && (style() & ES_PASSWORD)) set_style(hwnd_, style() & ~DWORD(ES_PASSWORD));
        relayout();
        update_scroll_bars();
        return 0;
    }
    case WM_SIZE:
        relayout();
        scroll_to_caret();
        update_scroll_bars();
        redraw();
        return 0;
    case WM_GETDLGCODE:
        return dialog_code(reinterpret_cast<const MSG*>(lparam));
    case WM_SETTEXT:
        set_text(string_arg(lparam));
        relayout();
        update_scroll_bars();
        update_caret();
        redraw();
        {
            // The handle is copied to a local and tested between the two notifications, as the
            // parent may destroy the field in the first.
            HWND self = hwnd_;
            notify_parent(self, EN_UPDATE);
            if (IsWindow(self)) notify_parent(self, EN_CHANGE);
        }
        return TRUE;
    case WM_GETTEXT:
        return copy_text(text_, reinterpret_cast<char*>(lparam), wparam);
    case WM_GETTEXTLENGTH:
        return LRESULT(text_.size());
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wparam);
        metrics_ = font_metrics(font_);
        laid_.clear(); // a font made anew may come back under the old one's handle
        if (focused_) {
            // The caret's height follows the font, so a focused field makes a new one. A new caret
            // starts hidden; scroll_to_caret() below puts it in place.
            CreateCaret(hwnd_, nullptr, 1, line_height());
            ShowCaret(hwnd_);
        }
        relayout();
        scroll_to_caret();
        update_scroll_bars();
        if (LOWORD(lparam)) redraw();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETFOCUS:
        // update_caret() does nothing until this is set, and the caret must exist before it can be
        // placed. It is shown last, so it doesn't flash at an old position.
        focused_ = true;
        CreateCaret(hwnd_, nullptr, 1, line_height());
        update_caret();
        ShowCaret(hwnd_);
        redraw();
        notify_parent(hwnd_, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        focused_ = false;
        HideCaret(hwnd_);
        DestroyCaret();
        redraw();
        notify_parent(hwnd_, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        redraw();
        return 0;
    case WM_ERASEBKGND:
        // paint() fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_CHAR:
        on_char(char(wparam));
        return 0;
    case WM_KEYDOWN:
        on_key(wparam);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd_) SetFocus(hwnd_);
        // Capture keeps mouse moves coming when the pointer leaves the window during a drag.
        // Coordinates can then be negative, which is why the halves of lparam are read as SHORT.
        SetCapture(hwnd_);
        tracking_ = true;
        size_t at = index_at(POINT{SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))});
        move_caret(at, wparam & MK_SHIFT);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (tracking_ && GetCapture() == hwnd_)
            move_caret(index_at(POINT{SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))}), true);
        return 0;
    case WM_LBUTTONUP:
        if (tracking_ && GetCapture() == hwnd_) ReleaseCapture();
        tracking_ = false;
        return 0;
    case WM_CAPTURECHANGED:
        // Another window has taken the capture, so the drag ends without a button release.
        tracking_ = false;
        return 0;
    case WM_LBUTTONDBLCLK: {
        size_t at = index_at(POINT{SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))});
        // Grows both ways from the clicked boundary. In "one two" a double click at 3, just after
        // the first word, still selects 0 to 3; between two non-word characters the selection is
        // empty.
        size_t from = at, to = at;
        while (from > 0 && is_word_char(text_[from - 1])) --from;
        while (to < text_.size() && is_word_char(text_[to])) ++to;
        set_selection(from, to);
        return 0;
    }
    case WM_VSCROLL: {
        if (scroll_step(LOWORD(wparam))) return 0;
        switch (LOWORD(wparam)) {
        case SB_TOP:
            scroll_lines(-int(top_line_));
            break;
        case SB_BOTTOM:
            scroll_lines(int(lines_.size()));
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The thumb gives an absolute line, turned here into the distance scroll_lines()
            // expects.
            scroll_lines(int(HIWORD(wparam)) - int(top_line_));
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_HSCROLL:
        on_hscroll(LOWORD(wparam), HIWORD(wparam));
        return 0;
    case WM_CUT:
        cut();
        return 0;
    case WM_COPY:
        copy();
        return 0;
    case WM_PASTE:
        paste();
        return 0;
    case WM_CLEAR:
        clear();
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        // A single-line field answers TRUE even with nothing to undo; a multi-line one reports
        // what happened.
        return undo() || !multiline_ ? TRUE : FALSE;
    case EM_CANUNDO:
        return undo_ ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        undo_.reset();
        typing_at_.reset();
        return 0;
    case EM_GETSEL: {
        if (auto* p = reinterpret_cast<DWORD*>(wparam)) *p = DWORD(sel_start());
        if (auto* p = reinterpret_cast<DWORD*>(lparam)) *p = DWORD(sel_end());
        // Offsets above 65535 don't fit the packed result, so -1 is returned; the values written
        // through the pointers are complete.
        if (sel_start() > 0xFFFF || sel_end() > 0xFFFF) return -1;
        return MAKELONG(sel_start(), sel_end());
    }
    case EM_SETSEL: {
        // An end of -1 means the end of the text, so 0 and -1 select everything. The end becomes
        // the caret, even if it lies before the start.
        long start = long(INT(wparam)), end = long(INT(lparam));
        if (start < 0) { // deselect, the caret stays
            set_selection(caret_, caret_);
            return 0;
        }
        size_t s = size_t(start);
        size_t e = end < 0 ? text_.size() : size_t(end);
        set_selection(s, e);
        return 0;
    }
    case EM_REPLACESEL:
        replace_selection(string_arg(lparam), wparam != 0, false);
        return 0;
    case EM_GETMODIFY:
        return modified_ ? TRUE : FALSE;
    case EM_SETMODIFY:
        modified_ = wparam != 0;
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit of the field's kind. Text already longer is not cut.
        limit_ = wparam ? size_t(wparam) : (multiline_ ? no_limit_multi : no_limit_single);
        return 0;
    case EM_GETLIMITTEXT:
        return LRESULT(limit_);
    case EM_GETLINECOUNT:
        return multiline_ ? LRESULT(lines_.size()) : 1;
    case EM_LINEINDEX: {
        if (!multiline_) return 0;
        size_t line = INT(wparam) == -1 ? line_of(caret_) : size_t(wparam);
        if (line >= lines_.size()) return -1;
        return LRESULT(lines_[line].start);
    }
    case EM_LINELENGTH:
        return line_length(wparam);
    case EM_LINEFROMCHAR: {
        if (!multiline_) return 0;
        size_t index = INT(wparam) == -1 ? sel_start() : std::min<size_t>(wparam, text_.size());
        return LRESULT(line_of(index));
    }
    case EM_GETLINE:
        return get_line(wparam, lparam);
    case EM_LINESCROLL:
        if (!multiline_) return FALSE;
        if (!wraps() && INT(wparam) != 0) {
            // The step is in average character widths, and has no upper bound here;
            // scrolled_width() widens the bar's span to match.
            x_scroll_ = std::max(0, x_scroll_ + INT(wparam) * metrics_.average_width);
            update_scroll_bars();
            redraw();
        }
        scroll_lines(INT(lparam));
        return TRUE;
    case EM_SCROLL: {
        if (!multiline_) return FALSE;
        size_t before = top_line_;
        if (!scroll_step(wparam)) return FALSE;
        // The low word is the number of lines actually moved, so paging down by 10 with 3 lines
        // left reports 3.
        return MAKELRESULT(WORD(int(top_line_) - int(before)), TRUE);
    }
    case EM_SCROLLCARET:
        scroll_to_caret();
        redraw();
        return TRUE;
    case EM_GETFIRSTVISIBLELINE:
        return multiline_ ? LRESULT(top_line_) : LRESULT(first_char_);
    case EM_SETREADONLY:
        set_style(hwnd_, wparam ? (style() | ES_READONLY) : (style() & ~DWORD(ES_READONLY)));
        redraw();
        return TRUE;
    case EM_SETPASSWORDCHAR:
        if (multiline_) return 0;
        password_char_ = char(wparam);
        set_style(hwnd_, wparam ? (style() | ES_PASSWORD) : (style() & ~DWORD(ES_PASSWORD)));
        relayout();
        scroll_to_caret();
        redraw();
        return 0;
    case EM_GETPASSWORDCHAR:
        return static_cast<unsigned char>(password_char_);
    case EM_SETTABSTOPS:
        return multiline_ ? TRUE : FALSE;
    case EM_FMTLINES:
        return multiline_ ? LRESULT(wparam != 0) : FALSE;
    case EM_GETRECT:
        if (auto* r = reinterpret_cast<RECT*>(lparam)) *r = format_rect();
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (auto* r = reinterpret_cast<const RECT*>(lparam))
            set_rect_ = *r;
        else
            set_rect_.reset();
        relayout();
        update_scroll_bars();
        if (message == EM_SETRECT) redraw();
        return 0;
    case EM_SETMARGINS: {
        int left = SHORT(LOWORD(lparam)), right = SHORT(HIWORD(lparam));
        // Each side changes just when its flag is given. EC_USEFONTINFO takes half the average
        // character width, so 8 gives a margin of 4.
        if (wparam & EC_LEFTMARGIN)
            left_margin_ = left == SHORT(EC_USEFONTINFO) ? metrics_.average_width / 2 : left;
        if (wparam & EC_RIGHTMARGIN)
            right_margin_ = right == SHORT(EC_USEFONTINFO) ? metrics_.average_width / 2 : right;
        relayout();
        update_scroll_bars();
        redraw();
        return 0;
    }
    case EM_GETMARGINS:
        return MAKELONG(left_margin_, right_margin_);
    case EM_POSFROMCHAR: {
        // An offset equal to the length is accepted and gives the place after the last character.
        if (wparam > text_.size()) return -1;
        RECT r = format_rect();
        size_t line = line_of(wparam);
        int y = r.top + (int(line) - int(top_line_)) * line_height();
        return MAKELONG(x_of(wparam), y);
    }
    case EM_CHARFROMPOS: {
        POINT p{SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))};
        size_t index = index_at(p);
        return MAKELONG(index, line_of(index));
    }
    case EM_GETHANDLE:
    case EM_SETHANDLE:
    case EM_GETTHUMB:
        return 0;
    default:
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    }
}

// Fills the background, then draws each visible line in up to three runs so that the selected part
// gets its own colours. x_of() places each run, so the text agrees with the caret and with mouse
// hits.
void Edit::paint() {
    PaintScope p(hwnd_, font_);
    HDC dc = p.dc();
    if (!dc) return;
    bool enabled = IsWindowEnabled(hwnd_);
    HBRUSH brush =
        control_colors(hwnd_, dc, read_only() || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(dc, &p.client(), brush);
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // Read after the parent and the disabled state have had their say, so unselected runs and the
    // final restore use the resulting colour.
    COLORREF text_color = GetTextColor(dc);
    RECT r = format_rect();
    bool show_selection = focused_ || (style() & ES_NOHIDESEL);
    // One line more than fits is drawn, to fill the partly visible strip at the bottom.
    size_t lines =
        multiline_ ? std::min(lines_.size(), top_line_ + size_t(visible_lines()) + 1) : 1;
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = multiline_ ? top_line_ : 0; i < lines; ++i) {
        const Line& l = lines_[i];
        int y = r.top + (int(i) - int(multiline_ ? top_line_ : 0)) * line_height();
        size_t from = multiline_ ? l.start : first_char_;
        size_t end = l.start + l.length;
        // Three runs: before, inside and after the selection.
        size_t cuts[4] = {from, std::clamp(sel_start(), from, end),
                          std::clamp(sel_end(), from, end), end};
        for (int run = 0; run < 3; ++run) {
            size_t a = cuts[run], b = cuts[run + 1];
            if (a >= b) continue;
            std::string s = display(a, b - a);
            bool selected = run == 1 && show_selection;
            int x = x_of(a);
            if (selected) {
                SIZE size{};
                GetTextExtentPoint32A(dc, s.data(), int(s.size()), &size);
                RECT hl{x, y, x + size.cx, y + line_height()};
                FillRect(dc, &hl, system_brush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetTextColor(dc, text_color);
            }
            TextOutA(dc, x, y, s.data(), int(s.size()));
        }
    }
    SetTextColor(dc, text_color);
}

} // namespace

LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return control_proc<Edit>(hwnd, message, wparam, lparam);
}

} // namespace kvt::user::controls
