// The "ListBox" class and the "ComboLBox" list of combo boxes: items with text and item data,
// single, multiple and extended selection, sorting, Win32's prefix and exact searches,
// owner-drawn fixed and variable items, tab stops, scrolling, and the LBN_* notifications.
#include "control.h"
#include "list_box.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kvt::user::controls {
namespace {

// Keeps a list control's items in one vector and steers them with four indexes into it: selection,
// caret, anchor and top row. After construction everything enters through on_message: clicks go to
// on_click and keys through on_key to move_by_key, which update the indexes and notify the owner,
// while LB_* messages change the same state without a selection notice. Single-selection lists
// take the selected row from cursel_, the other two modes from the flag in each item. Changes only
// invalidate the window, and paint later draws the rows from the top index down. Messages sent to
// the owner run its code in the middle of a method, so an index or item reference may be stale
// once such a call returns.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
    int height = 0; // owner-drawn variable lists only
};

class ListBox {
  public:
    // The class name decides the role: only a "ComboLBox" reads lpCreateParams as the handle of
    // its combo box. A class given as an atom is not a string pointer, so it is not read and the
    // window counts as a plain list. item_height_ is set in the body because metrics_ is declared
    // after it and would not yet be initialized in the initializer list.
    ListBox(HWND hwnd, const CREATESTRUCTA& cs) : hwnd_(hwnd) {
        char cls[16] = {};
        if (cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass))
            std::strncpy(cls, cs.lpszClass, sizeof cls - 1);
        if (lstrcmpiA(cls, "ComboLBox") == 0) combo_ = static_cast<HWND>(cs.lpCreateParams);
        style_ = DWORD(cs.style);
        item_height_ = metrics_.height;
    }
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    // Indexes are int all through the class, with -1 free to mean "none", so the vector's unsigned
    // size is converted here once.
    int count() const { return int(items_.size()); }
    bool valid(long index) const { return index >= 0 && index < count(); }
    bool owner_drawn() const { return style_ & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
    bool variable() const { return style_ & LBS_OWNERDRAWVARIABLE; }
    // Owner-drawn lists keep text only with LBS_HASSTRINGS. Without it the lParam of an insert is
    // stored as item data, and searching, sorting and LB_GETTEXT work on that value instead of
    // text.
    bool has_strings() const { return !owner_drawn() || (style_ & LBS_HASSTRINGS); }
    bool multi() const { return style_ & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
    bool extended() const { return style_ & LBS_EXTENDEDSEL; }
    bool notifies() const { return style_ & LBS_NOTIFY; }

    // Owner-draw records and notices go to the combo box's parent for a combo's list.
    HWND owner() const { return combo_ ? parent_of(combo_) : parent_of(hwnd_); }
    UINT owner_type() const { return combo_ ? ODT_COMBOBOX : ODT_LISTBOX; }
    // With item_window and owner_type this makes a combo's list speak for the combo box:
    // owner-draw records carry the combo's id, handle and type, never the inner list's own.
    UINT owner_id() const { return control_id(combo_ ? combo_ : hwnd_); }
    HWND item_window() const { return combo_ ? combo_ : hwnd_; }
    // Unlike owner-draw messages, notices from a combo's list go to the combo box itself, not to
    // its parent. Nothing is sent without LBS_NOTIFY. The call is synchronous, so callers bring
    // their state up to date first.
    void notify(int code) {
        if (!notifies()) return;
        HWND target = combo_ ? combo_ : parent_of(hwnd_);
        if (target)
            SendMessageA(target, WM_COMMAND, MAKEWPARAM(control_id(hwnd_), WORD(code)),
                         reinterpret_cast<LPARAM>(hwnd_));
    }

    // Only variable lists have a height per item. An index outside a variable list falls back to
    // item_height_, which lets LB_GETITEMRECT answer for index 0 of an empty list.
    int height_of(int index) const {
        return variable() && valid(index) ? items_[size_t(index)].height : item_height_;
    }
    int client_height() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return c.bottom - c.top;
    }
    // Never less than 1, so paging moves on even when no whole item fits.
    int page_size() const; // whole items visible from the top index
    // The smallest top index at which the items from there to the end still fit in the client
    // area.
    int max_top() const;
    int item_top(int index) const;
    int index_at(int y, bool* outside) const;

    int insert(int index, LPARAM lparam);
    int sorted_position(const Item& item);
    LRESULT delete_item(int index);
    void reset();
    void send_delete_item(int index);
    void measure_item(int index);
    // Compares `text` in lists with strings and `data` in the others; the argument that does not
    // apply is ignored.
    int find(long start, std::string_view text, bool exact, ULONG_PTR data) const;

    // Sets just the flags in the items. In single-selection lists the callers set cursel_
    // themselves, because drawing and LB_GETSEL read that.
    void select_only(int index);
    void set_selected(int index, bool on);
    void set_caret(int index, bool scroll);
    void ensure_visible(int index);
    void set_top(int index);
    void update_scroll_bar();
    // Does nothing while WM_SETREDRAW has drawing switched off; switching it on again invalidates
    // the whole window, so no change is lost.
    void redraw() {
        if (redraw_) InvalidateRect(hwnd_, nullptr, TRUE);
    }

    void on_click(LPARAM lparam, WPARAM keys, bool double_click);
    void on_key(WPARAM vk);
    void move_by_key(int to);
    void on_char(char c);
    void paint();
    void draw_item(HDC dc, int index, const RECT& rect);

    HWND hwnd_;
    HWND combo_ = nullptr;
    DWORD style_ = 0;
    std::vector<Item> items_;
    // Either -1 or a valid index. Inserting and deleting shift it so that it keeps naming the same
    // item.
    int cursel_ = -1; // single selection
    // Row with the focus rectangle and the starting point for keys in multi-selection lists. It is
    // 0 in an empty list too, so it needs a valid() check before it is used as an index.
    int caret_ = 0;
    // Fixed end of a Shift range in extended lists. Shift actions leave it in place, so a range
    // can grow and shrink around it.
    int anchor_ = 0;
    int top_ = 0;
    int item_height_;
    // In pixels; the horizontal range is this width less the client width.
    int horizontal_extent_ = 0;
    std::vector<int> tab_stops_; // in dialog units
    HFONT font_ = nullptr;
    FontMetrics metrics_ = font_metrics(nullptr);
    // Handed to the owner in WM_COMPAREITEM. The comparison of strings in sorted_position does not
    // receive it.
    LCID locale_ = 0x0409;
    bool focused_ = false;
    // True from a button press on an item until the button is released or the capture is lost.
    // LBN_SELCHANGE for a click waits for that release.
    bool tracking_ = false;
    bool redraw_ = true;
};

// Counts whole items from top_. With a client height of 50 and items of 16, three fit (50 - 48 =
// 2) and the fourth would make h negative, so the result is 3.
int ListBox::page_size() const {
    int h = client_height(), n = 0;
    for (int i = top_; i < count(); ++i) {
        h -= height_of(i);
        if (h < 0) break;
        ++n;
    }
    // When the items run out first, the empty space below them counts as rows too. Two items of 16
    // in a height of 50 leave 18, room for one more, so the page is still 3. Variable lists have
    // no common height to divide by.
    if (!variable() && item_height_ > 0 && n == count() - top_)
        n += std::max(0, h / item_height_); // room below the last item
    return std::max(1, n);
}

int ListBox::max_top() const {
    // Walks back from the end while whole items still fit. Five items of 16 in a height of 50 take
    // up the last three and stop at top 2; if all items fit, the result is 0.
    int h = client_height(), top = count();
    while (top > 0 && h - height_of(top - 1) >= 0) h -= height_of(--top);
    return std::max(0, top);
}

// Measured from the top edge of the client area, so items scrolled off above give a negative
// value: with top_ 3 and items of 16, item 1 lies at -32.
int ListBox::item_top(int index) const {
    int y = 0;
    if (index >= top_)
        for (int i = top_; i < index; ++i) y += height_of(i);
    else
        for (int i = index; i < top_; ++i) y -= height_of(i);
    return y;
}

// Always gives an index, even for a point that hits nothing, and reports the miss through
// `outside`. Above the client area that index is top_, below the last item it is the last one, and
// in an empty list it is 0. Callers that act on an item must test `outside`.
int ListBox::index_at(int y, bool* outside) const {
    *outside = y < 0 || y >= client_height();
    if (count() == 0) {
        *outside = true;
        return 0;
    }
    if (y < 0) return top_;
    int at = 0;
    for (int i = top_; i < count(); ++i) {
        at += height_of(i);
        if (y < at) return i;
    }
    *outside = true;
    return count() - 1;
}

// Asks the owner for a height, offering the font's height as the default that stands if there is
// no owner. The answer is limited to 1 to 255, the same range LB_SETITEMHEIGHT accepts. At
// WM_CREATE a fixed list has no items, so index 0 is not valid and the result goes to item_height_
// for all rows.
void ListBox::measure_item(int index) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = owner_type();
    mis.CtlID = owner_id();
    mis.itemID = UINT(index);
    mis.itemHeight = UINT(metrics_.height);
    RECT c;
    GetClientRect(hwnd_, &c);
    mis.itemWidth = UINT(c.right - c.left);
    if (valid(index)) mis.itemData = items_[size_t(index)].data;
    if (HWND o = owner())
        SendMessageA(o, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    int h = std::clamp<int>(int(mis.itemHeight), 1, 255);
    if (variable() && valid(index))
        items_[size_t(index)].height = h;
    else
        item_height_ = h;
}

// Linear search for the first item that sorts after the new one, which is not in the vector yet.
// It gives the right place only if the items present are already in order.
int ListBox::sorted_position(const Item& item) {
    if (has_strings()) {
        // After the items that compare equal, so equal names keep their order of arrival.
        int i = 0;
        while (i < count() && compare_no_case(items_[size_t(i)].text, item.text) <= 0) ++i;
        return i;
    }
    // Without strings only the owner can compare. A positive reply means that the existing item i
    // comes after the new one, so the new one goes in at i. With no owner the loop does not run
    // and the item lands at the front.
    HWND o = owner();
    int i = 0;
    for (; i < count() && o; ++i) {
        COMPAREITEMSTRUCT cis{};
        cis.CtlType = owner_type();
        cis.CtlID = owner_id();
        cis.hwndItem = item_window();
        cis.itemID1 = UINT(i);
        cis.itemData1 = items_[size_t(i)].data;
        // The new item has no index yet; -1 tells the owner to judge it by itemData2.
        cis.itemID2 = UINT(-1);
        cis.itemData2 = item.data;
        cis.dwLocaleId = locale_;
        if (int(SendMessageA(o, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis))) > 0)
            break;
    }
    return i;
}

// A negative index means "choose the place": the sorted position with LBS_SORT, otherwise the end.
// It is turned into a real index before the range check, as the owner may have run during sorting.
// Returns the index used, or LB_ERR.
int ListBox::insert(int index, LPARAM lparam) {
    Item item;
    if (has_strings())
        item.text = std::string(string_arg(lparam));
    else
        item.data = ULONG_PTR(lparam);
    if (index < 0) index = (style_ & LBS_SORT) ? sorted_position(item) : count();
    if (index > count()) return LB_ERR;
    items_.insert(items_.begin() + index, std::move(item));
    // Items at or after the insertion point move up by one, and the indexes move with them: a
    // selection at 2 becomes 3 after an insert at 1. The count() > 1 tests keep caret and anchor
    // at 0 when the very first item arrives.
    if (cursel_ >= index) ++cursel_;
    if (caret_ >= index && count() > 1) ++caret_;
    if (anchor_ >= index && count() > 1) ++anchor_;
    // Has to follow the insertion, because measure_item stores the height in the item itself. The
    // scroll range comes afterwards, as it depends on that height.
    if (variable()) measure_item(index);
    update_scroll_bar();
    redraw();
    return index;
}

// Lists that are not owner-drawn send WM_DELETEITEM only for items with non-zero data. The record
// holds copies of what it needs, so the item is not read again after the owner has run.
void ListBox::send_delete_item(int index) {
    const Item& item = items_[size_t(index)];
    if (!owner_drawn() && item.data == 0) return;
    DELETEITEMSTRUCT dis{};
    dis.CtlType = owner_type();
    dis.CtlID = owner_id();
    dis.itemID = UINT(index);
    dis.hwndItem = item_window();
    dis.itemData = item.data;
    if (HWND o = owner()) SendMessageA(o, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Tells the owner while the item still exists, then erases it and repairs the indexes. Returns the
// number of items left, or LB_ERR for a bad index.
LRESULT ListBox::delete_item(int index) {
    if (!valid(index)) return LB_ERR;
    send_delete_item(index);
    if (!valid(index)) return LB_ERR; // the owner changed the list meanwhile
    items_.erase(items_.begin() + index);
    if (cursel_ == index)
        cursel_ = -1;
    else if (cursel_ > index)
        --cursel_;
    // An index after the deleted item steps back with its item. One on the deleted item stays and
    // so names the next item, unless the last item went: deleting 4 of 0 to 4 with the caret there
    // moves it to 3. The selection differs, since it is dropped when its own item goes.
    if (caret_ > index || caret_ >= count()) caret_ = std::max(0, caret_ - 1);
    if (anchor_ > index || anchor_ >= count()) anchor_ = std::max(0, anchor_ - 1);
    // Fewer items can lower max_top; without this the list could stay scrolled past its last page.
    top_ = std::min(top_, max_top());
    update_scroll_bar();
    redraw();
    return count();
}

void ListBox::reset() {
    // The notices go out before clear(), while each item's data can still be read. count() is read
    // anew on each pass, because the owner runs in between.
    for (int i = 0; i < count(); ++i) send_delete_item(i);
    items_.clear();
    cursel_ = -1;
    caret_ = anchor_ = top_ = 0;
    update_scroll_bar();
    redraw();
}

int ListBox::find(long start, std::string_view text, bool exact, ULONG_PTR data) const {
    int n = count();
    if (n == 0) return LB_ERR;
    // A start outside the list becomes -1, which makes the first item tested (-1 + 1) % n = 0.
    if (start < 0 || start >= n) start = -1;
    // From the item after `start`, round to `start` itself.
    for (int k = 1; k <= n; ++k) {
        // With four items and start 2 the order is 3, 0, 1, 2. The start item comes last, so
        // repeating a search steps through the matches and a sole match is still found.
        int i = int((start + k) % n);
        const Item& item = items_[size_t(i)];
        if (!has_strings()) {
            if (item.data == data) return i;
            continue;
        }
        if (exact ? compare_no_case(item.text, text) == 0 : starts_with_no_case(item.text, text))
            return i;
    }
    return LB_ERR;
}

// An index of -1 matches no item and so clears all flags, which is how LB_SETCURSEL removes the
// selection.
void ListBox::select_only(int index) {
    for (int i = 0; i < count(); ++i) items_[size_t(i)].selected = i == index;
    redraw();
}

void ListBox::set_selected(int index, bool on) {
    if (!valid(index) || items_[size_t(index)].selected == on) return;
    items_[size_t(index)].selected = on;
    redraw();
}

void ListBox::set_caret(int index, bool scroll) {
    if (!valid(index)) return;
    caret_ = index;
    if (scroll) ensure_visible(index);
    redraw();
}

// Moves the view only as far as needed: an item above becomes the top row, one below is brought in
// from the bottom. The second case goes row by row because page_size depends on which items are
// showing when heights vary. The max_top test ends the loop when an item is too tall to fit.
void ListBox::ensure_visible(int index) {
    if (!valid(index)) return;
    if (index < top_) {
        set_top(index);
        return;
    }
    while (index >= top_ + page_size() && top_ < max_top()) set_top(top_ + 1);
}

// Scroll commands and LB_SETTOPINDEX end here, so they may pass values out of range, such as top_
// - 1 at the top; the clamp brings them back.
void ListBox::set_top(int index) {
    int top = std::clamp(index, 0, max_top());
    if (top == top_) return;
    top_ = top;
    update_scroll_bar();
    redraw();
}

void ListBox::update_scroll_bar() {
    // Skipped while drawing is off, which spares work during long fills. WM_SETREDRAW calls this
    // again when drawing resumes.
    if (!redraw_) return;
    if (style_ & WS_VSCROLL) {
        // The range is set without redrawing, so the bar is drawn once, by SetScrollPos, with both
        // values current.
        SetScrollRange(hwnd_, SB_VERT, 0, max_top(), FALSE);
        SetScrollPos(hwnd_, SB_VERT, top_, TRUE);
    }
    if (style_ & WS_HSCROLL) {
        RECT c;
        GetClientRect(hwnd_, &c);
        SetScrollRange(hwnd_, SB_HORZ, 0, std::max(0, horizontal_extent_ - int(c.right - c.left)),
                       TRUE);
    }
}

void ListBox::on_click(LPARAM lparam, WPARAM keys, bool double_click) {
    bool outside = false;
    // The cast to SHORT keeps the sign: under mouse capture, points above or to the left of the
    // window have negative coordinates.
    int index = index_at(SHORT(HIWORD(lparam)), &outside);
    // A popup list of a combo box does not take the focus. Other lists, including a combo's list
    // that is a child window, do so on a click.
    if (combo_ && !(style_of(hwnd_) & WS_CHILD)) {
        // The dropped list of a combo box: a click outside it closes it.
        RECT c;
        GetClientRect(hwnd_, &c);
        POINT p{SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))};
        if (!PtInRect(&c, p)) {
            SendMessageA(combo_, combo_list_done, FALSE, 0);
            return;
        }
    } else if (GetFocus() != hwnd_) {
        SetFocus(hwnd_);
    }
    if (outside || !valid(index) || (style_ & LBS_NOSEL)) return;
    if (!multi()) {
        cursel_ = index;
        select_only(index);
        set_caret(index, true);
    } else if (!extended()) {
        // Multiple selection: each click toggles its own item and leaves the others alone.
        set_selected(index, !items_[size_t(index)].selected);
        set_caret(index, true);
        anchor_ = index;
    } else {
        bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
        // Shift selects from the anchor to the clicked item and leaves the anchor alone: with the
        // anchor at 2, a click on 5 selects 2 to 5, and a following click on 0 selects 0 to 2.
        // Ctrl held as well keeps what was selected before.
        if (shift) {
            if (!ctrl)
                for (auto& item : items_) item.selected = false;
            for (int i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i)
                items_[size_t(i)].selected = true;
            redraw();
        } else if (ctrl) {
            set_selected(index, !items_[size_t(index)].selected);
            anchor_ = index;
        } else {
            select_only(index);
            anchor_ = index;
        }
        set_caret(index, true);
    }
    // A double click starts no tracking, so the button release that follows sends no
    // LBN_SELCHANGE.
    if (double_click) {
        notify(LBN_DBLCLK);
        return;
    }
    tracking_ = true;
    SetCapture(hwnd_);
}

// Common end of all keyboard movement. Targets out of range are clamped, so key handlers need not
// check the ends. Single lists select the target and notify only on a change, extended lists
// select it or the range from the anchor, and multiple lists move just the caret and leave
// toggling to the space bar.
void ListBox::move_by_key(int to) {
    if (count() == 0) return;
    to = std::clamp(to, 0, count() - 1);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (!multi()) {
        bool changed = cursel_ != to;
        cursel_ = to;
        select_only(to);
        set_caret(to, true);
        if (changed) notify(LBN_SELCHANGE);
    } else if (extended()) {
        if (shift) {
            for (int i = 0; i < count(); ++i)
                items_[size_t(i)].selected =
                    i >= std::min(anchor_, to) && i <= std::max(anchor_, to);
        } else {
            select_only(to);
            anchor_ = to;
        }
        set_caret(to, true);
        notify(LBN_SELCHANGE);
    } else {
        set_caret(to, true);
    }
}

void ListBox::on_key(WPARAM vk) {
    if (style_ & LBS_WANTKEYBOARDINPUT) {
        HWND o = combo_ ? nullptr : parent_of(hwnd_);
        if (o) {
            LRESULT r = SendMessageA(o, WM_VKEYTOITEM, MAKEWPARAM(vk, caret_),
                                     reinterpret_cast<LPARAM>(hwnd_));
            // The owner's reply steers the key: -2 means it has dealt with it, zero or more is the
            // item to move to, and -1 lets the normal handling below go on.
            if (r == -2) return;
            if (r >= 0) {
                move_by_key(int(r));
                return;
            }
        }
    }
    // With no selection, current is -1, so Down goes to item 0 and Up, at -2, is clamped to 0 as
    // well.
    int current = multi() ? caret_ : (cursel_ < 0 ? -1 : cursel_);
    switch (vk) {
    case VK_UP:
        move_by_key(current - 1);
        break;
    case VK_DOWN:
        move_by_key(current + 1);
        break;
    case VK_PRIOR:
        // A page step is one less than the visible count, so one row stays in view for
        // orientation: three visible rows move by two.
        move_by_key(current - std::max(1, page_size() - 1));
        break;
    case VK_NEXT:
        move_by_key(current + std::max(1, page_size() - 1));
        break;
    case VK_HOME:
        move_by_key(0);
        break;
    case VK_END:
        move_by_key(count() - 1);
        break;
    case VK_SPACE:
        if (multi() && valid(caret_)) {
            set_selected(caret_, !items_[size_t(caret_)].selected);
            anchor_ = caret_;
            notify(LBN_SELCHANGE);
        }
        break;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_F4:
        // A combo's list has no use of its own for these keys and passes them to the combo box.
        if (combo_) SendMessageA(combo_, WM_KEYDOWN, vk, 0);
        break;
    default:
        break;
    }
}

// Lists with strings jump to the next item that begins with the typed character. As find starts
// after the current item and wraps, pressing "a" repeatedly walks through all the items with that
// letter. Without strings only the owner can map a character to an item.
void ListBox::on_char(char c) {
    if (!has_strings()) {
        if ((style_ & LBS_WANTKEYBOARDINPUT) && parent_of(hwnd_)) {
            LRESULT r = SendMessageA(parent_of(hwnd_), WM_CHARTOITEM,
                                     MAKEWPARAM(static_cast<unsigned char>(c), caret_),
                                     reinterpret_cast<LPARAM>(hwnd_));
            if (r >= 0) move_by_key(int(r));
        }
        return;
    }
    if (static_cast<unsigned char>(c) < 0x20) return;
    char s[2] = {c, 0};
    int start = multi() ? caret_ : cursel_;
    int found = find(start, s, false, 0);
    if (found != LB_ERR) move_by_key(found);
}

LRESULT ListBox::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        if (style_ & LBS_OWNERDRAWFIXED) measure_item(0);
        // Shrinks the window so that no partial row shows: a client height of 100 with rows of 16
        // has a remainder of 4 and becomes 96. The remainder comes off the window height, which
        // leaves the borders as they are. Fixed owner-drawn lists must be measured first, since
        // the row height enters the sum.
        if (!(style_ & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) && !combo_) {
            int h = client_height();
            if (h > item_height_ && h % item_height_) {
                RECT w;
                GetWindowRect(hwnd_, &w);
                SetWindowPos(hwnd_, nullptr, 0, 0, w.right - w.left,
                             (w.bottom - w.top) - h % item_height_,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        update_scroll_bar();
        return 0;
    case WM_DESTROY:
        // The owner hears of every item that goes with the list.
        for (int i = 0; i < count(); ++i) send_delete_item(i);
        items_.clear();
        return 0;
    case WM_SIZE:
        // A taller window shows more rows and lowers max_top, so the top row may have to move
        // back.
        top_ = std::min(top_, max_top());
        update_scroll_bar();
        redraw();
        return 0;
    case WM_STYLECHANGED:
        // The predicates above read this cached copy, not the window, so it has to be refreshed
        // here.
        style_ = style_of(hwnd_);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wparam);
        metrics_ = font_metrics(font_);
        // Owner-drawn rows keep the height the owner gave them.
        if (!owner_drawn()) item_height_ = metrics_.height;
        if (LOWORD(lparam)) redraw();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETREDRAW:
        redraw_ = wparam != 0;
        if (redraw_) {
            update_scroll_bar();
            InvalidateRect(hwnd_, nullptr, TRUE);
        }
        return 0;
    case WM_SETFOCUS:
        focused_ = true;
        redraw();
        notify(LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        focused_ = false;
        redraw();
        notify(LBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        redraw();
        return 0;
    case WM_ERASEBKGND:
        // paint fills the whole client area itself; erasing first would only cause flicker.
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_LBUTTONDOWN:
        on_click(lparam, wparam, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        on_click(lparam, wparam, true);
        return 0;
    case WM_MOUSEMOVE:
        // Dragging moves the selection in single lists only. No notice goes out per row; the
        // release sends one for the final choice.
        if (tracking_ && GetCapture() == hwnd_ && !multi()) {
            bool outside = false;
            int index = index_at(SHORT(HIWORD(lparam)), &outside);
            if (!outside && valid(index) && index != cursel_) {
                cursel_ = index;
                select_only(index);
                set_caret(index, true);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (!tracking_) return 0;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this method. The
        // notice comes before combo_list_done, so the combo box hears of the choice before it is
        // told the list is finished.
        tracking_ = false;
        if (GetCapture() == hwnd_) ReleaseCapture();
        notify(LBN_SELCHANGE);
        if (combo_ && !(style_of(hwnd_) & WS_CHILD)) SendMessageA(combo_, combo_list_done, TRUE, 0);
        return 0;
    case WM_CAPTURECHANGED:
        tracking_ = false;
        return 0;
    case WM_KEYDOWN:
        on_key(wparam);
        return 0;
    case WM_CHAR:
        on_char(char(wparam));
        return 0;
    case WM_VSCROLL:
        switch (LOWORD(wparam)) {
        case SB_LINEUP:
            set_top(top_ - 1);
            break;
        case SB_LINEDOWN:
            set_top(top_ + 1);
            break;
        case SB_PAGEUP:
            set_top(top_ - page_size());
            break;
        case SB_PAGEDOWN:
            set_top(top_ + page_size());
            break;
        case SB_TOP:
            set_top(0);
            break;
        case SB_BOTTOM:
            set_top(count());
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            set_top(HIWORD(wparam));
            break;
        default:
            break;
        }
        return 0;
    case WM_MOUSEWHEEL:
        // Three rows for each 120 units of wheel delta, with a positive delta scrolling up: -240
        // gives -2 * 3, so top_ grows by 6.
        set_top(top_ - SHORT(HIWORD(wparam)) / 120 * 3);
        return 0;

    case LB_ADDSTRING:
        return insert(-1, lparam);
    case LB_INSERTSTRING: {
        long index = long(INT(wparam));
        // insert takes any negative index as a request to choose the place. Values below -1 are
        // refused, and -1 becomes the end, so LB_INSERTSTRING never sorts, even with LBS_SORT.
        if (index < -1) return LB_ERR;
        if (index == -1) index = count();
        return index > count() ? LB_ERR : insert(int(index), lparam);
    }
    case LB_DELETESTRING:
        return delete_item(INT(wparam));
    case LB_RESETCONTENT:
        reset();
        return 0;
    case LB_GETCOUNT:
        return count();
    case LB_GETTEXT: {
        int index = INT(wparam);
        if (!valid(index)) return LB_ERR;
        auto* out = reinterpret_cast<char*>(lparam);
        if (!out) return LB_ERR;
        const Item& item = items_[size_t(index)];
        if (!has_strings()) {
            std::memcpy(out, &item.data, sizeof item.data);
            return sizeof item.data;
        }
        // Copies the terminating zero too. No buffer size comes with the message, so the caller
        // must provide at least LB_GETTEXTLEN + 1 bytes.
        std::memcpy(out, item.text.c_str(), item.text.size() + 1);
        return LRESULT(item.text.size());
    }
    case LB_GETTEXTLEN: {
        int index = INT(wparam);
        if (!valid(index)) return LB_ERR;
        return has_strings() ? LRESULT(items_[size_t(index)].text.size())
                             : LRESULT(sizeof(ULONG_PTR));
    }
    case LB_SETCURSEL: {
        if (multi()) return LB_ERR;
        int index = INT(wparam);
        if (index != -1 && !valid(index)) return LB_ERR;
        cursel_ = index;
        select_only(index);
        if (index >= 0) set_caret(index, true);
        // Clearing with -1 returns LB_ERR although it succeeds, as Win32 defines it.
        return index == -1 ? LB_ERR : index;
    }
    case LB_GETCURSEL:
        // In multi-selection lists this reports the caret row, whether or not it is selected.
        if (multi()) return count() ? caret_ : LB_ERR;
        return cursel_ >= 0 ? cursel_ : LB_ERR;
    case LB_SETSEL: {
        if (!multi()) return LB_ERR;
        // The index is in lParam and the state in wParam, the reverse of most LB_* messages; -1
        // addresses all items.
        int index = INT(lparam);
        if (index == -1) {
            for (auto& item : items_) item.selected = wparam != 0;
            redraw();
            return 0;
        }
        if (!valid(index)) return LB_ERR;
        set_selected(index, wparam != 0);
        caret_ = index;
        anchor_ = index;
        return 0;
    }
    case LB_GETSEL: {
        int index = INT(wparam);
        if (!valid(index)) return LB_ERR;
        if (!multi()) return index == cursel_ ? 1 : 0;
        return items_[size_t(index)].selected ? 1 : 0;
    }
    case LB_GETSELCOUNT:
        if (!multi()) return LB_ERR;
        return LRESULT(
            std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.selected; }));
    case LB_GETSELITEMS: {
        if (!multi()) return LB_ERR;
        auto* out = reinterpret_cast<INT*>(lparam);
        int n = 0;
        for (int i = 0; i < count() && n < int(wparam); ++i)
            if (items_[size_t(i)].selected) {
                if (out) out[n] = i;
                ++n;
            }
        return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        if (!multi()) return LB_ERR;
        int first, last;
        bool on;
        if (message == LB_SELITEMRANGE) {
            first = LOWORD(lparam);
            last = HIWORD(lparam);
            on = wparam != 0;
        } else {
            first = INT(wparam);
            last = INT(lparam);
            // The extended form has no flag, so the order of the ends decides: 2 to 5 selects
            // these items, 5 to 2 deselects the same ones. This must be worked out before the
            // swap.
            on = first <= last;
        }
        if (first > last) std::swap(first, last);
        if (count() == 0 || first >= count()) return LB_ERR;
        last = std::min(last, count() - 1);
        for (int i = std::max(0, first); i <= last; ++i) items_[size_t(i)].selected = on;
        redraw();
        return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        // lParam is passed both as text and as data, and find uses the one that suits the list.
        return find(long(INT(wparam)), has_strings() ? string_arg(lparam) : std::string_view(),
                    message == LB_FINDSTRINGEXACT, ULONG_PTR(lparam));
    case LB_SELECTSTRING: {
        int found = find(long(INT(wparam)), has_strings() ? string_arg(lparam) : std::string_view(),
                         false, ULONG_PTR(lparam));
        if (found == LB_ERR) return LB_ERR;
        if (multi()) {
            set_selected(found, true);
        } else {
            cursel_ = found;
            select_only(found);
        }
        set_caret(found, true);
        return found;
    }
    case LB_GETITEMDATA: {
        int index = INT(wparam);
        if (!valid(index)) return LB_ERR;
        return LRESULT(items_[size_t(index)].data);
    }
    case LB_SETITEMDATA: {
        int index = INT(wparam);
        if (!valid(index)) return LB_ERR;
        items_[size_t(index)].data = ULONG_PTR(lparam);
        return TRUE;
    }
    case LB_GETTOPINDEX:
        return top_;
    case LB_SETTOPINDEX: {
        int index = INT(wparam);
        // Index 0 is accepted for an empty list, although no item has it.
        if (!valid(index) && !(index == 0 && count() == 0)) return LB_ERR;
        set_top(index);
        return 0;
    }
    case LB_GETHORIZONTALEXTENT:
        return horizontal_extent_;
    case LB_SETHORIZONTALEXTENT:
        horizontal_extent_ = std::max(0, INT(wparam));
        update_scroll_bar();
        return 0;
    case LB_SETCOLUMNWIDTH:
        return 0;
    case LB_SETTABSTOPS: {
        if (!(style_ & LBS_USETABSTOPS)) return FALSE;
        tab_stops_.clear();
        auto* stops = reinterpret_cast<const INT*>(lparam);
        if (wparam > 0 && !stops) return FALSE;
        // Kept in dialog units and converted while drawing, so a later font change needs no new
        // tab stops. A count of 0 restores the default spacing.
        for (WPARAM i = 0; i < wparam; ++i) tab_stops_.push_back(stops[i]);
        redraw();
        return TRUE;
    }
    case LB_GETITEMHEIGHT: {
        int index = INT(wparam);
        if (variable() && !valid(index)) return LB_ERR;
        return height_of(index);
    }
    case LB_SETITEMHEIGHT: {
        int index = INT(wparam), height = LOWORD(lparam);
        if (height <= 0 || height > 255) return LB_ERR;
        if (variable()) {
            if (!valid(index)) return LB_ERR;
            items_[size_t(index)].height = height;
        } else {
            item_height_ = height;
        }
        update_scroll_bar();
        redraw();
        return 0;
    }
    case LB_GETITEMRECT: {
        int index = INT(wparam);
        auto* r = reinterpret_cast<RECT*>(lparam);
        if (!r || (!valid(index) && !(index == 0 && count() == 0))) return LB_ERR;
        RECT c;
        GetClientRect(hwnd_, &c);
        int y = item_top(index);
        *r = RECT{c.left, y, c.right, y + height_of(index)};
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        int index = index_at(SHORT(HIWORD(lparam)), &outside);
        RECT c;
        GetClientRect(hwnd_, &c);
        int x = SHORT(LOWORD(lparam));
        if (x < c.left || x >= c.right) outside = true;
        // The index is in the low word and 1 in the high word if the point is outside the client
        // area or beyond the items.
        return MAKELONG(index, outside ? 1 : 0);
    }
    case LB_GETANCHORINDEX:
        return anchor_;
    case LB_SETANCHORINDEX:
        if (!valid(INT(wparam))) return LB_ERR;
        anchor_ = INT(wparam);
        return 0;
    case LB_GETCARETINDEX:
        return caret_;
    case LB_SETCARETINDEX:
        if (!valid(INT(wparam))) return LB_ERR;
        // A zero low word of lParam scrolls the caret row into view; any other value leaves the
        // view as it is.
        set_caret(INT(wparam), !LOWORD(lparam));
        return 0;
    case LB_GETLOCALE:
        return LRESULT(locale_);
    case LB_SETLOCALE: {
        LCID old = locale_;
        locale_ = LCID(wparam);
        return LRESULT(old);
    }
    case LB_INITSTORAGE:
        // Reserves room for wParam items beyond those present; the byte count for strings in
        // lParam is not used.
        items_.reserve(items_.size() + wparam);
        return LRESULT(items_.capacity());
    case LB_SETCOUNT:
        return LB_ERR; // lists without data are not kept
    case LB_DIR:
    case LB_ADDFILE:
        return LB_ERR;
    default:
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    }
}

void ListBox::draw_item(HDC dc, int index, const RECT& rect) {
    const Item& item = items_[size_t(index)];
    // The selection lives in a different place for each mode, so it must be read as LB_GETSEL
    // does.
    bool selected = multi() ? item.selected : index == cursel_;
    bool focus = focused_ && index == caret_;
    if (owner_drawn()) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = owner_type();
        dis.CtlID = owner_id();
        dis.itemID = UINT(index);
        dis.itemAction = ODA_DRAWENTIRE;
        // The owner paints the whole row, including highlight and focus, so these bits are all it
        // has to go by.
        dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) |
                        (IsWindowEnabled(hwnd_) ? 0 : ODS_DISABLED);
        dis.hwndItem = item_window();
        dis.hDC = dc;
        dis.rcItem = rect;
        dis.itemData = item.data;
        if (HWND o = owner())
            SendMessageA(o, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    // All rows share one device context; without restoring the color at the end, rows after a
    // selected one would be drawn in highlight text color.
    COLORREF old_text = GetTextColor(dc);
    if (selected) {
        FillRect(dc, &rect, system_brush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    int x0 = rect.left + 2 - GetScrollPos(hwnd_, SB_HORZ);
    std::string_view text = item.text;
    if (style_ & LBS_USETABSTOPS) {
        // Tab stops are in dialog units: a quarter of the font's average width each.
        int stop_px = tab_stops_.empty() ? 8 * metrics_.average_width
                                         : tab_stops_.back() * metrics_.average_width / 4;
        size_t stop_index = 0, from = 0;
        int x = x0;
        while (true) {
            size_t tab = text.find('\t', from);
            std::string_view piece =
                text.substr(from, tab == std::string_view::npos ? tab : tab - from);
            TextOutA(dc, x, rect.top, piece.data(), int(piece.size()));
            if (tab == std::string_view::npos) break;
            int end = x + text_width(dc, piece) - x0;
            int next = 0;
            // Skips stops the text has already reached. stop_index is not reset for the next
            // piece, because the text only moves right.
            while (stop_index < tab_stops_.size() &&
                   (next = tab_stops_[stop_index] * metrics_.average_width / 4) <= end)
                ++stop_index;
            // Past the listed stops, the next multiple of the spacing is used: with 40 pixels and
            // text ending at 90, 90 / 40 + 1 = 3 gives 120.
            if (stop_index >= tab_stops_.size()) next = (end / stop_px + 1) * stop_px;
            x = x0 + next;
            from = tab + 1;
        }
    } else {
        TextOutA(dc, x0, rect.top, text.data(), int(text.size()));
    }
    SetTextColor(dc, old_text);
    if (focus) DrawFocusRect(dc, &rect);
}

void ListBox::paint() {
    PaintScope p(hwnd_, font_);
    HDC dc = p.dc();
    if (!dc) return;
    HBRUSH brush = control_colors(combo_ ? combo_ : hwnd_, dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &p.client(), brush);
    // Comes after control_colors, so that gray wins over a text color the owner may have chosen.
    if (!IsWindowEnabled(hwnd_)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    int y = 0, bottom = p.client().bottom;
    // Goes on until a row starts at or below the bottom edge, so a partly visible last row is
    // drawn as well.
    for (int i = top_; i < count() && y < bottom; ++i) {
        RECT r{p.client().left, y, p.client().right, y + height_of(i)};
        draw_item(dc, i, r);
        y = r.bottom;
    }
    // An empty list has no caret row to mark, so the place of the first row shows the focus.
    if (count() == 0 && focused_) {
        RECT r{p.client().left, 0, p.client().right, item_height_};
        DrawFocusRect(dc, &r);
    }
}

} // namespace

// One procedure is enough for plain lists and combo lists, as the constructor tells them apart by
// class name.
LRESULT CALLBACK list_box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return control_proc<ListBox>(hwnd, message, wparam, lparam);
}

} // namespace kvt::user::controls
