// The cursor's state: where it is, what clips it, which cursor shows and the show count.
#include "cursor.h"

#include "window_internal.h"

#include <algorithm>
#include <mutex>

namespace kvt::user {
namespace {

struct CursorState {
    std::mutex mutex;
    POINT pos{};
    bool clipped = false;
    RECT clip{};
    HCURSOR current = nullptr;
    int show_count = 0;
};

CursorState& state() {
    static auto* s = new CursorState;
    return *s;
}

POINT clip_point(const CursorState& s, POINT p) {
    RECT limit = s.clipped ? s.clip : screen_rect();
    p.x = std::clamp<LONG>(p.x, limit.left, std::max(limit.left, limit.right - 1));
    p.y = std::clamp<LONG>(p.y, limit.top, std::max(limit.top, limit.bottom - 1));
    return p;
}

// The display shows the cursor over the window the mouse belongs to: the thread's capture
// window, else the one under the cursor.
void show_on_display(HCURSOR cursor) {
    HWND over = GetCapture();
    if (!over) over = WindowFromPoint(cursor_position());
    if (!over) return;
    HWND top = top_level_of(over);
    PointerShape shape = cursor_shape(cursor);
    IconPtr image = shape == PointerShape::none ? find_icon(cursor) : nullptr;
    std::lock_guard lock(window_lock());
    WindowPtr w = peek_window(top);
    if (w && w->presenter) w->presenter->show_cursor(shape, cursor, image);
}

} // namespace

POINT cursor_position() {
    std::lock_guard lock(state().mutex);
    return state().pos;
}

void move_cursor_to(POINT pt) {
    std::lock_guard lock(state().mutex);
    state().pos = clip_point(state(), pt);
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    HCURSOR old;
    {
        std::lock_guard lock(state().mutex);
        old = state().current;
        state().current = hCursor;
    }
    show_on_display(hCursor); // X cursors belong to windows: each one is told
    return old;
}

KVT_API HCURSOR WINAPI GetCursor(void) {
    std::lock_guard lock(state().mutex);
    return state().current;
}

KVT_API BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpPoint = cursor_position();
    return TRUE;
}

KVT_API BOOL WINAPI SetCursorPos(int X, int Y) {
    move_cursor_to(POINT{X, Y});
    return TRUE;
}

KVT_API BOOL WINAPI ClipCursor(const RECT* lpRect) {
    std::lock_guard lock(state().mutex);
    CursorState& s = state();
    if (!lpRect) {
        s.clipped = false;
    } else {
        RECT screen = screen_rect();
        RECT r;
        if (!IntersectRect(&r, lpRect, &screen))
            r = {lpRect->left, lpRect->top, lpRect->left + 1, lpRect->top + 1};
        s.clip = r;
        s.clipped = true;
    }
    s.pos = clip_point(s, s.pos);
    return TRUE;
}

} // extern "C"
