// The "ScrollBar" class: a horizontal or vertical bar with its range, page and position;
// mouse actions on the arrows, the track and the thumb, and the arrow keys, become
// WM_HSCROLL/WM_VSCROLL to the parent, which moves the position itself.
#include "control.h"

#include <algorithm>

namespace kvt::user::controls {
namespace {

// Turns mouse and keyboard input on a bar into scroll codes for the parent and never moves its own
// position in response; the thumb moves when the parent answers with SBM_SETPOS or
// SBM_SETSCROLLINFO. geometry computes arrows and thumb from the current range, page and position,
// and hit testing, dragging and painting all use it, so they agree on where things are. A press
// records the part in pressed_ and takes the capture; moves, timer ticks and the release then act
// according to that part, and each press ends with SB_ENDSCROLL.
constexpr UINT_PTR repeat_timer = 1;
// The first delay is longer than the later ones, so a short click scrolls just one step.
constexpr UINT first_repeat_ms = 400;
constexpr UINT next_repeat_ms = 50;

class ScrollBar {
  public:
    ScrollBar(HWND hwnd, const CREATESTRUCTA&) : hwnd_(hwnd) {}
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    enum class Part { none, arrow_back, page_back, thumb, page_forward, arrow_forward };
    struct Geometry {
        int length = 0; // along the bar
        int arrow = 0;  // each arrow's size
        int thumb_at = 0;
        int thumb = 0;
    };

    bool vertical() const { return style_of(hwnd_) & SBS_VERT; }
    // With a page set, the last position is the one where the page reaches the end of the range: 0
    // to 99 with a page of 10 stops at 90. It never falls below min_, which keeps the clamps
    // valid.
    int max_pos() const {
        int page = int(page_);
        return std::max(min_, page > 0 ? max_ - page + 1 : max_);
    }
    // Returns the previous position, which is what SBM_SETPOS answers.
    int set_pos(int pos, bool redraw) {
        int old = pos_;
        pos_ = std::clamp(pos, min_, max_pos());
        if (redraw && old != pos_) InvalidateRect(hwnd_, nullptr, TRUE);
        return old;
    }
    void fix_pos() { pos_ = std::clamp(pos_, min_, max_pos()); }
    Geometry geometry() const;
    Part part_at(LPARAM lparam) const;
    int along(LPARAM lparam) const {
        return vertical() ? SHORT(HIWORD(lparam)) : SHORT(LOWORD(lparam));
    }
    int pos_from_thumb(int thumb_at) const;
    // The position shares wParam with the code and is cut to 16 bits. During SB_THUMBTRACK the
    // parent can get the full value from SBM_GETSCROLLINFO with SIF_TRACKPOS.
    void scroll(int code, int pos = 0) {
        HWND parent = parent_of(hwnd_);
        if (!parent) return;
        SendMessageA(parent, vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                     reinterpret_cast<LPARAM>(hwnd_));
    }
    void act_on(Part part);
    void paint();

    HWND hwnd_;
    int min_ = 0;
    int max_ = 100;
    UINT page_ = 0;
    int pos_ = 0;
    // Position under the dragged thumb. It differs from pos_ until the parent accepts it.
    int track_pos_ = 0;
    Part pressed_ = Part::none;
    // Distance from the thumb's start to the point where it was grabbed; without it the thumb
    // would jump to the pointer when a drag begins.
    int drag_offset_ = 0;
    bool focused_ = false;
};

ScrollBar::Geometry ScrollBar::geometry() const {
    RECT c;
    GetClientRect(hwnd_, &c);
    Geometry g;
    g.length = vertical() ? c.bottom - c.top : c.right - c.left;
    int thickness = vertical() ? c.right - c.left : c.bottom - c.top;
    // On a bar too short for two square arrows, each gets half the length and no track is left.
    g.arrow = std::min(thickness, g.length / 2);
    int track = g.length - 2 * g.arrow;
    int span = max_ - min_ + 1;
    // Returning here leaves thumb at 0, which part_at and paint read as "no thumb".
    if (track <= 0 || span <= 0) return g;
    // The thumb takes the page's share of the track. A bar of 200 by 16 has a track of 168, so a
    // page of 10 in 0 to 99 gives 168 * 10 / 100 = 16 pixels. The 64-bit product keeps large
    // ranges from overflowing.
    int thumb = page_ ? int(int64_t(track) * int64_t(page_) / span)
                      : GetSystemMetrics(vertical() ? SM_CYVTHUMB : SM_CXHTHUMB);
    // At least 8 pixels so it can be grabbed, or the whole track if that is shorter.
    thumb = std::clamp(thumb, std::min(track, 8), track);
    g.thumb = thumb;
    int room = track - thumb;
    int range = max_pos() - min_;
    // The position maps onto the space the thumb does not fill: in the bar above, position 45 of
    // 90 gives 16 + 152 * 45 / 90 = 92.
    g.thumb_at = g.arrow + (range > 0 ? int(int64_t(room) * (pos_ - min_) / range) : 0);
    return g;
}

// Tests only the distance along the bar, not across it, so a pointer that drifts sideways during a
// press still counts as on its part.
ScrollBar::Part ScrollBar::part_at(LPARAM lparam) const {
    Geometry g = geometry();
    int at = along(lparam);
    if (at < 0 || at >= g.length) return Part::none;
    if (at < g.arrow) return Part::arrow_back;
    if (at >= g.length - g.arrow) return Part::arrow_forward;
    if (g.thumb && at < g.thumb_at) return Part::page_back;
    if (g.thumb && at >= g.thumb_at + g.thumb) return Part::page_forward;
    return g.thumb ? Part::thumb : Part::none;
}

// Inverse of the placement in geometry. Adding room / 2 rounds to the nearest position, and the
// clamp makes a drag past either end stop at min_ or max_pos().
int ScrollBar::pos_from_thumb(int thumb_at) const {
    Geometry g = geometry();
    int room = g.length - 2 * g.arrow - g.thumb;
    int range = max_pos() - min_;
    if (room <= 0 || range <= 0) return min_;
    int offset = std::clamp(thumb_at - g.arrow, 0, room);
    return min_ + int((int64_t(offset) * range + room / 2) / room);
}

void ScrollBar::act_on(Part part) {
    switch (part) {
    case Part::arrow_back:
        scroll(SB_LINEUP);
        break;
    case Part::arrow_forward:
        scroll(SB_LINEDOWN);
        break;
    case Part::page_back:
        scroll(SB_PAGEUP);
        break;
    case Part::page_forward:
        scroll(SB_PAGEDOWN);
        break;
    default:
        break;
    }
}

LRESULT ScrollBar::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        focused_ = message == WM_SETFOCUS;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        Part part = part_at(lparam);
        if (part == Part::none) return 0;
        // Only a bar with WS_TABSTOP takes the focus on a click.
        if (style_of(hwnd_) & WS_TABSTOP) SetFocus(hwnd_);
        SetCapture(hwnd_);
        pressed_ = part;
        if (part == Part::thumb) {
            drag_offset_ = along(lparam) - geometry().thumb_at;
            track_pos_ = pos_;
        } else {
            act_on(part);
            SetTimer(hwnd_, repeat_timer, first_repeat_ms, nullptr);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (pressed_ == Part::thumb && GetCapture() == hwnd_) {
            int pos = pos_from_thumb(along(lparam) - drag_offset_);
            // Many pixels can map to one position, so the parent hears only of real changes.
            if (pos != track_pos_) {
                track_pos_ = pos;
                scroll(SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_TIMER:
        if (wparam == repeat_timer && pressed_ != Part::none && pressed_ != Part::thumb) {
            // Setting the same timer again replaces the first delay with the shorter one.
            SetTimer(hwnd_, repeat_timer, next_repeat_ms, nullptr);
            POINT cursor;
            GetCursorPos(&cursor);
            ScreenToClient(hwnd_, &cursor);
            // Repeating pauses while the pointer is off the pressed part. This also stops paging
            // once the thumb arrives under the pointer, since part_at then returns thumb.
            if (part_at(MAKELPARAM(cursor.x, cursor.y)) == pressed_) act_on(pressed_);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        if (pressed_ == Part::none) return 0;
        Part was = pressed_;
        // Must be cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here; that
        // nested call then returns at once and SB_ENDSCROLL is not sent twice.
        pressed_ = Part::none;
        KillTimer(hwnd_, repeat_timer);
        if (message == WM_LBUTTONUP && GetCapture() == hwnd_) ReleaseCapture();
        if (was == Part::thumb) scroll(SB_THUMBPOSITION, track_pos_);
        scroll(SB_ENDSCROLL);
        return 0;
    }
    case WM_KEYDOWN: {
        // -1 stands for "no action" because SB_LINEUP is 0. The same codes serve both directions,
        // as SB_LINELEFT and its kin have the same values.
        int code = -1;
        switch (wparam) {
        case VK_UP:
        case VK_LEFT:
            code = SB_LINEUP;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        default:
            break;
        }
        if (code >= 0) {
            scroll(code);
            scroll(SB_ENDSCROLL);
        }
        return 0;
    }
    case SBM_SETPOS:
        return set_pos(int(wparam), lparam != 0);
    case SBM_GETPOS:
        return pos_;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = pos_;
        min_ = int(wparam);
        max_ = int(lparam);
        // A new range may exclude the current position, so it is pulled in before any repaint.
        fix_pos();
        if (message == SBM_SETRANGEREDRAW) InvalidateRect(hwnd_, nullptr, TRUE);
        return old;
    }
    case SBM_GETRANGE:
        if (auto* p = reinterpret_cast<LPINT>(wparam)) *p = min_;
        if (auto* p = reinterpret_cast<LPINT>(lparam)) *p = max_;
        return 0;
    case SBM_ENABLE_ARROWS:
        return TRUE;
    case SBM_SETSCROLLINFO: {
        auto* info = reinterpret_cast<const SCROLLINFO*>(lparam);
        // Also accepts the shorter structure that ends before nTrackPos.
        if (!info || (info->cbSize != sizeof(SCROLLINFO) &&
                      info->cbSize != sizeof(SCROLLINFO) - sizeof(int)))
            return 0;
        // The order matters: the page is limited by the new range, and the position is clamped
        // last against both. For 0 to 100 a page of 500 becomes 101, which leaves 0 as the only
        // position.
        if (info->fMask & SIF_RANGE) {
            min_ = info->nMin;
            max_ = info->nMax;
        }
        if (info->fMask & SIF_PAGE)
            page_ = std::min<UINT>(info->nPage, UINT(std::max(0, max_ - min_ + 1)));
        if (info->fMask & SIF_POS) pos_ = info->nPos;
        fix_pos();
        if (wparam) InvalidateRect(hwnd_, nullptr, TRUE);
        return pos_;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lparam);
        if (!info) return FALSE;
        if (info->fMask & SIF_RANGE) {
            info->nMin = min_;
            info->nMax = max_;
        }
        if (info->fMask & SIF_PAGE) info->nPage = page_;
        if (info->fMask & SIF_POS) info->nPos = pos_;
        // nTrackPos is written only if the caller's structure is large enough to have it.
        if ((info->fMask & SIF_TRACKPOS) && info->cbSize >= sizeof(SCROLLINFO))
            info->nTrackPos = pressed_ == Part::thumb ? track_pos_ : pos_;
        return TRUE;
    }
    default:
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    }
}

void ScrollBar::paint() {
    PaintScope p(hwnd_, nullptr);
    HDC dc = p.dc();
    if (!dc) return;
    RECT c = p.client();
    HBRUSH track = control_colors(hwnd_, dc, WM_CTLCOLORSCROLLBAR);
    FillRect(dc, &c, track);
    Geometry g = geometry();
    auto span = [&](int from, int size) {
        return vertical() ? RECT{c.left, c.top + from, c.right, c.top + from + size}
                          : RECT{c.left + from, c.top, c.left + from + size, c.bottom};
    };
    RECT back = span(0, g.arrow), forward = span(g.length - g.arrow, g.arrow);
    // A bar without room for a thumb is drawn as disabled, with dimmed arrows.
    bool enabled = IsWindowEnabled(hwnd_) && g.thumb;
    UINT dimmed = enabled ? 0 : DFCS_INACTIVE;
    DrawFrameControl(dc, &back, DFC_SCROLL,
                     (vertical() ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | dimmed |
                         (pressed_ == Part::arrow_back ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &forward, DFC_SCROLL,
                     (vertical() ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | dimmed |
                         (pressed_ == Part::arrow_forward ? DFCS_PUSHED : 0));
    if (enabled) {
        RECT thumb = span(g.thumb_at, g.thumb);
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
        if (focused_) {
            InflateRect(&thumb, -3, -3);
            DrawFocusRect(dc, &thumb);
        }
    }
}

} // namespace

LRESULT CALLBACK scroll_bar_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return control_proc<ScrollBar>(hwnd, message, wparam, lparam);
}

} // namespace kvt::user::controls
