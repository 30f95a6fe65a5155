// A window's own scroll bars: their arrows, track and thumb drawn in the non-client area, the
// mouse loop that turns presses on them into WM_VSCROLL/WM_HSCROLL (repeating while held,
// tracking the thumb while dragged), and SetScrollInfo, GetScrollInfo and EnableScrollBar.
#include "messages.h"
#include "nonclient.h"
#include "window_internal.h"
#include "win/gdi.h"

#include <mutex>
#include <optional>

namespace kvt::user::nonclient {
namespace {

constexpr UINT_PTR repeat_timer = 0x7FF0; // kept apart from the application's timer ids
// A held arrow or track scrolls once at the press, again after 400 ms, and then about every 50 ms.
constexpr UINT first_repeat_ms = 400;
constexpr UINT next_repeat_ms = 50;

// Listed in the order the parts lie along the bar, from top or left to bottom or right.
enum class Part { none, arrow_back, page_back, thumb, page_forward, arrow_forward };

// A snapshot of one bar, computed afresh by bar_geometry. Left at its defaults for a window that
// is gone, its length of 0 makes part_at answer none for every point.
struct BarGeometry {
    RECT rect{}; // window coordinates
    bool vertical = true;
    int length = 0;
    int arrow = 0;
    int thumb_at = 0; // from the bar's start
    int thumb = 0;    // 0: no thumb, the bar shows disabled
    ScrollBarState state;
};

// The thumb being dragged, drawn where the mouse holds it until the button goes up.
struct Drag {
    // thumb_at is in pixels from the bar's start and decides where the thumb is drawn; track_pos
    // is the matching scroll position, which GetScrollInfo reports.
    HWND hwnd = nullptr;
    int bar = 0;
    int thumb_at = 0;
    int track_pos = 0;
};

std::mutex& drag_lock() {
    static auto* m = new std::mutex;
    return *m;
}
// One drag for the whole process, empty when no thumb is held. Take drag_lock around each use.
std::optional<Drag>& current_drag() {
    static auto* d = new std::optional<Drag>;
    return *d;
}

// A page that covers the range leaves nothing to scroll: for 0 to 99 with a page of 100 the
// highest position is 0, equal to the minimum.
bool scrollable(const ScrollBarState& s) {
    return s.max > s.min && highest_position(s) > s.min && s.disabled_arrows != ESB_DISABLE_BOTH;
}

BarGeometry bar_geometry(HWND hwnd, int bar) {
    BarGeometry g;
    WindowPtr w = peek_window(hwnd);
    if (!w) return g;
    FrameLayout l = frame_layout(hwnd);
    g.vertical = bar == SB_VERT;
    g.rect = g.vertical ? l.vscroll : l.hscroll;
    {
        std::lock_guard lock(window_lock());
        g.state = g.vertical ? w->vscroll : w->hscroll;
    }
    g.length = g.vertical ? g.rect.bottom - g.rect.top : g.rect.right - g.rect.left;
    int thickness = g.vertical ? g.rect.right - g.rect.left : g.rect.bottom - g.rect.top;
    // On a bar too short for two full arrows they share its length. A bar 20 long and 16 thick
    // gets arrows of 10 each, no track and no thumb.
    g.arrow = std::max(0, std::min(thickness, g.length / 2));
    int track = g.length - 2 * g.arrow;
    const ScrollBarState& s = g.state;
    if (track <= 0 || !scrollable(s)) return g;
    // Computed in 64 bits because a range across most of int would overflow 32.
    int64_t span = int64_t(s.max) - s.min + 1;
    // With a page, the thumb takes the page's share of the track. A bar 200 long and 16 thick has
    // a track of 168, so a page of 10 in 0 to 99 gives a thumb of 16. Without a page the system's
    // thumb size is used.
    int thumb = s.page ? int(int64_t(track) * s.page / span)
                       : GetSystemMetrics(g.vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    // At least 8 pixels, to leave something to grab, but never more than the track. The inner min
    // keeps clamp's lower bound from exceeding its upper one.
    g.thumb = std::clamp(thumb, std::min(track, 8), track);
    int room = track - g.thumb;
    int range = highest_position(s) - s.min;
    int pos = s.pos;
    {
        std::lock_guard lock(drag_lock());
        // During a drag the thumb stays where the mouse holds it, even if the application has not
        // yet stored the new position.
        if (auto& d = current_drag(); d && d->hwnd == hwnd && d->bar == bar) {
            g.thumb_at = d->thumb_at;
            return g;
        }
    }
    // Continuing the example, the thumb has 152 pixels of room and the highest position is 90, so
    // position 45 puts it at 16 + 76 = 92.
    g.thumb_at = g.arrow + (range > 0 ? int(int64_t(room) * (pos - s.min) / range) : 0);
    return g;
}

int along(const BarGeometry& g, POINT window_point) {
    return g.vertical ? window_point.y - g.rect.top : window_point.x - g.rect.left;
}

// Expects a distance from the bar's start, which may be negative or past the end. The arrows are
// tested first, so they are still found on a bar without a thumb; its track gives none.
Part part_at(const BarGeometry& g, int at) {
    if (at < 0 || at >= g.length) return Part::none;
    if (at < g.arrow) return Part::arrow_back;
    if (at >= g.length - g.arrow) return Part::arrow_forward;
    if (!g.thumb) return Part::none;
    if (at < g.thumb_at) return Part::page_back;
    if (at >= g.thumb_at + g.thumb) return Part::page_forward;
    return Part::thumb;
}

// The reverse of the placement in bar_geometry, rounded to the nearest position. With 152 pixels
// of room and 90 positions, a thumb at 92 gives (76 * 90 + 76) / 152 = 45 again.
int pos_from_thumb(const BarGeometry& g, int thumb_at) {
    int room = g.length - 2 * g.arrow - g.thumb;
    int range = highest_position(g.state) - g.state.min;
    if (room <= 0 || range <= 0) return g.state.min;
    int offset = std::clamp(thumb_at - g.arrow, 0, room);
    return g.state.min + int((int64_t(offset) * range + room / 2) / room);
}

HBRUSH colour(int index) {
    return reinterpret_cast<HBRUSH>(INT_PTR(index + 1));
}

void fill(HDC dc, RECT r, int index) {
    if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, colour(index));
}

void raised(HDC dc, RECT r) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
}

// An arrow button at one end of the bar: back (up or left) or forward.
void arrow_button(HDC dc, RECT r, bool vertical, bool forward, bool enabled) {
    UINT part = vertical ? (forward ? DFCS_SCROLLDOWN : DFCS_SCROLLUP)
                         : (forward ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT);
    DrawFrameControl(dc, &r, DFC_SCROLL, part | (enabled ? 0 : DFCS_INACTIVE));
}

// The position travels in the upper 16 bits of wparam, so 70000 arrives as 4464. A window with a
// larger range has to read the full value through GetScrollInfo.
void send_scroll(HWND hwnd, bool vertical, int code, int pos = 0) {
    send_message(hwnd, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

// The disable bits apply to the arrows alone; the track and thumb always pass here.
bool arrow_enabled(const ScrollBarState& s, Part part) {
    if (part == Part::arrow_back) return !(s.disabled_arrows & ESB_DISABLE_LTUP);
    if (part == Part::arrow_forward) return !(s.disabled_arrows & ESB_DISABLE_RTDN);
    return true;
}

// What pressing a part sends; page parts act only while the thumb has not reached the mouse.
std::optional<int> code_for(const BarGeometry& g, Part pressed, int at) {
    if (!scrollable(g.state) || !arrow_enabled(g.state, pressed)) return std::nullopt;
    // The part under the mouse is looked up again on each repeat, so scrolling pauses when the
    // mouse leaves the pressed part and resumes when it returns. Only the position along the bar
    // counts, so drifting sideways does not stop it.
    Part now = part_at(g, at);
    if (now != pressed) return std::nullopt;
    switch (pressed) {
    case Part::arrow_back:
        // The codes for up and left have equal values, as do those for down and right, so one set
        // serves both directions.
        return SB_LINEUP;
    case Part::arrow_forward:
        return SB_LINEDOWN;
    case Part::page_back:
        return SB_PAGEUP;
    case Part::page_forward:
        return SB_PAGEDOWN;
    default:
        return std::nullopt;
    }
}

POINT to_window(HWND hwnd, POINT screen) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    return {screen.x - wr.left, screen.y - wr.top};
}

void draw_bar_now(HWND hwnd, int bar) {
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    draw_scroll_bar(hwnd, dc, bar);
    ReleaseDC(hwnd, dc);
}

} // namespace

std::optional<int> dragged_track_pos(HWND hwnd, int bar) {
    std::lock_guard lock(drag_lock());
    if (auto& d = current_drag(); d && d->hwnd == hwnd && d->bar == bar) return d->track_pos;
    return std::nullopt;
}

HBRUSH scroll_track_brush(HDC dc) {
    if (GetSysColor(COLOR_SCROLLBAR) != GetSysColor(COLOR_3DFACE)) return colour(COLOR_SCROLLBAR);
    // Made once, on first use. The pattern holds no colours of its own, so later changes to the
    // system colours still take effect through the two calls below.
    static const HBRUSH checker = [] {
        // Rows of a one-bit bitmap are padded to whole words.
        static constexpr BYTE rows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0,
                                          0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
        HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
        HBRUSH brush = CreatePatternBrush(bits); // process lifetime, as a system brush
        DeleteObject(bits);                      // the brush keeps its own copy
        return brush;
    }();
    // A one-bit pattern is painted in the DC's text and background colours. They are left changed
    // on return, so the caller has to save and restore them, as draw_scroll_bar does.
    SetTextColor(dc, GetSysColor(COLOR_3DFACE));
    SetBkColor(dc, GetSysColor(COLOR_3DHILIGHT));
    return checker ? checker : colour(COLOR_SCROLLBAR);
}

void draw_scroll_bar(HWND hwnd, HDC dc, int bar) {
    if (bar == SB_BOTH) {
        FrameLayout l = frame_layout(hwnd);
        fill(dc, l.size_box, COLOR_BTNFACE);
        return;
    }
    BarGeometry g = bar_geometry(hwnd, bar);
    // The window has no such bar, or no room for it.
    if (IsRectEmpty(&g.rect)) return;
    COLORREF old_text = GetTextColor(dc), old_back = GetBkColor(dc);
    FillRect(dc, &g.rect, scroll_track_brush(dc));
    SetTextColor(dc, old_text);
    SetBkColor(dc, old_back);
    // Without a thumb both arrows are drawn inactive, whatever their own disable bits say.
    bool enabled = g.thumb != 0;
    RECT back = g.rect, forward = g.rect;
    if (g.vertical) {
        back.bottom = back.top + g.arrow;
        forward.top = forward.bottom - g.arrow;
    } else {
        back.right = back.left + g.arrow;
        forward.left = forward.right - g.arrow;
    }
    arrow_button(dc, back, g.vertical, false, enabled && arrow_enabled(g.state, Part::arrow_back));
    arrow_button(dc, forward, g.vertical, true,
                 enabled && arrow_enabled(g.state, Part::arrow_forward));
    if (!enabled) return;
    RECT thumb = g.rect;
    if (g.vertical) {
        thumb.top = g.rect.top + g.thumb_at;
        thumb.bottom = thumb.top + g.thumb;
    } else {
        thumb.left = g.rect.left + g.thumb_at;
        thumb.right = thumb.left + g.thumb;
    }
    raised(dc, thumb);
}

// Draws only the bars whose style bit is set, since the state of a hidden bar can change too.
void redraw_scroll_bar(HWND hwnd, int bar) {
    if (!IsWindowVisible(hwnd)) return;
    DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
    if (bar == SB_BOTH || bar == SB_VERT) {
        if (style & WS_VSCROLL) draw_bar_now(hwnd, SB_VERT);
    }
    if (bar == SB_BOTH || bar == SB_HORZ) {
        if (style & WS_HSCROLL) draw_bar_now(hwnd, SB_HORZ);
    }
}

void track_scroll_bar(HWND hwnd, int hit, POINT screen) {
    int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    BarGeometry g = bar_geometry(hwnd, bar);
    int at = along(g, to_window(hwnd, screen));
    Part pressed = part_at(g, at);
    // Scrollability is checked separately because part_at still finds the arrows of a disabled
    // bar.
    if (pressed == Part::none || !scrollable(g.state)) return;
    SetCapture(hwnd);
    // Where within the thumb the mouse took hold, so that it does not jump to the mouse. Pressed
    // at 100 with the thumb at 92 the offset is 8, and moving to 110 puts the thumb at 102.
    int drag_offset = at - g.thumb_at;
    int track_pos = g.state.pos;
    if (pressed == Part::thumb) {
        std::lock_guard lock(drag_lock());
        current_drag() = Drag{hwnd, bar, g.thumb_at, track_pos};
    } else {
        // The timer runs from the press, whatever the first scroll takes.
        SetTimer(hwnd, repeat_timer, first_repeat_ms, nullptr);
        if (auto code = code_for(g, pressed, at)) send_scroll(hwnd, g.vertical, *code);
    }
    MSG msg;
    bool quit = false;
    // The window's own handlers run inside this loop and may destroy it or take the capture away;
    // either ends the tracking.
    while (GetCapture() == hwnd && IsWindow(hwnd)) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            quit = got == 0;
            break;
        }
        bool moved = msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE;
        bool released = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
        if (moved || released) {
            at = along(g, to_window(hwnd, mouse_screen_point(msg)));
            if (pressed == Part::thumb) {
                // Measured again on each move, because the application may change the range or
                // page while it handles SB_THUMBTRACK.
                BarGeometry now = bar_geometry(hwnd, bar);
                int room = now.length - 2 * now.arrow - now.thumb;
                int thumb_at = std::clamp(at - drag_offset, now.arrow, now.arrow + room);
                int pos = pos_from_thumb(now, thumb_at);
                {
                    std::lock_guard lock(drag_lock());
                    current_drag() = Drag{hwnd, bar, thumb_at, pos};
                }
                // The window hears of a move only when it reaches another position; several pixels
                // can map to the same one. A release sends no SB_THUMBTRACK, as its position goes
                // out with SB_THUMBPOSITION below.
                if (moved && pos != track_pos) {
                    track_pos = pos;
                    draw_bar_now(hwnd, bar);
                    send_scroll(hwnd, g.vertical, SB_THUMBTRACK, pos);
                }
                track_pos = pos;
            }
            if (released) break;
            continue;
        }
        if (msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == repeat_timer) {
            // Setting the same timer id replaces the first, longer delay with the short one.
            SetTimer(hwnd, repeat_timer, next_repeat_ms, nullptr);
            // A fresh geometry shows where the last scroll left the thumb, so paging stops once
            // the thumb lies under the mouse.
            BarGeometry now = bar_geometry(hwnd, bar);
            if (auto code = code_for(now, pressed, at)) send_scroll(hwnd, g.vertical, *code);
            continue;
        }
        // The loop owns the mouse and keyboard until the button goes up.
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) continue;
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) continue;
        if (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK) continue;
        DispatchMessageA(&msg);
    }
    if (pressed == Part::thumb) {
        {
            // The drag ends before SB_THUMBPOSITION is sent, so anything drawn by the handler uses
            // the stored position again rather than the mouse's.
            std::lock_guard lock(drag_lock());
            current_drag().reset();
        }
        if (IsWindow(hwnd)) send_scroll(hwnd, g.vertical, SB_THUMBPOSITION, track_pos);
    } else {
        KillTimer(hwnd, repeat_timer);
    }
    // The final redraw puts the thumb where the stored position says. If the application ignored
    // the drag, the thumb goes back to where it was.
    if (IsWindow(hwnd)) {
        send_scroll(hwnd, g.vertical, SB_ENDSCROLL);
        redraw_scroll_bar(hwnd, bar);
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    // WM_QUIT is posted again only after the timer, drag and capture are cleaned up, so that the
    // outer loop ends on it.
    if (quit) PostQuitMessage(int(msg.wParam));
}

} // namespace kvt::user::nonclient

using namespace kvt::user;

namespace {

// Points into the window, so hold window_lock while using the result. Any other bar code gives
// null; both callers rule that out beforehand.
ScrollBarState* state_of(Window& w, int bar) {
    return bar == SB_HORZ ? &w.hscroll : bar == SB_VERT ? &w.vscroll : nullptr;
}

} // namespace

extern "C" {

KVT_API int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
    // For SB_CTL the handle is that of a scroll bar control, which keeps its own state and is
    // asked by message.
    if (nBar == SB_CTL)
        return int(
            SendMessageA(hwnd, SBM_SETSCROLLINFO, WPARAM(redraw), reinterpret_cast<LPARAM>(lpsi)));
    WindowPtr w = find_window(hwnd);
    if (!w) return 0;
    if (!lpsi || (nBar != SB_HORZ && nBar != SB_VERT) || lpsi->cbSize != sizeof(SCROLLINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD bit = nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    bool show, has_bar, disable;
    int pos;
    {
        std::lock_guard lock(window_lock());
        ScrollBarState* s = state_of(*w, nBar);
        if (lpsi->fMask & SIF_RANGE) {
            // A reversed range is refused before any field is stored, so the bar keeps its old
            // state and its current position is returned.
            if (lpsi->nMax < lpsi->nMin) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return s->pos;
            }
            s->min = lpsi->nMin;
            s->max = lpsi->nMax;
        }
        if (lpsi->fMask & SIF_PAGE) s->page = lpsi->nPage;
        // A page larger than the whole range shows the whole range.
        int64_t span = int64_t(s->max) - s->min + 1;
        // For 0 to 99, a page of 500 becomes 100; the highest position is then 0 and the clamp
        // below moves the bar there.
        if (int64_t(s->page) > span) s->page = UINT(span);
        if (lpsi->fMask & SIF_POS) s->pos = lpsi->nPos;
        // Runs even without SIF_POS, because a new range or page can leave the old position out of
        // bounds. For 0 to 99 with a page of 10, position 95 becomes 90.
        s->pos = std::clamp(s->pos, s->min, nonclient::highest_position(*s));
        pos = s->pos;
        bool something_to_scroll = s->max > s->min && nonclient::highest_position(*s) > s->min;
        // With SIF_DISABLENOSCROLL a bar with nothing to scroll stays visible but disabled;
        // without it the bar is hidden.
        disable = !something_to_scroll && (lpsi->fMask & SIF_DISABLENOSCROLL);
        show = something_to_scroll || disable;
        if (disable)
            s->disabled_arrows = ESB_DISABLE_BOTH;
        else if (something_to_scroll && s->disabled_arrows == ESB_DISABLE_BOTH &&
                 (lpsi->fMask & SIF_DISABLENOSCROLL))
            s->disabled_arrows = ESB_ENABLE_BOTH;
        has_bar = w->style & bit;
    }
    // Done after window_lock is released, since showing or drawing a bar calls back into code that
    // takes the lock, as bar_geometry does.
    if (show != has_bar)
        ShowScrollBar(hwnd, nBar, show);
    else if (redraw && show)
        nonclient::redraw_scroll_bar(hwnd, nBar);
    return pos;
}

KVT_API BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
    if (nBar == SB_CTL)
        return BOOL(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    WindowPtr w = find_window(hwnd);
    if (!w) return FALSE;
    if (!lpsi || (nBar != SB_HORZ && nBar != SB_VERT) || lpsi->cbSize != sizeof(SCROLLINFO) ||
        !(lpsi->fMask & SIF_ALL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Read before window_lock is taken, so that drag_lock is never waited for while holding it.
    // bar_geometry keeps the two apart in the same way.
    std::optional<int> dragged = nonclient::dragged_track_pos(hwnd, nBar);
    std::lock_guard lock(window_lock());
    const ScrollBarState* s = state_of(*w, nBar);
    if (lpsi->fMask & SIF_RANGE) {
        lpsi->nMin = s->min;
        lpsi->nMax = s->max;
    }
    if (lpsi->fMask & SIF_PAGE) lpsi->nPage = s->page;
    if (lpsi->fMask & SIF_POS) lpsi->nPos = s->pos;
    // During a drag this is the full position under the mouse, not cut to 16 bits as in the scroll
    // messages. At other times it equals the stored position.
    if (lpsi->fMask & SIF_TRACKPOS) {
        lpsi->nTrackPos = dragged.value_or(s->pos);
    }
    return TRUE;
}

} // extern "C"
