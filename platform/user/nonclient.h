// The non-client area: where the frame, caption, caption buttons, menu bar and window scroll
// bars of a window lie, how they are drawn, and what DefWindowProc does with the WM_NC*
// messages and mouse actions on them.
#pragma once

#include "window.h"
#include "win/user.h"

#include <algorithm>
#include <optional>

namespace kvt::user::nonclient {

// A caption button as the frame draws it; the menu bar draws a maximized MDI child's with it.
// A disabled one has a grey glyph.
enum class CaptionButton { system, minimize, restore, close };
void draw_caption_button(HDC dc, const RECT& button, CaptionButton which, bool enabled);

// The parts of a window, in window coordinates (0,0 at the window's top left). A part the
// window lacks is an empty rectangle.
struct FrameLayout {
    RECT window{};
    int frame = 0;       // the width of the outer border
    bool sizing = false; // WS_THICKFRAME
    RECT caption{};
    RECT system_button{};
    RECT minimize_button{};
    RECT maximize_button{};
    RECT close_button{};
    RECT menu_bar{};
    RECT client_edge{}; // the outer rectangle of WS_EX_CLIENTEDGE
    RECT vscroll{};
    RECT hscroll{};
    RECT size_box{}; // where both scroll bars meet
    RECT client{};
};

FrameLayout frame_layout(HWND hwnd);

// WM_NCHITTEST for a point in screen coordinates.
LRESULT hit_test(HWND hwnd, POINT screen);

// Pumps the thread's messages while the left button is held; returns where it went up, or
// nothing when the capture was lost or the loop must end (Escape).
bool wait_for_release(HWND hwnd, POINT* released_at, void (*on_move)(HWND, POINT, void*),
                      void* context);

// Moves (HTCAPTION) or sizes (an edge or corner's hit code) the window with the mouse from
// `start` until the button goes up, as Win32's move/size loop does: WM_ENTERSIZEMOVE, then
// WM_MOVING or WM_SIZING for each step within WM_GETMINMAXINFO's limits, WM_EXITSIZEMOVE.
// Escape puts the window back.
void track_size_move(HWND hwnd, LRESULT hit, POINT start);

// Draws the whole non-client area; `active` picks the caption's colours.
void draw_frame(HWND hwnd, bool active);
bool is_frame_active(HWND hwnd);

// Sends WM_NCPAINT to a shown window whose frame moved, changed size or was shown.
void request_frame_paint(HWND hwnd);

// Whether the window has anything outside its client area to draw.
bool has_frame(HWND hwnd);

// Where a mouse message happened, in screen coordinates.
POINT mouse_screen_point(const MSG& msg);

// DefWindowProc's handling of the non-client messages: true (and *result) when handled.
bool default_nonclient_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                               LRESULT* result);

// ---- Window scroll bars (nonclient_scroll.cpp) -----------------------------------------------
// The brush of a scroll bar's track, with the colours it needs selected into `dc`: while the
// scroll-bar colour is the face colour (the classic scheme), a checker of the face and the
// highlight; otherwise the scroll-bar colour itself.
HBRUSH scroll_track_brush(HDC dc);
// Draws one bar (SB_HORZ or SB_VERT) into a window DC; draws the size box with SB_BOTH.
void draw_scroll_bar(HWND hwnd, HDC window_dc, int bar);
// Draws the bar now on the window (after its state changed with bRedraw).
void redraw_scroll_bar(HWND hwnd, int bar);
// Runs the mouse loop for a button press on a bar (hit is HTVSCROLL or HTHSCROLL) until the
// button goes up, sending WM_VSCROLL/WM_HSCROLL.
void track_scroll_bar(HWND hwnd, int hit, POINT screen);
// The position the thumb is dragged to while the mouse holds it.
std::optional<int> dragged_track_pos(HWND hwnd, int bar);

// The highest position a bar can take: with a page, the last page ends at the range's end.
inline int highest_position(const ScrollBarState& s) {
    int page = int(s.page);
    return std::max(s.min, page > 0 ? s.max - page + 1 : s.max);
}

} // namespace kvt::user::nonclient
