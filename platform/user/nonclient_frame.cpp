// The frame of a window: its border, caption with title and buttons, and client edge; where
// each lies, what WM_NCHITTEST reports for it, how WM_NCPAINT and WM_NCACTIVATE draw it, and
// what pressing the mouse on it does.
#include "menus/menu.h"
#include "messages.h"
#include "nonclient.h"
#include "window_internal.h"
#include "win/gdi.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

namespace kvt::user::nonclient {
namespace {

// The right and bottom edges are outside, so two parts that touch never both claim a point. An
// empty rectangle contains no point, which lets hit_test try every part without first asking
// whether the window has it.
bool contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A colour index passed as a brush must be one higher than the index, because index 0 would
// otherwise be a null handle.
HBRUSH colour(int index) {
    return reinterpret_cast<HBRUSH>(INT_PTR(index + 1)); // the GDI draws these in system colours
}

// Empty and inverted rectangles are dropped here, so callers may compute bands from a very small
// window without checking them first.
void fill(HDC dc, RECT r, int index) {
    if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, colour(index));
}

// A one-pixel outline, lit from the top left.
void outline(HDC dc, const RECT& r, int top_left, int bottom_right) {
    // The top and left lines stop one pixel short, which leaves the top-right and bottom-left
    // corners to the bottom-right colour. In a 10 by 10 box at 0,0 the top line covers x 0 to 8,
    // and the bottom line covers x 0 to 9.
    fill(dc, {r.left, r.top, r.right - 1, r.top + 1}, top_left);
    fill(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, top_left);
    fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
    fill(dc, {r.right - 1, r.top, r.right, r.bottom}, bottom_right);
}

RECT deflated(RECT r, int by) {
    InflateRect(&r, -by, -by);
    return r;
}

// The windows whose frame was last drawn active, as WM_NCACTIVATE left them.
std::mutex& active_lock() {
    // Never deleted, so that code still running while the process exits cannot meet a destroyed
    // mutex. The set below is kept the same way.
    static auto* m = new std::mutex;
    return *m;
}
// Take active_lock around each use. WM_NCACTIVATE adds and removes handles and WM_NCDESTROY
// removes them for good.
std::set<HWND>& active_frames() {
    static auto* s = new std::set<HWND>;
    return *s;
}

enum class Glyph { system, minimize, maximize, restore, close };

void draw_glyph(HDC dc, const RECT& b, Glyph glyph, bool enabled) {
    int text = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    int w = b.right - b.left, h = b.bottom - b.top;
    int cx = b.left + w / 2, cy = b.top + h / 2;
    switch (glyph) {
    case Glyph::system:
        fill(dc, {b.left + 3, cy - 1, b.right - 3, cy + 1}, text);
        break;
    case Glyph::minimize:
        fill(dc, {b.left + 4, b.bottom - 5, b.right - 5, b.bottom - 3}, text);
        break;
    case Glyph::maximize: {
        RECT box{b.left + 3, b.top + 3, b.right - 4, b.bottom - 3};
        outline(dc, box, text, text);
        fill(dc, {box.left, box.top, box.right, box.top + 2}, text);
        break;
    }
    // The front box is filled with the face colour after the back box is outlined, so it hides the
    // lines behind it. The order of these three calls matters.
    case Glyph::restore: {
        RECT back{b.left + 6, b.top + 3, b.right - 3, b.bottom - 6};
        RECT front{b.left + 3, b.top + 6, b.right - 6, b.bottom - 3};
        outline(dc, back, text, text);
        fill(dc, front, COLOR_BTNFACE);
        outline(dc, front, text, text);
        break;
    }
    case Glyph::close: {
        // Two diagonals of two-pixel steps, kept four pixels clear of the button's edges. A 16 by
        // 16 button gives half = 4 and so nine rows; a button less than 8 pixels wide or high
        // gives a negative half and no cross.
        int half = std::min(w, h) / 2 - 4;
        for (int i = -half; i <= half; ++i) {
            fill(dc, {cx + i - 1, cy + i, cx + i + 1, cy + i + 1}, text);
            fill(dc, {cx - i - 1, cy + i, cx - i + 1, cy + i + 1}, text);
        }
        break;
    }
    }
}

void draw_button(HDC dc, const RECT& b, Glyph glyph, bool enabled) {
    // A part the window lacks arrives as an empty rectangle, so draw_frame can pass all its
    // buttons without testing them.
    if (IsRectEmpty(&b)) return;
    RECT face = b;
    DrawEdge(dc, &face, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
    draw_glyph(dc, b, glyph, enabled);
}

// A caption button acts when the button goes up over it again, as a push button does.
bool pressed_and_released(HWND hwnd, LRESULT hit) {
    // Blocks in a message loop until the button goes up. The release point is tested against a
    // newly computed layout, since messages dispatched meanwhile may have moved or resized the
    // window. Escape or a lost capture counts as no click.
    POINT up{};
    if (!wait_for_release(hwnd, &up, nullptr, nullptr)) return false;
    return hit_test(hwnd, up) == hit;
}

void on_left_button_down(HWND hwnd, WPARAM hit, POINT screen) {
    DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
    switch (hit) {
    case HTCAPTION:
        // A maximised or minimised window is not dragged by its caption.
        if (style & (WS_MAXIMIZE | WS_MINIMIZE)) return;
        track_size_move(hwnd, HTCAPTION, screen);
        return;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTBOTTOM:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        // The hit code comes from the message's wparam, which any sender can fill in, so the style
        // is checked here again even though hit_test reports sizing codes only for a sizing frame.
        if ((style & WS_MAXIMIZE) || !(style & WS_THICKFRAME)) return;
        track_size_move(hwnd, LRESULT(hit), screen);
        return;
    case HTCLOSE:
        // The menu is asked first, so a greyed close button never starts the mouse loop.
        if (menus::system_menu_allows_close(hwnd) && pressed_and_released(hwnd, HTCLOSE))
            send_message(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    case HTMINBUTTON:
        // On a minimised window this button shows the restore glyph and sends SC_RESTORE, so it
        // works there even without WS_MINIMIZEBOX.
        if ((style & (WS_MINIMIZEBOX | WS_MINIMIZE)) && pressed_and_released(hwnd, HTMINBUTTON))
            send_message(hwnd, WM_SYSCOMMAND, (style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE, 0);
        return;
    case HTMAXBUTTON:
        if ((style & WS_MAXIMIZEBOX) && pressed_and_released(hwnd, HTMAXBUTTON))
            send_message(hwnd, WM_SYSCOMMAND, (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, 0);
        return;
    case HTVSCROLL:
    case HTHSCROLL:
        track_scroll_bar(hwnd, int(hit), screen);
        return;
    default:
        return;
    }
}

} // namespace

bool wait_for_release(HWND hwnd, POINT* released_at, void (*on_move)(HWND, POINT, void*),
                      void* context) {
    // With the capture, the button's release reaches this thread even when the mouse has left the
    // window. The capture is also the loop's condition: when a dispatched handler gives it away,
    // the loop ends and the result is false.
    SetCapture(hwnd);
    bool released = false;
    MSG msg;
    while (GetCapture() == hwnd) {
        // No window filter is given, so timers and paints for the thread's other windows are still
        // served while the button is held.
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // This loop has consumed WM_QUIT, so it is posted again for the outer message loop to
            // end on. An error (-1) just leaves the loop.
            if (got == 0) PostQuitMessage(int(msg.wParam));
            break;
        }
        POINT at = mouse_screen_point(msg);
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
            if (on_move) on_move(hwnd, at, context);
            continue;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
            *released_at = at;
            released = true;
            break;
        }
        // Escape has to be tested before the next line, which swallows all keyboard messages.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) continue;
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) continue;
        DispatchMessageA(&msg);
    }
    // Released only if still held, because another window may have taken the capture in the
    // meantime.
    if (GetCapture() == hwnd) ReleaseCapture();
    return released;
}

// Where the mouse was when the message was made: a client message's own coordinates are
// relative to where the window was then, which a move has since changed.
POINT mouse_screen_point(const MSG& msg) {
    return msg.pt;
}

// Works out each part afresh from the window's style and rectangles, and keeps nothing between
// calls. A window that is gone gives an all-empty layout, which hit-tests and draws as nothing.
FrameLayout frame_layout(HWND hwnd) {
    FrameLayout l;
    WindowPtr w = peek_window(hwnd);
    if (!w) return l;
    DWORD style, ex_style;
    RECT wr, cr;
    {
        // The four values are copied under one lock so that they belong together. The calls
        // further down run without the lock.
        std::lock_guard lock(window_lock());
        style = w->style;
        ex_style = w->ex_style;
        wr = w->window_rect;
        cr = w->client_rect;
    }
    int width = wr.right - wr.left, height = wr.bottom - wr.top;
    l.window = {0, 0, width, height};
    l.client = cr;
    // Both rectangles are held in the same coordinate space, so subtracting the window's top left
    // turns the client rectangle into window coordinates.
    OffsetRect(&l.client, -wr.left, -wr.top);
    // The first match wins: a sizing frame, then a dialog frame, then a thin border. WS_CAPTION
    // includes WS_DLGFRAME, so a captioned window that is not sizable gets the dialog frame's
    // width.
    if (style & WS_THICKFRAME) {
        l.frame = GetSystemMetrics(SM_CXFRAME);
        l.sizing = true;
    } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
        l.frame = GetSystemMetrics(SM_CXDLGFRAME);
    } else if (style & WS_BORDER) {
        l.frame = GetSystemMetrics(SM_CXBORDER);
    }
    // A minimised window is its caption alone, with the restore button where minimise was;
    // it is not sized.
    const bool minimized = style & WS_MINIMIZE;
    if (minimized) l.sizing = false;
    int f = l.frame;
    int top = f;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Testing for a non-zero result would give
    // a caption to windows with only one of them.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        l.caption = {f, f, width - f,
                     minimized ? std::max(f, height - f) : f + GetSystemMetrics(SM_CYCAPTION) - 1};
        top = l.caption.bottom;
        // With a frame of 4, SM_CYCAPTION of 19 and a width of 200, the caption runs from y 4 to
        // 22 and x 4 to 196, and size is 16. Close then lies at x 178 to 194, maximise at 160 to
        // 176 and minimise at 144 to 160.
        int size = std::max<int>(0, l.caption.bottom - l.caption.top - 2);
        if (style & WS_SYSMENU) {
            l.system_button = {l.caption.left + 1, l.caption.top + 1, l.caption.left + 1 + size,
                               l.caption.top + 1 + size};
            l.close_button = {l.caption.right - 2 - size, l.caption.top + 1, l.caption.right - 2,
                              l.caption.top + 1 + size};
            // Either style brings both buttons; draw_frame greys the one whose style is missing. A
            // minimise button therefore exists whenever a maximise button does.
            if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
                l.maximize_button = l.close_button;
                OffsetRect(&l.maximize_button, -(size + 2), 0);
                l.minimize_button = l.maximize_button;
                OffsetRect(&l.minimize_button, -size, 0);
            }
        }
    }
    // From here on a minimised window's parts stay empty, so it reports no hits on a menu bar or
    // scroll bars.
    if (minimized) return l;
    l.menu_bar = menus::menu_bar_rect(hwnd);
    if (ex_style & WS_EX_CLIENTEDGE) l.client_edge = {f, top, width - f, height - f};
    // The bars are placed just outside the client rectangle's right and bottom edges, so the
    // stored client rectangle must already leave room for them.
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    if (style & WS_VSCROLL)
        l.vscroll = {l.client.right, l.client.top, l.client.right + cx, l.client.bottom};
    if (style & WS_HSCROLL)
        l.hscroll = {l.client.left, l.client.bottom, l.client.right, l.client.bottom + cy};
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
        l.size_box = {l.client.right, l.client.bottom, l.client.right + cx, l.client.bottom + cy};
    return l;
}

void request_frame_paint(HWND hwnd) {
    // Drawn at once, as Win32 does while it moves or shows a window, so that nothing is left
    // owed once the window is validated.
    if (IsWindowVisible(hwnd) && has_frame(hwnd)) send_message(hwnd, WM_NCPAINT, 1, 0);
}

// True as soon as anything takes space from the client area, be it a border, caption, menu bar or
// scroll bar. A window that is gone compares two empty rectangles and gives false.
bool has_frame(HWND hwnd) {
    FrameLayout l = frame_layout(hwnd);
    return !EqualRect(&l.window, &l.client);
}

// Tests the outer window, then the client area, then the border, then the parts within. The order
// settles overlaps, so a new part has to be placed with care.
LRESULT hit_test(HWND hwnd, POINT screen) {
    WindowPtr w = peek_window(hwnd);
    if (!w) return HTNOWHERE;
    POINT origin;
    {
        std::lock_guard lock(window_lock());
        origin = window_origin_on_screen(*w);
    }
    FrameLayout l = frame_layout(hwnd);
    POINT p{screen.x - origin.x, screen.y - origin.y};
    if (!contains(l.window, p)) return HTNOWHERE;
    if (contains(l.client, p)) return HTCLIENT;
    int width = l.window.right, height = l.window.bottom;
    // The point is known to be inside the window, so with a frame width of 0 none of these four
    // can be true.
    bool left = p.x < l.frame, right = p.x >= width - l.frame;
    bool top = p.y < l.frame, bottom = p.y >= height - l.frame;
    if (left || right || top || bottom) {
        if (!l.sizing) return HTBORDER;
        // Along an edge, the part near a corner sizes both ways, as the grips of Win32 do.
        int corner = GetSystemMetrics(SM_CYCAPTION) + l.frame;
        // With SM_CYCAPTION of 19 and a frame of 4, corner is 23: a point at 10,2 gives HTTOPLEFT
        // and one at 50,2 in a wide window gives HTTOP. In a window too narrow for two corners the
        // left one wins, because it is tested first.
        bool near_left = p.x < corner, near_right = p.x >= width - corner;
        bool near_top = p.y < corner, near_bottom = p.y >= height - corner;
        if (top) return near_left ? HTTOPLEFT : near_right ? HTTOPRIGHT : HTTOP;
        if (bottom) return near_left ? HTBOTTOMLEFT : near_right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left) return near_top ? HTTOPLEFT : near_bottom ? HTBOTTOMLEFT : HTLEFT;
        return near_top ? HTTOPRIGHT : near_bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    // The buttons lie inside the caption's rectangle, so they must be tested before it or they
    // would all report HTCAPTION.
    if (contains(l.close_button, p)) return HTCLOSE;
    if (contains(l.maximize_button, p)) return HTMAXBUTTON;
    if (contains(l.minimize_button, p)) return HTMINBUTTON;
    if (contains(l.system_button, p)) return HTSYSMENU;
    if (contains(l.caption, p)) return HTCAPTION;
    if (contains(l.menu_bar, p)) return HTMENU;
    if (contains(l.vscroll, p)) return HTVSCROLL;
    if (contains(l.hscroll, p)) return HTHSCROLL;
    if (contains(l.size_box, p)) return HTSIZE;
    // What is left belongs to no part, such as the client edge.
    return HTBORDER;
}

bool is_frame_active(HWND hwnd) {
    std::lock_guard lock(active_lock());
    return active_frames().count(hwnd) != 0;
}

void draw_frame(HWND hwnd, bool active) {
    WindowPtr w = peek_window(hwnd);
    if (!w || !IsWindowVisible(hwnd)) return;
    DWORD style, ex_style;
    std::string title;
    {
        // The title is copied under the lock, so a change of text during drawing cannot pull the
        // string away.
        std::lock_guard lock(window_lock());
        style = w->style;
        ex_style = w->ex_style;
        title = w->text;
    }
    FrameLayout l = frame_layout(hwnd);
    if (EqualRect(&l.window, &l.client)) return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    int f = l.frame;
    if (f == 1) {
        outline(dc, l.window, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
    } else if (f > 1) {
        int band = l.sizing ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_BTNFACE;
        // Starts at 2 because the raised edge drawn next covers the outer two pixels. A frame of 4
        // gets bands at 2 and 3, and a frame of 2 gets none.
        for (int i = 2; i < f; ++i) outline(dc, deflated(l.window, i), band, band);
        RECT edge = l.window;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    }
    if (!IsRectEmpty(&l.caption)) {
        fill(dc, l.caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        // The line under the caption separates it from the menu bar or client area.
        fill(dc, {l.caption.left, l.caption.bottom - 1, l.caption.right, l.caption.bottom},
             COLOR_BTNFACE);
        RECT text = l.caption;
        text.left = IsRectEmpty(&l.system_button) ? text.left + 4 : l.system_button.right + 4;
        // The title ends at the leftmost button on the right-hand side. Minimise is that button
        // whenever maximise exists, so maximise need not be tested.
        LONG right_end = !IsRectEmpty(&l.minimize_button) ? l.minimize_button.left
                         : !IsRectEmpty(&l.close_button)  ? l.close_button.left
                                                          : l.caption.right;
        text.right = right_end - 2;
        text.bottom -= 1;
        HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        if (!title.empty() && text.right > text.left)
            DrawTextA(dc, title.c_str(), int(title.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, old_font);
        draw_button(dc, l.system_button, Glyph::system, true);
        if (style & WS_MINIMIZE)
            draw_button(dc, l.minimize_button, Glyph::restore, true);
        else
            draw_button(dc, l.minimize_button, Glyph::minimize, style & WS_MINIMIZEBOX);
        draw_button(dc, l.maximize_button, (style & WS_MAXIMIZE) ? Glyph::restore : Glyph::maximize,
                    style & WS_MAXIMIZEBOX);
        // Asks the same question as the click handler, so the button looks grey exactly when
        // pressing it does nothing.
        draw_button(dc, l.close_button, Glyph::close, menus::system_menu_allows_close(hwnd));
    }
    if (!IsRectEmpty(&l.client_edge)) {
        RECT edge = l.client_edge;
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    } else if ((ex_style & WS_EX_WINDOWEDGE) && f == 0) {
        RECT edge = l.window;
        DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    }
    if (style & WS_VSCROLL) draw_scroll_bar(hwnd, dc, SB_VERT);
    if (style & WS_HSCROLL) draw_scroll_bar(hwnd, dc, SB_HORZ);
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) draw_scroll_bar(hwnd, dc, SB_BOTH);
    ReleaseDC(hwnd, dc);
}

bool default_nonclient_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                               LRESULT* result) {
    switch (message) {
    // Screen coordinates are signed: on a monitor left of the primary one, x = -10 arrives as the
    // word 65526, and only the cast to SHORT turns it back.
    case WM_NCHITTEST:
        *result = hit_test(hwnd, POINT{SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))});
        return true;
    case WM_NCPAINT:
        // WM_NCPAINT does not say whether the window is active, so the state last recorded by
        // WM_NCACTIVATE decides the colours.
        draw_frame(hwnd, is_frame_active(hwnd));
        *result = 0;
        return true;
    case WM_NCACTIVATE: {
        {
            std::lock_guard lock(active_lock());
            if (wparam)
                active_frames().insert(hwnd);
            else
                active_frames().erase(hwnd);
        }
        // An lparam of -1 asks for no repaint. The state is recorded all the same, so the next
        // WM_NCPAINT uses the right colours.
        if (lparam != -1) draw_frame(hwnd, wparam != 0);
        *result = TRUE;
        return true;
    }
    case WM_NCLBUTTONDOWN:
        // May run a whole mouse loop, so by the time it returns the window can have been moved,
        // closed or destroyed.
        on_left_button_down(hwnd, wparam, POINT{SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))});
        *result = 0;
        return true;
    case WM_NCLBUTTONDBLCLK: {
        // The minimised case comes before the maximise box, so double-clicking the caption of a
        // minimised window restores it rather than maximising it.
        DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
        if (wparam == HTSYSMENU && menus::system_menu_allows_close(hwnd))
            send_message(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (wparam == HTCAPTION && (style & WS_MINIMIZE))
            send_message(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        else if (wparam == HTCAPTION && (style & WS_MAXIMIZEBOX))
            send_message(hwnd, WM_SYSCOMMAND, (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, 0);
        else if (wparam == HTVSCROLL || wparam == HTHSCROLL)
            track_scroll_bar(hwnd, int(wparam),
                             POINT{SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))});
        *result = 0;
        return true;
    }
    case WM_NCDESTROY: {
        std::lock_guard lock(active_lock());
        // Window handles can be reused, and a leftover entry would make a new window start out
        // drawn as active. Returning false lets the caller carry on with its own handling of the
        // message.
        active_frames().erase(hwnd);
        return false;
    }
    default:
        return false;
    }
}

} // namespace kvt::user::nonclient

void kvt::user::nonclient::draw_caption_button(HDC dc, const RECT& button, CaptionButton which,
                                               bool enabled) {
    // Every value not named here falls through to the close glyph, so a new CaptionButton needs
    // its own line.
    const Glyph glyph = which == CaptionButton::system     ? Glyph::system
                        : which == CaptionButton::minimize ? Glyph::minimize
                        : which == CaptionButton::restore  ? Glyph::restore
                                                           : Glyph::close;
    draw_button(dc, button, glyph, enabled);
}
