// The "Button" class: push and default push buttons, check boxes (two- and three-state, auto
// or not), radio buttons (auto ones uncheck the rest of their group), group boxes and
// owner-drawn buttons, with BM_* messages, BN_* notifications and mouse and space-bar clicks.
#include "control.h"

namespace kvt::user::controls {
namespace {

// Messages reach a Button object from button_proc through control_proc, and on_message dispatches
// them. Mouse and space-bar input both work on pushed_, which the notifications and the painting
// share, and both end in click(), which changes the check state by sending BM_SETCHECK to its own
// window and then tells the parent. The kind of button is never stored but read from the window
// style each time, so a BM_SETSTYLE counts from the next message on. A mouse release counts only
// after press() has set tracking_.
constexpr int box_size = 13;

class Button {
  public:
    Button(HWND hwnd, const CREATESTRUCTA& cs) : hwnd_(hwnd) {
        // A group box draws only its frame and title: what lies inside shows through, so the
        // parent paints there even when it clips its children.
        if ((DWORD(cs.style) & BS_TYPEMASK) == BS_GROUPBOX)
            SetWindowLongA(hwnd, GWL_EXSTYLE, LONG(DWORD(cs.dwExStyle) | WS_EX_TRANSPARENT));
    }
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    DWORD type() const { return style_of(hwnd_) & BS_TYPEMASK; }
    bool is_check_kind() const {
        switch (type()) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return true;
        default:
            return false;
        }
    }
    bool is_radio() const { return type() == BS_RADIOBUTTON || type() == BS_AUTORADIOBUTTON; }
    // Radio and owner-drawn buttons report double clicks even without BS_NOTIFY; the focus and
    // highlight notifications test BS_NOTIFY alone and do not go through here.
    bool notifies() const {
        return (style_of(hwnd_) & BS_NOTIFY) || type() == BS_OWNERDRAW || is_radio();
    }

    void set_check(WPARAM state);
    void set_pushed(bool pushed);
    void press();
    void release(bool click);
    void click();
    void uncheck_group();
    void redraw() { InvalidateRect(hwnd_, nullptr, FALSE); }
    void paint();
    void paint_owner_drawn(HDC dc, const RECT& client);
    void paint_push(HDC dc, const RECT& client);
    void paint_check(HDC dc, const RECT& client);
    void paint_group(HDC dc, const RECT& client);
    // The coordinates are signed because a captured mouse can lie left of or above the button: a
    // low word of 0xFFFB is -5, not 65531. PtInRect leaves out the right and bottom edges, so x =
    // 75 is outside a button 75 wide.
    bool point_inside(LPARAM lparam) const {
        RECT c;
        GetClientRect(hwnd_, &c);
        POINT p{SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))};
        return PtInRect(&c, p);
    }

    HWND hwnd_;
    WPARAM check_ = BST_UNCHECKED;
    bool pushed_ = false;
    bool focused_ = false;
    bool tracking_ = false; // mouse captured since a button press
    bool space_down_ = false;
    HFONT font_ = nullptr;
};

// States above the kind's highest are clamped: BST_INDETERMINATE (2) sent to a two-state box
// becomes BST_CHECKED (1).
void Button::set_check(WPARAM state) {
    DWORD t = type();
    WPARAM most = (t == BS_3STATE || t == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
    if (state > most) state = most;
    // WS_TABSTOP follows the check mark, so Tab enters a radio group at its checked button. This
    // runs before the comparison below, so the style is put right even when the state stays the
    // same.
    if (is_radio()) {
        DWORD style = style_of(hwnd_);
        DWORD wanted = state ? (style | WS_TABSTOP) : (style & ~DWORD(WS_TABSTOP));
        if (wanted != style) set_style(hwnd_, wanted);
    }
    if (state != check_) {
        check_ = state;
        redraw();
    }
}

void Button::set_pushed(bool pushed) {
    // Dragging in and out of the button calls this on every mouse move; leaving early keeps
    // BN_HILITE and BN_UNHILITE to real changes and avoids needless redraws.
    if (pushed == pushed_) return;
    pushed_ = pushed;
    if (style_of(hwnd_) & BS_NOTIFY) notify_parent(hwnd_, pushed ? BN_HILITE : BN_UNHILITE);
    redraw();
}

// Siblings form a group from one WS_GROUP window up to the next. With A (WS_GROUP), B, C and D
// (WS_GROUP), a click on C walks back to A, then unchecks A and B, skips C and stops at D.
void Button::uncheck_group() {
    HWND parent = GetParent(hwnd_);
    if (!parent) return;
    // Walk back to the start of the group, then forward to its end.
    HWND first = hwnd_;
    while (!(style_of(first) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        // The first window carries WS_GROUP itself, so it must be exempt or the loop would end
        // before it began.
        if (w != first && (style_of(w) & WS_GROUP)) break;
        if (w == hwnd_) continue;
        char cls[16] = {};
        GetClassNameA(w, cls, sizeof cls);
        // Only windows whose class name is "Button" qualify, in any case of letters. A name too
        // long for the buffer is cut to 15 characters and so cannot match by accident.
        if (lstrcmpiA(cls, "Button") != 0) continue;
        if ((style_of(w) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageA(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void Button::click() {
    HWND self = hwnd_;
    switch (type()) {
    case BS_AUTOCHECKBOX:
        // The new state goes through a message rather than straight to set_check, so a program
        // that has subclassed the button sees the change. An indeterminate or checked box becomes
        // unchecked, since any nonzero check_ counts as set.
        SendMessageA(self, BM_SETCHECK, check_ ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // The states cycle 0, 1, 2 and back to 0: unchecked, checked, indeterminate, unchecked.
        SendMessageA(self, BM_SETCHECK, (check_ + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        SendMessageA(self, BM_SETCHECK, BST_CHECKED, 0);
        uncheck_group();
        break;
    default:
        break;
    }
    // BN_CLICKED goes out last, so a parent that asks for the check state in its handler already
    // gets the new one, with the rest of the radio group cleared.
    notify_parent(self, BN_CLICKED);
}

void Button::press() {
    SetFocus(hwnd_);
    SetCapture(hwnd_);
    tracking_ = true;
    set_pushed(true);
}

void Button::release(bool clicked) {
    // The pushed state must be read before set_pushed(false) wipes it. tracking_ is cleared before
    // ReleaseCapture, because that call brings WM_CAPTURECHANGED, whose handler would otherwise
    // treat the release as a lost capture.
    bool was_pushed = pushed_;
    tracking_ = false;
    set_pushed(false);
    if (GetCapture() == hwnd_) ReleaseCapture();
    // A click needs both the pointer inside at release and the button still pushed; dragging out
    // and letting go there does nothing beyond raising the button.
    if (clicked && was_pushed) click();
}

LRESULT Button::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETDLGCODE:
        switch (type()) {
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
        case BS_PUSHBOX:
        case BS_USERBUTTON:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
        }
    case WM_ENABLE:
        redraw();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint fills the whole client area, or leaves it to show through
    case WM_PAINT:
        paint();
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd_, message, wparam, lparam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wparam);
        if (LOWORD(lparam)) redraw();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    // A kind that does not report double clicks treats the second press as an ordinary one, so two
    // quick clicks on a check box toggle it twice.
    case WM_LBUTTONDBLCLK:
        if (notifies()) {
            notify_parent(hwnd_, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type() == BS_GROUPBOX) return 0;
        press();
        return 0;
    case WM_MOUSEMOVE:
        if (tracking_ && GetCapture() == hwnd_) set_pushed(point_inside(lparam));
        return 0;
    case WM_LBUTTONUP:
        if (!tracking_) return 0;
        release(point_inside(lparam));
        return 0;
    // Another window took the mouse in the middle of a press: the button comes up without a click.
    case WM_CAPTURECHANGED:
        if (tracking_) {
            tracking_ = false;
            set_pushed(false);
        }
        return 0;
    case WM_KEYDOWN:
        // Holding the space bar repeats WM_KEYDOWN; space_down_ lets only the first one through,
        // and the click waits for the key to come up.
        if (wparam == VK_SPACE && type() != BS_GROUPBOX && !space_down_) {
            space_down_ = true;
            set_pushed(true);
        }
        return 0;
    case WM_KEYUP:
        if (wparam == VK_SPACE && space_down_) {
            space_down_ = false;
            bool was_pushed = pushed_;
            set_pushed(false);
            if (was_pushed) click();
        }
        return 0;
    case WM_SETFOCUS:
        focused_ = true;
        redraw();
        if (style_of(hwnd_) & BS_NOTIFY) notify_parent(hwnd_, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        focused_ = false;
        // Forgetting the space bar here means that a key-up arriving after the focus has come back
        // does not click. A mouse press under way is dropped in the same manner.
        space_down_ = false;
        if (tracking_ && GetCapture() == hwnd_) ReleaseCapture();
        tracking_ = false;
        set_pushed(false);
        redraw();
        if (style_of(hwnd_) & BS_NOTIFY) notify_parent(hwnd_, BN_KILLFOCUS);
        return 0;
    case BM_GETCHECK:
        return is_check_kind() ? LRESULT(check_) : 0;
    case BM_SETCHECK:
        if (is_check_kind()) set_check(wparam);
        return 0;
    case BM_GETSTATE:
        // The check state sits in the low bits and the flags above it: checked (1), pushed (4) and
        // focused (8) together give 13.
        return LRESULT(check_ | (pushed_ ? BST_PUSHED : 0) | (focused_ ? BST_FOCUS : 0));
    case BM_SETSTATE:
        set_pushed(wparam != 0);
        return 0;
    case BM_SETSTYLE: {
        // Only the low word holds button styles; the high word, with WS_CHILD, WS_VISIBLE,
        // WS_TABSTOP and the like, has to survive the change.
        DWORD style = (style_of(hwnd_) & 0xFFFF0000u) | DWORD(wparam & 0xFFFF);
        set_style(hwnd_, style);
        if (lparam) InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        if (!IsWindowEnabled(hwnd_) || type() == BS_GROUPBOX) return 0;
        // The click is played through the real mouse messages, so focus, capture and notifications
        // happen as for a user. An lparam of 0 is the client point (0, 0), which lies inside any
        // button that is not empty.
        SendMessageA(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageA(hwnd_, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_NCHITTEST:
        // HTTRANSPARENT passes the mouse on to the windows underneath, so controls inside the
        // frame can be clicked even if the group box lies above them.
        if (type() == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    default:
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    }
}

void Button::paint() {
    PaintScope p(hwnd_, font_);
    HDC dc = p.dc();
    if (!dc) return;
    const RECT& client = p.client();
    switch (type()) {
    case BS_OWNERDRAW:
        paint_owner_drawn(dc, client);
        break;
    case BS_GROUPBOX:
        paint_group(dc, client);
        break;
    default:
        if (is_check_kind())
            paint_check(dc, client);
        else
            paint_push(dc, client);
        break;
    }
}

void Button::paint_owner_drawn(HDC dc, const RECT& client) {
    HBRUSH brush = control_colors(hwnd_, dc, WM_CTLCOLORBTN);
    FillRect(dc, &client, brush);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = control_id(hwnd_);
    dis.itemID = 0;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (pushed_ ? ODS_SELECTED : 0) | (focused_ ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd_) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd_;
    dis.hDC = dc;
    dis.rcItem = client;
    // The parent draws the face on top of the background filled above, into the same device
    // context; it learns the pushed, focused and disabled states only from itemState.
    if (HWND parent = parent_of(hwnd_))
        SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Button::paint_push(HDC dc, const RECT& client) {
    HBRUSH brush = control_colors(hwnd_, dc, WM_CTLCOLORBTN);
    FillRect(dc, &client, brush);
    RECT r = client;
    // The default button spends its outermost pixel on a dark frame, and the face, text and focus
    // rectangle are all laid out within what remains: a client of 75 by 23 leaves a face of 73 by
    // 21.
    if (type() == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &r, system_brush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    RECT face = r;
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed_ ? DFCS_PUSHED : 0));
    char text[512];
    int n = GetWindowTextA(hwnd_, text, sizeof text);
    RECT tr = r;
    InflateRect(&tr, -3, -3);
    if (pushed_) OffsetRect(&tr, 1, 1); // a pressed face sinks the text with it
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(dc, text, n, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused_) {
        RECT fr = r;
        InflateRect(&fr, -4, -4);
        DrawFocusRect(dc, &fr);
    }
}

void Button::paint_check(HDC dc, const RECT& client) {
    HBRUSH brush = control_colors(hwnd_, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &client, brush);
    bool left_text = style_of(hwnd_) & BS_LEFTTEXT;
    // The box is centred vertically: in a client 20 high it starts at (20 - 13) / 2 = 3.
    int top = client.top + (client.bottom - client.top - box_size) / 2;
    RECT box{left_text ? client.right - box_size : client.left, top, 0, top + box_size};
    box.right = box.left + box_size;
    UINT state = is_radio() ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (check_ == BST_CHECKED) state |= DFCS_CHECKED;
    if (check_ == BST_INDETERMINATE) state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    if (pushed_) state |= DFCS_PUSHED;
    if (!IsWindowEnabled(hwnd_)) state |= DFCS_INACTIVE;
    // Round boxes are a pixel narrower than square ones, as the classic look draws them.
    RECT mark = box;
    if (is_radio()) {
        --mark.right;
        --mark.bottom;
    }
    DrawFrameControl(dc, &mark, DFC_BUTTON, state);
    char text[512];
    int n = GetWindowTextA(hwnd_, text, sizeof text);
    RECT tr = client;
    if (left_text)
        tr.right = box.left - 4;
    else
        tr.left = box.right + 4;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    UINT align = left_text ? DT_RIGHT : DT_LEFT;
    DrawTextA(dc, text, n, &tr, align | DT_VCENTER | DT_SINGLELINE);
    if (focused_ && n > 0) {
        // The focus rectangle hugs the text, so the text is measured first. With a field 20 high
        // and text 16 high it runs from 2 - 1 = 1 to 1 + 16 + 2 = 19, one pixel beyond the text
        // above and below.
        RECT calc = tr;
        DrawTextA(dc, text, n, &calc, align | DT_SINGLELINE | DT_CALCRECT);
        int h = calc.bottom - calc.top;
        RECT fr{tr.left - 1, tr.top + (tr.bottom - tr.top - h) / 2 - 1, 0, 0};
        fr.right = fr.left + (calc.right - calc.left) + 2;
        fr.bottom = fr.top + h + 2;
        if (left_text) OffsetRect(&fr, (tr.right - tr.left) - (calc.right - calc.left), 0);
        DrawFocusRect(dc, &fr);
    }
}

void Button::paint_group(HDC dc, const RECT& client) {
    HBRUSH brush = control_colors(hwnd_, dc, WM_CTLCOLORSTATIC);
    char text[512];
    int n = GetWindowTextA(hwnd_, text, sizeof text);
    FontMetrics m = font_metrics(font_);
    RECT frame = client;
    // The top line of the frame runs through the middle of the title: with a font 16 high it lies
    // 8 pixels down.
    frame.top += m.height / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (n > 0) {
        RECT tr{client.left + 8, client.top, client.right - 8, client.top + m.height};
        RECT calc = tr;
        DrawTextA(dc, text, n, &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        // The filled strip cuts a gap in the frame line. A title 40 wide from client.left 0
        // measures to 48, the strip covers 8 to 52, and the text starts at 10, leaving 2 pixels
        // free on each side; a long title is held 8 pixels from the right edge.
        tr.right = std::min(tr.right, calc.right + 4);
        FillRect(dc, &tr, brush);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        tr.left += 2;
        DrawTextA(dc, text, n, &tr, DT_LEFT | DT_SINGLELINE);
    }
}

} // namespace

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return control_proc<Button>(hwnd, message, wparam, lparam);
}

} // namespace kvt::user::controls
