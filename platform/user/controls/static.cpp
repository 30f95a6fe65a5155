// The "Static" class: text with its alignments and prefix rules, icons, filled rectangles,
// frames and etched lines; STN_* notices for SS_NOTIFY; transparent to the mouse otherwise.
#include "control.h"

#include <algorithm>

namespace kvt::user::controls {
namespace {

// Draws a child window's text, icon, solid rectangle or line frame, chosen by the type bits of its
// window style. Messages reach on_message through control_proc; those that change the text, font,
// image or enabled state store the change and invalidate the window, and paint later rebuilds the
// picture from what is stored. The type and SS_NOTIFY are read from the window at each use, so no
// copy of the style can go stale. Only font_ and image_ are kept here.
class Static {
  public:
    // The null test has to come first, since IS_INTRESOURCE also accepts a null pointer.
    // IS_INTRESOURCE then has to precede lpszName[0], because a numeric resource id is no address
    // that can be read.
    Static(HWND hwnd, const CREATESTRUCTA& cs) : hwnd_(hwnd) {
        // Frames and etched lines draw only their lines; the parent's colours show inside.
        if (is_outline(DWORD(cs.style) & SS_TYPEMASK))
            SetWindowLongA(hwnd, GWL_EXSTYLE, LONG(DWORD(cs.dwExStyle) | WS_EX_TRANSPARENT));
        // An icon static's text names the icon in the creating module's resources.
        if ((DWORD(cs.style) & SS_TYPEMASK) == SS_ICON && cs.lpszName &&
            (IS_INTRESOURCE(cs.lpszName) || cs.lpszName[0]))
            image_ = LoadIconA(cs.hInstance, cs.lpszName);
    }
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    static bool is_outline(DWORD type) {
        switch (type) {
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
        case SS_ETCHEDFRAME:
        case SS_ETCHEDHORZ:
        case SS_ETCHEDVERT:
            return true;
        default:
            return false;
        }
    }
    // The types are numbers and not flags, so they are compared whole: SS_ICON is 3, which has the
    // bits of both SS_CENTER (1) and SS_RIGHT (2).
    DWORD type() const { return style_of(hwnd_) & SS_TYPEMASK; }
    bool notifies() const { return style_of(hwnd_) & SS_NOTIFY; }
    void paint();

    HWND hwnd_;
    HFONT font_ = nullptr;
    // The handle is held but not destroyed here; the messages that replace it return the previous
    // one to the sender.
    HANDLE image_ = nullptr;
};

LRESULT Static::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    // TRUE lets creation go on without DefWindowProcA, which would store the name as window text.
    case WM_NCCREATE: {
        // An icon static's text names a resource; it is not text to show.
        if (type() == SS_ICON || type() == SS_BITMAP) return TRUE;
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    }
    case WM_NCHITTEST:
        // HTTRANSPARENT sends the hit test on to the window beneath, so without SS_NOTIFY clicks
        // go to the parent.
        return notifies() ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ERASEBKGND:
        // Claims the background as done. The line types depend on this to keep the parent's pixels
        // inside them; the others fill their own area in paint.
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_ENABLE:
        if (notifies()) notify_parent(hwnd_, wparam ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        // The text must be stored before the redraw, as paint reads it back from the window.
        LRESULT r = DefWindowProcA(hwnd_, message, wparam, lparam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wparam);
        if (LOWORD(lparam)) InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_LBUTTONDOWN:
        if (notifies()) notify_parent(hwnd_, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (notifies()) notify_parent(hwnd_, STN_DBLCLK);
        return 0;
    case STM_SETICON: {
        HANDLE old = image_;
        image_ = reinterpret_cast<HANDLE>(wparam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(image_);
    // Here the handle comes in lparam, where STM_SETICON has it in wparam. Both write the same
    // image_.
    case STM_SETIMAGE: {
        HANDLE old = image_;
        image_ = reinterpret_cast<HANDLE>(lparam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(image_);
    default:
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    }
}

void Static::paint() {
    PaintScope p(hwnd_, font_);
    HDC dc = p.dc();
    if (!dc) return;
    RECT r = p.client();
    auto frame = [&](int color) { FrameRect(dc, &r, system_brush(color)); };
    switch (type()) {
    case SS_BLACKRECT:
        FillRect(dc, &r, system_brush(COLOR_WINDOWFRAME));
        return;
    case SS_GRAYRECT:
        FillRect(dc, &r, system_brush(COLOR_BTNSHADOW));
        return;
    case SS_WHITERECT:
        FillRect(dc, &r, system_brush(COLOR_WINDOW));
        return;
    case SS_BLACKFRAME:
        frame(COLOR_WINDOWFRAME);
        return;
    case SS_GRAYFRAME:
        frame(COLOR_BTNSHADOW);
        return;
    case SS_WHITEFRAME:
        frame(COLOR_WINDOW);
        return;
    case SS_ETCHEDHORZ: {
        // Two lines of one pixel each make the groove: with r from (0,0) to (100,10), a covers row
        // 0 in shadow and b row 1 in highlight. Rows 2 to 9 stay untouched.
        RECT a{r.left, r.top, r.right, r.top + 1}, b{r.left, r.top + 1, r.right, r.top + 2};
        FillRect(dc, &a, system_brush(COLOR_BTNSHADOW));
        FillRect(dc, &b, system_brush(COLOR_BTNHIGHLIGHT));
        return;
    }
    case SS_ETCHEDVERT: {
        RECT a{r.left, r.top, r.left + 1, r.bottom}, b{r.left + 1, r.top, r.left + 2, r.bottom};
        FillRect(dc, &a, system_brush(COLOR_BTNSHADOW));
        FillRect(dc, &b, system_brush(COLOR_BTNHIGHLIGHT));
        return;
    }
    case SS_ETCHEDFRAME:
        DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
        return;
    case SS_OWNERDRAW: {
        // The parent paints the whole area, with no fill beforehand. The message is sent while p
        // still holds the DC, and dis can live on the stack because SendMessageA returns only
        // after the parent has drawn.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = control_id(hwnd_);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = IsWindowEnabled(hwnd_) ? 0 : ODS_DISABLED;
        dis.hwndItem = hwnd_;
        dis.hDC = dc;
        dis.rcItem = r;
        if (HWND parent = parent_of(hwnd_))
            SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    default:
        break;
    }
    // The types drawn above never ask for these colours. This must precede the grey text colour
    // set for a disabled window, or the parent's choice would override it.
    HBRUSH brush = control_colors(hwnd_, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &r, brush);
    if (type() == SS_ICON) {
        if (image_) DrawIcon(dc, 0, 0, static_cast<HICON>(image_));
        return;
    }
    if (type() == SS_BITMAP) return; // bitmaps are drawn by their owner
    char text[4096];
    int n = GetWindowTextA(hwnd_, text, sizeof text);
    UINT format = DT_EXPANDTABS;
    switch (type()) {
    case SS_CENTER:
        format |= DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_SIMPLE:
        // Assigned and not added, so this type loses tab expansion as well as wrapping.
        format = DT_SINGLELINE | DT_VCENTER;
        break;
    case SS_LEFTNOWORDWRAP:
        break;
    default:
        format |= DT_LEFT | DT_WORDBREAK;
        break;
    }
    if (style_of(hwnd_) & SS_NOPREFIX) format |= DT_NOPREFIX;
    // DT_VCENTER works only with DT_SINGLELINE, so wrapping has to go. SS_CENTER with
    // SS_CENTERIMAGE ends as DT_EXPANDTABS, DT_CENTER, DT_SINGLELINE and DT_VCENTER.
    if (style_of(hwnd_) & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(hwnd_)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, text, n, &r, format);
}

} // namespace

LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return control_proc<Static>(hwnd, message, wparam, lparam);
}

} // namespace kvt::user::controls
