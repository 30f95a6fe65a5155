// The "ComboBox" class: an edit field (or, for drop-down lists, a drawn selection field) and a
// list — a child for simple combo boxes, a "ComboLBox" popup that drops down for the others —
// with the CB_* messages and the CBN_* notifications in Win32's order.
#include "control.h"
#include "list_box.h"

#include <algorithm>
#include <string>

namespace kvt::user::controls {
namespace {

// The combo box keeps no items or selection of its own: both live in the list window, and most
// CB_* messages are passed on to it as the matching LB_* ones. WM_CREATE must build the children
// before anything else works. Keys caught in the edit by combo_edit_proc and keys sent to the box
// itself meet in edit_key, while the children's WM_COMMAND notifications come back through
// on_child_command and leave as CBN_* codes. dropped_, focused_ and setting_edit_ keep these paths
// from answering each other, and since a parent may destroy the box during a notification, the
// window is often checked again afterwards.
constexpr UINT list_id = 1000;
constexpr UINT edit_id = 1001;

LRESULT CALLBACK combo_edit_proc(HWND, UINT, WPARAM, LPARAM);

class ComboBox {
  public:
    // The low two style bits hold the kind: CBS_SIMPLE, CBS_DROPDOWN or CBS_DROPDOWNLIST. The
    // height asked for is kept now, because create_children shrinks a drop-down box to its field.
    ComboBox(HWND hwnd, const CREATESTRUCTA& cs)
        : hwnd_(hwnd), kind_(DWORD(cs.style) & 3), dropped_height_(cs.cy) {
        // A combo box's scroll-bar styles are its list's (which always scrolls); the box itself
        // has no scroll bar beside its field.
        DWORD style = DWORD(cs.style);
        if (style & (WS_VSCROLL | WS_HSCROLL))
            set_style(hwnd, style & ~DWORD(WS_VSCROLL | WS_HSCROLL));
    }
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
    // Keys the edit field passes up: true when the combo box used it.
    bool edit_key(UINT message, WPARAM vk);

  private:
    bool has_edit() const { return kind_ == CBS_SIMPLE || kind_ == CBS_DROPDOWN; }
    LRESULT to_list(UINT message, WPARAM wparam, LPARAM lparam) const {
        // CB_ERR and LB_ERR are both -1, so callers can test for a negative result without caring
        // whether the list refused or is gone.
        return list_ ? SendMessageA(list_, message, wparam, lparam) : CB_ERR;
    }
    int field_height() const { return field_height_; }
    int button_width() const { return kind_ == CBS_SIMPLE ? 0 : GetSystemMetrics(SM_CXVSCROLL); }
    RECT button_rect() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        // With a client 100 wide, a scroll bar 16 wide and a field 24 high, the button is (82, 2)
        // to (98, 22), just inside the sunken edge.
        return RECT{c.right - button_width() - 2, 2, c.right - 2, field_height() - 2};
    }

    void create_children(const CREATESTRUCTA& cs);
    void layout();
    std::string item_text(int index) const;
    void set_edit_text(std::string_view text);
    void show_selection_in_field();
    LRESULT set_cur_sel(int index);
    void drop_down();
    void close_up(bool ok);
    void select_by_key(int delta_or_to, bool absolute);
    void on_child_command(WPARAM wparam, LPARAM lparam);
    void paint();

    HWND hwnd_;
    DWORD kind_;
    int dropped_height_;
    int dropped_width_ = 0;
    int field_height_ = 0;
    HWND edit_ = nullptr;
    HWND list_ = nullptr;
    WNDPROC edit_base_proc_ = nullptr;
    HFONT font_ = nullptr;
    bool dropped_ = false;
    bool focused_ = false; // the combo box or its edit holds the focus
    bool extended_ui_ = false;
    // Set while the box itself changes the edit's text, so that the EN_CHANGE and EN_UPDATE this
    // causes are not taken for typing.
    bool setting_edit_ = false;
};

void ComboBox::create_children(const CREATESTRUCTA& cs) {
    field_height_ = font_metrics(nullptr).height + 8;
    DWORD style = DWORD(cs.style);
    // LBS_NOTIFY makes the list report selection changes, which the field depends on.
    // LBS_NOINTEGRALHEIGHT keeps the list at the exact height it is given instead of rounding it
    // down to whole items.
    DWORD list_style = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT;
    if (style & CBS_SORT) list_style |= LBS_SORT;
    if (style & CBS_OWNERDRAWFIXED) list_style |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE) list_style |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_HASSTRINGS) list_style |= LBS_HASSTRINGS;
    if (style & CBS_DISABLENOSCROLL) list_style |= LBS_DISABLENOSCROLL;
    RECT c;
    GetClientRect(hwnd_, &c);
    int width = c.right - c.left;
    if (kind_ == CBS_SIMPLE) {
        list_ = CreateWindowExA(0, "ComboLBox", "", list_style | WS_CHILD | WS_VISIBLE, 0,
                                field_height_, width, std::max(0, cs.cy - field_height_), hwnd_,
                                reinterpret_cast<HMENU>(UINT_PTR(list_id)), cs.hInstance, hwnd_);
    } else {
        // The list is a popup so that it can reach beyond the box and the parent's client area. It
        // starts hidden at (0, 0); drop_down places it each time it opens.
        list_ = CreateWindowExA(0, "ComboLBox", "", list_style | WS_POPUP, 0, 0, width,
                                std::max(field_height_, cs.cy - field_height_), hwnd_,
                                reinterpret_cast<HMENU>(UINT_PTR(list_id)), cs.hInstance, hwnd_);
        // A drop-down box is as tall as its field; the template's height is the dropped list's.
        SetWindowPos(hwnd_, nullptr, 0, 0, cs.cx, field_height_,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (has_edit()) {
        DWORD edit_style = WS_CHILD | WS_VISIBLE;
        if (style & CBS_AUTOHSCROLL) edit_style |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) edit_style |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) edit_style |= ES_LOWERCASE;
        // The edit lies 3 pixels inside the field: with a width of 100 and a button 16 wide it is
        // 78 wide and ends at 81, one pixel short of the button.
        edit_ = CreateWindowExA(
            0, "Edit", cs.lpszName && !IS_INTRESOURCE(cs.lpszName) ? cs.lpszName : "", edit_style,
            3, 3, std::max(0, width - button_width() - 6), field_height_ - 6, hwnd_,
            reinterpret_cast<HMENU>(UINT_PTR(edit_id)), cs.hInstance, nullptr);
        if (edit_) {
            edit_base_proc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(combo_edit_proc)));
        }
    }
}

// WM_SIZE can arrive from the SetWindowPos in create_children, when the edit does not exist yet,
// hence the checks. A drop-down list is left alone, since it gets its place when it opens.
void ComboBox::layout() {
    RECT c;
    GetClientRect(hwnd_, &c);
    int width = c.right - c.left;
    if (edit_)
        MoveWindow(edit_, 3, 3, std::max(0, width - button_width() - 6), field_height_ - 6, TRUE);
    if (list_ && kind_ == CBS_SIMPLE)
        MoveWindow(list_, 0, field_height_, width, std::max(0, int(c.bottom) - field_height_),
                   TRUE);
}

std::string ComboBox::item_text(int index) const {
    // An index of -1, as when nothing is selected, makes the list answer with an error, and the
    // result is an empty string.
    LRESULT n = to_list(LB_GETTEXTLEN, WPARAM(index), 0);
    if (n < 0) return {};
    // A list without strings of its own answers LB_GETTEXT with the item's data, which is
    // pointer-sized whatever length was reported, so the buffer has room for that as well as for
    // the terminating null.
    std::string s(size_t(n) + sizeof(ULONG_PTR) + 1, '\0');
    n = to_list(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(n < 0 ? 0 : std::min(size_t(n), s.size()));
    return s;
}

void ComboBox::set_edit_text(std::string_view text) {
    if (!edit_) return;
    std::string s(text);
    // Without the flag, the change would come back as EN_CHANGE, search the list for the new text,
    // perhaps select another item, and tell the parent that the user had typed.
    setting_edit_ = true;
    SetWindowTextA(edit_, s.c_str());
    setting_edit_ = false;
    SendMessageA(edit_, EM_SETSEL, 0, -1);
}

void ComboBox::show_selection_in_field() {
    int sel = int(to_list(LB_GETCURSEL, 0, 0));
    if (edit_)
        set_edit_text(sel >= 0 ? item_text(sel) : std::string());
    else
        InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT ComboBox::set_cur_sel(int index) {
    LRESULT r = to_list(LB_SETCURSEL, WPARAM(index), 0);
    // LB_SETCURSEL answers -1 both for a bad index and when asked to clear the selection with -1,
    // so only the first case is an error. A bad index leaves the field as it was.
    if (r == CB_ERR && index != -1) return CB_ERR;
    show_selection_in_field();
    return r;
}

void ComboBox::drop_down() {
    if (dropped_ || kind_ == CBS_SIMPLE || !list_) return;
    HWND self = hwnd_;
    // The parent hears of the drop before the size and selection are read, so it can fill the list
    // in its handler. It can also destroy the box there, which the next line checks.
    notify_parent(self, CBN_DROPDOWN);
    if (!IsWindow(self)) return;
    RECT w;
    GetWindowRect(hwnd_, &w);
    int width = std::max<int>(dropped_width_, w.right - w.left);
    // The height given at creation covers field and list together: 120 with a field of 24 leaves
    // 96 for the list, and the list is never lower than the field.
    int height = std::max(field_height_, dropped_height_ - field_height_);
    int sel = int(to_list(LB_GETCURSEL, 0, 0));
    if (sel >= 0) to_list(LB_SETTOPINDEX, WPARAM(sel), 0);
    dropped_ = true;
    // The list opens directly below the box without being activated, so the keyboard focus stays
    // in the field and the keys still come through edit_key.
    SetWindowPos(list_, HWND_TOP, w.left, w.bottom, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // With the capture, the list also receives the mouse when it is outside the list's own area.
    SetCapture(list_);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void ComboBox::close_up(bool ok) {
    if (!dropped_) return;
    // Cleared first, so that a nested call, from the capture change or from a parent's handler
    // below, returns at once and the notifications go out a single time.
    dropped_ = false;
    if (GetCapture() == list_) ReleaseCapture();
    HWND self = hwnd_;
    // The verdict, CBN_SELENDOK or CBN_SELENDCANCEL, comes while the list is still visible;
    // CBN_CLOSEUP follows once it is hidden.
    notify_parent(self, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!IsWindow(self)) return;
    ShowWindow(list_, SW_HIDE);
    InvalidateRect(hwnd_, nullptr, TRUE);
    notify_parent(self, CBN_CLOSEUP);
}

void ComboBox::select_by_key(int value, bool absolute) {
    int count = int(to_list(LB_GETCOUNT, 0, 0));
    if (count <= 0) return;
    int sel = int(to_list(LB_GETCURSEL, 0, 0));
    // Steps past either end stop there: from item 2 of 5, a page of 8 gives 10, clamped to 4.
    int to = std::clamp(absolute ? value : sel + value, 0, count - 1);
    // With nothing selected, any relative key picks the first item; otherwise Page Down would give
    // -1 + 8 = 7.
    if (sel < 0 && !absolute) to = 0;
    if (to == sel) return;
    to_list(LB_SETCURSEL, WPARAM(to), 0);
    show_selection_in_field();
    // A list sends no LBN_SELCHANGE for a selection set by message, so the parent is told here,
    // and only when the item really changed.
    notify_parent(hwnd_, CBN_SELCHANGE);
}

bool ComboBox::edit_key(UINT message, WPARAM vk) {
    // F4 and Alt+Up or Alt+Down open and close the list; Alt+F4 is the window's close.
    bool alt_arrow = message == WM_SYSKEYDOWN && (vk == VK_DOWN || vk == VK_UP);
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        // The key counts as used even for a simple combo box, where drop_down returns without
        // doing anything.
        if ((message == WM_KEYDOWN && vk == VK_F4) || alt_arrow) {
            if (dropped_)
                close_up(true);
            else
                drop_down();
            return true;
        }
        if (message != WM_KEYDOWN) return false;
        if (dropped_) {
            switch (vk) {
            case VK_RETURN:
                close_up(true);
                return true;
            case VK_ESCAPE:
                close_up(false);
                return true;
            case VK_UP:
            case VK_DOWN:
            case VK_PRIOR:
            case VK_NEXT:
                // The open list moves its own selection, and the change it reports comes back as
                // LBN_SELCHANGE to update the field and the parent.
                SendMessageA(list_, WM_KEYDOWN, vk, 0);
                return true;
            default:
                return false;
            }
        }
        switch (vk) {
        case VK_UP:
            select_by_key(-1, false);
            return true;
        case VK_DOWN:
            select_by_key(1, false);
            return true;
        case VK_PRIOR:
            select_by_key(-8, false);
            return true;
        case VK_NEXT:
            select_by_key(8, false);
            return true;
        case VK_HOME:
            // In an edit field, Home and End move the caret, so they select items only when there
            // is no edit. On an empty list End asks for -1, which select_by_key ignores because
            // the count is 0.
            if (edit_) return false;
            select_by_key(0, true);
            return true;
        case VK_END:
            if (edit_) return false;
            select_by_key(int(to_list(LB_GETCOUNT, 0, 0)) - 1, true);
            return true;
        default:
            return false;
        }
    }
    return false;
}

void ComboBox::on_child_command(WPARAM wparam, LPARAM lparam) {
    auto from = reinterpret_cast<HWND>(lparam);
    int code = HIWORD(wparam);
    HWND self = hwnd_;
    if (from && from == edit_) {
        switch (code) {
        case EN_CHANGE:
            // The text was set by the box itself, so neither the list nor the parent should react.
            if (setting_edit_) return;
            {
                // The list follows the typed text: the item it begins, or none.
                char text[1024];
                GetWindowTextA(edit_, text, sizeof text);
                int found =
                    *text ? int(to_list(LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text)))
                          : -1;
                // The list is set directly and not through set_cur_sel, which would replace the
                // half-typed text with the whole item. A result of -1 clears the selection, as
                // does an empty field.
                to_list(LB_SETCURSEL, WPARAM(found), 0);
                if (found >= 0) to_list(LB_SETTOPINDEX, WPARAM(found), 0);
            }
            notify_parent(self, CBN_EDITCHANGE);
            return;
        case EN_UPDATE:
            if (!setting_edit_) notify_parent(self, CBN_EDITUPDATE);
            return;
        case EN_SETFOCUS:
            // When the focus comes back to the edit from the box or the list, focused_ is still
            // set and the parent hears nothing new.
            if (!focused_) {
                focused_ = true;
                notify_parent(self, CBN_SETFOCUS);
            }
            return;
        case EN_KILLFOCUS: {
            HWND now = GetFocus();
            // Moving between the edit, the box and the list is no loss of focus for the combo box
            // as a whole.
            if (now == hwnd_ || now == list_ || (now && IsChild(hwnd_, now))) return;
            // An open list is cancelled first, so CBN_SELENDCANCEL and CBN_CLOSEUP reach the
            // parent before CBN_KILLFOCUS.
            close_up(false);
            if (!IsWindow(self)) return;
            focused_ = false;
            notify_parent(self, CBN_KILLFOCUS);
            return;
        }
        default:
            return;
        }
    }
    if (from && from == list_) {
        switch (code) {
        case LBN_SELCHANGE:
            show_selection_in_field();
            notify_parent(self, CBN_SELCHANGE);
            return;
        case LBN_DBLCLK:
            notify_parent(self, CBN_DBLCLK);
            return;
        default:
            return;
        }
    }
}

LRESULT ComboBox::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        if (!cs) return -1;
        create_children(*cs);
        // Without its list the box could hold nothing, so -1 makes the window's creation fail.
        return list_ ? 0 : -1;
    }
    case WM_DESTROY:
        // A simple combo box's list is a child and goes with its parent. The popup is destroyed
        // here, and the null pointer then makes to_list answer CB_ERR.
        if (list_ && kind_ != CBS_SIMPLE) DestroyWindow(list_);
        list_ = kind_ == CBS_SIMPLE ? list_ : nullptr;
        return 0;
    case WM_SIZE:
        layout();
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wparam);
        if (edit_) SendMessageA(edit_, WM_SETFONT, wparam, lparam);
        if (list_) SendMessageA(list_, WM_SETFONT, wparam, lparam);
        if (LOWORD(lparam)) InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETREDRAW:
        // Only the list, where a long run of additions would flicker, stops drawing; the field
        // goes on painting.
        if (list_) SendMessageA(list_, WM_SETREDRAW, wparam, lparam);
        return 0;
    case WM_ENABLE:
        if (edit_) EnableWindow(edit_, BOOL(wparam));
        if (list_) EnableWindow(list_, BOOL(wparam));
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        if (edit_) {
            setting_edit_ = true;
            LRESULT r = SendMessageA(edit_, WM_SETTEXT, wparam, lparam);
            setting_edit_ = false;
            return r;
        }
        // Without an edit the text can only be that of an item, so setting it selects the item
        // that matches in full, or fails.
        int found = int(to_list(LB_FINDSTRINGEXACT, WPARAM(-1), lparam));
        if (found < 0) return CB_ERR;
        set_cur_sel(found);
        return TRUE;
    }
    case WM_GETTEXT:
        if (edit_) return SendMessageA(edit_, WM_GETTEXT, wparam, lparam);
        return copy_text(item_text(int(to_list(LB_GETCURSEL, 0, 0))),
                         reinterpret_cast<char*>(lparam), wparam);
    case WM_GETTEXTLENGTH:
        if (edit_) return SendMessageA(edit_, WM_GETTEXTLENGTH, 0, 0);
        return LRESULT(item_text(int(to_list(LB_GETCURSEL, 0, 0))).size());
    case WM_SETFOCUS:
        if (edit_) {
            // The box hands the focus on; CBN_SETFOCUS then follows from the edit's EN_SETFOCUS,
            // so it is not sent here.
            SetFocus(edit_);
            return 0;
        }
        if (!focused_) {
            focused_ = true;
            InvalidateRect(hwnd_, nullptr, TRUE);
            notify_parent(hwnd_, CBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS: {
        if (edit_) return 0; // the edit field reports its own focus
        auto now = reinterpret_cast<HWND>(wparam);
        if (now == list_) return 0;
        HWND self = hwnd_;
        close_up(false);
        if (!IsWindow(self)) return 0;
        focused_ = false;
        InvalidateRect(hwnd_, nullptr, TRUE);
        notify_parent(self, CBN_KILLFOCUS);
        return 0;
    }
    case WM_COMMAND:
        on_child_command(wparam, lparam);
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        // The children ask the combo box for their colours, but it is the program's window that
        // decides them, so the request goes one level up.
        if (HWND parent = parent_of(hwnd_)) return SendMessageA(parent, message, wparam, lparam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (kind_ == CBS_SIMPLE) return 0;
        POINT p{SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))};
        RECT b = button_rect();
        if (kind_ == CBS_DROPDOWNLIST && GetFocus() != hwnd_) SetFocus(hwnd_);
        // A drop-down list opens from a click anywhere on it; a box with an edit opens only from
        // its button.
        if (kind_ == CBS_DROPDOWN && !PtInRect(&b, p)) return 0;
        if (kind_ == CBS_DROPDOWN && GetFocus() != edit_) SetFocus(edit_);
        if (dropped_)
            close_up(true);
        else
            drop_down();
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (edit_key(message, wparam)) return 0;
        // Alt combinations that the box does not use must reach DefWindowProcA, or Alt+F4 and the
        // menu keys would stop working while it has the focus.
        return message == WM_SYSKEYDOWN ? DefWindowProcA(hwnd_, message, wparam, lparam) : 0;
    case WM_CHAR:
        if (!edit_ && list_) SendMessageA(list_, WM_CHAR, wparam, lparam);
        return 0;
    case combo_list_done:
        // A nonzero wparam accepts the selection and zero cancels it.
        close_up(wparam != 0);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;

    case CB_ADDSTRING:
        return to_list(LB_ADDSTRING, wparam, lparam);
    case CB_INSERTSTRING:
        return to_list(LB_INSERTSTRING, wparam, lparam);
    case CB_DELETESTRING:
        return to_list(LB_DELETESTRING, wparam, lparam);
    case CB_RESETCONTENT:
        to_list(LB_RESETCONTENT, 0, 0);
        if (edit_)
            set_edit_text("");
        else
            InvalidateRect(hwnd_, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return to_list(LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL:
        return to_list(LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL:
        // The field follows the new selection but the parent gets no CBN_SELCHANGE, which is kept
        // for choices made by the user.
        return set_cur_sel(INT(wparam));
    case CB_GETLBTEXT:
        return to_list(LB_GETTEXT, wparam, lparam);
    case CB_GETLBTEXTLEN:
        return to_list(LB_GETTEXTLEN, wparam, lparam);
    case CB_FINDSTRING:
        return to_list(LB_FINDSTRING, wparam, lparam);
    case CB_FINDSTRINGEXACT:
        return to_list(LB_FINDSTRINGEXACT, wparam, lparam);
    case CB_SELECTSTRING: {
        int found = int(to_list(LB_FINDSTRING, wparam, lparam));
        if (found < 0) return CB_ERR;
        set_cur_sel(found);
        return found;
    }
    case CB_GETITEMDATA:
        return to_list(LB_GETITEMDATA, wparam, lparam);
    case CB_SETITEMDATA:
        return to_list(LB_SETITEMDATA, wparam, lparam);
    case CB_GETTOPINDEX:
        return to_list(LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX:
        return to_list(LB_SETTOPINDEX, wparam, 0);
    case CB_GETHORIZONTALEXTENT:
        return to_list(LB_GETHORIZONTALEXTENT, 0, 0);
    case CB_SETHORIZONTALEXTENT:
        return to_list(LB_SETHORIZONTALEXTENT, wparam, 0);
    case CB_GETLOCALE:
        return to_list(LB_GETLOCALE, 0, 0);
    case CB_SETLOCALE:
        return to_list(LB_SETLOCALE, wparam, 0);
    case CB_INITSTORAGE:
        return to_list(LB_INITSTORAGE, wparam, lparam);
    case CB_DIR:
        return CB_ERR;
    case CB_LIMITTEXT:
        if (edit_) SendMessageA(edit_, EM_LIMITTEXT, wparam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!edit_) return CB_ERR;
        return SendMessageA(edit_, EM_GETSEL, wparam, lparam);
    case CB_SETEDITSEL:
        if (!edit_) return CB_ERR;
        // Both ends are sign-extended, so 0xFFFF becomes -1, which EM_SETSEL takes as the end of
        // the text; taken as unsigned it would be position 65535.
        SendMessageA(edit_, EM_SETSEL, WPARAM(INT(SHORT(LOWORD(lparam)))),
                     LPARAM(INT(SHORT(HIWORD(lparam)))));
        return TRUE;
    case CB_SHOWDROPDOWN:
        if (wparam)
            drop_down();
        else
            close_up(false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return dropped_ ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<RECT*>(lparam);
        if (!r) return CB_ERR;
        GetWindowRect(hwnd_, r);
        // The rectangle covers the field and the dropped list together, whether or not the list is
        // open.
        if (kind_ != CBS_SIMPLE) r->bottom = r->top + std::max(field_height_, dropped_height_);
        return TRUE;
    }
    case CB_GETITEMHEIGHT:
        // Item -1 stands for the field itself, here and in CB_SETITEMHEIGHT; other indexes belong
        // to the list.
        if (INT(wparam) == -1) return field_height_;
        return to_list(LB_GETITEMHEIGHT, wparam, 0);
    case CB_SETITEMHEIGHT:
        if (INT(wparam) == -1) {
            int h = LOWORD(lparam);
            if (h <= 0 || h > 255) return CB_ERR;
            field_height_ = h;
            if (kind_ != CBS_SIMPLE) {
                RECT w;
                GetWindowRect(hwnd_, &w);
                SetWindowPos(hwnd_, nullptr, 0, 0, w.right - w.left, h,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            // A simple box keeps its window size, so no WM_SIZE comes to move its children to the
            // new field height, and they are laid out here.
            layout();
            return 0;
        }
        return to_list(LB_SETITEMHEIGHT, wparam, lparam);
    case CB_SETEXTENDEDUI:
        extended_ui_ = wparam != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return extended_ui_ ? TRUE : FALSE;
    case CB_GETDROPPEDWIDTH: {
        RECT w;
        GetWindowRect(hwnd_, &w);
        // The width set is only a minimum: the list is never narrower than the box, so 50 on a box
        // 100 wide still gives 100.
        return std::max<int>(dropped_width_, w.right - w.left);
    }
    case CB_SETDROPPEDWIDTH:
        dropped_width_ = INT(wparam);
        return dropped_width_;
    default:
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    }
}

void ComboBox::paint() {
    PaintScope p(hwnd_, font_);
    HDC dc = p.dc();
    if (!dc) return;
    RECT c = p.client();
    if (kind_ == CBS_SIMPLE) {
        FillRect(dc, &c, control_colors(hwnd_, dc, WM_CTLCOLORSTATIC));
        return;
    }
    RECT field{c.left, c.top, c.right, c.top + field_height_};
    HBRUSH brush = control_colors(hwnd_, dc, edit_ ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX);
    FillRect(dc, &field, brush);
    draw_sunken_edge(dc, field);
    RECT b = button_rect();
    DrawFrameControl(dc, &b, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (dropped_ ? DFCS_PUSHED : 0) |
                         (IsWindowEnabled(hwnd_) ? 0 : DFCS_INACTIVE));
    if (edit_) return;
    RECT text{field.left + 3, field.top + 3, b.left - 1, field.bottom - 3};
    int sel = int(to_list(LB_GETCURSEL, 0, 0));
    // While the list is open, the highlight belongs to the item in the list and not to the field.
    bool highlight = focused_ && !dropped_;
    DWORD style = style_of(hwnd_);
    if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = control_id(hwnd_);
        // With no selection the item number is -1 as an unsigned value and the data is 0, so the
        // parent can tell that it has an empty field to draw.
        dis.itemID = UINT(sel);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) |
                        (IsWindowEnabled(hwnd_) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd_;
        dis.hDC = dc;
        dis.rcItem = text;
        dis.itemData = sel >= 0 ? ULONG_PTR(to_list(LB_GETITEMDATA, WPARAM(sel), 0)) : 0;
        if (HWND parent = parent_of(hwnd_))
            SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (highlight) {
        FillRect(dc, &text, system_brush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!IsWindowEnabled(hwnd_)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    SetBkMode(dc, TRANSPARENT);
    std::string s = sel >= 0 ? item_text(sel) : std::string();
    RECT t = text;
    t.left += 1;
    // DT_NOPREFIX draws an ampersand in an item as it is instead of underlining the next letter.
    DrawTextA(dc, s.c_str(), int(s.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (highlight) DrawFocusRect(dc, &text);
}

// Stands in for the edit's window procedure, so that the combo box sees each key press first. A
// key that edit_key uses stops here and the rest go on to edit_proc; the edit also works by itself
// when no state is found for its parent.
LRESULT CALLBACK combo_edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND combo = GetParent(hwnd);
    auto state = StateTable<ComboBox>::instance().find(combo);
    if (state && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) &&
        state->edit_key(message, wparam))
        return 0;
    return edit_proc(hwnd, message, wparam, lparam);
}

} // namespace

LRESULT CALLBACK combo_box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return control_proc<ComboBox>(hwnd, message, wparam, lparam);
}

} // namespace kvt::user::controls
