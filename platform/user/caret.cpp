// The caret: one per thread, owned by a window, with a hide count that ShowCaret and
// HideCaret nest on. While shown it blinks on a thread timer, drawn by inverting its
// rectangle (or its bitmap) on the owner's surface, and it is off the surface whenever the
// owner paints or scrolls.
#include "caret.h"
#include "message_queue.h"
#include "window_internal.h"

#include "win/gdi.h"

using namespace kvt::user;

namespace {

// A caret bitmap of (HBITMAP)1 is the grey caret.
const HBITMAP grey_caret = reinterpret_cast<HBITMAP>(1);

struct Caret {
    HWND owner = nullptr;
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    POINT pos{};
    int hide_count = 1; // a new caret starts hidden
    bool drawn = false; // inverted on the surface now
    UINT_PTR timer = 0;
};

thread_local Caret caret;
UINT blink_time = 500;

bool owns_caret(HWND hwnd) {
    return caret.owner && (!hwnd || hwnd == caret.owner);
}

// Inverting twice restores the pixels: drawing and erasing are the same operation.
void invert_caret() {
    HDC dc = GetDC(caret.owner);
    if (!dc) return;
    if (caret.bitmap && caret.bitmap != grey_caret) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, caret.bitmap);
        BITMAP info{};
        GetObjectA(caret.bitmap, sizeof info, &info);
        BitBlt(dc, int(caret.pos.x), int(caret.pos.y), int(info.bmWidth), int(info.bmHeight),
               source, 0, 0, SRCINVERT);
        SelectObject(source, old);
        DeleteDC(source);
    } else {
        PatBlt(dc, int(caret.pos.x), int(caret.pos.y), caret.width, caret.height, DSTINVERT);
    }
    ReleaseDC(caret.owner, dc);
    caret.drawn = !caret.drawn;
}

void erase_caret() {
    if (caret.drawn) invert_caret();
}

void stop_blinking() {
    if (caret.timer) KillTimer(nullptr, caret.timer);
    caret.timer = 0;
}

void CALLBACK blink(HWND, UINT, UINT_PTR, DWORD) {
    if (!caret.owner || !peek_window(caret.owner)) {
        // The owner went away without destroying its caret.
        stop_blinking();
        caret = Caret{};
        return;
    }
    if (caret.hide_count == 0) invert_caret();
}

// Shows the caret at once and starts a full blink period, as moving or showing it does.
void restart_blinking() {
    stop_blinking();
    if (caret.hide_count != 0) return;
    if (!caret.drawn) invert_caret();
    caret.timer = SetTimer(nullptr, 0, blink_time, blink);
}

void destroy_caret() {
    erase_caret();
    stop_blinking();
    caret = Caret{};
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
    WindowPtr w = find_window(hWnd);
    if (!w) return FALSE;
    {
        std::lock_guard lock(window_lock());
        if (w->thread != current_queue().thread_id) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    destroy_caret();
    caret.owner = hWnd;
    caret.bitmap = hBitmap;
    caret.width = nWidth ? nWidth : GetSystemMetrics(SM_CXBORDER);
    caret.height = nHeight ? nHeight : GetSystemMetrics(SM_CYBORDER);
    if (hBitmap && hBitmap != grey_caret) {
        BITMAP info{};
        if (GetObjectA(hBitmap, sizeof info, &info)) {
            caret.width = int(info.bmWidth);
            caret.height = int(info.bmHeight);
        }
    }
    return TRUE;
}

KVT_API BOOL WINAPI DestroyCaret(void) {
    if (!caret.owner) return FALSE;
    destroy_caret();
    return TRUE;
}

KVT_API BOOL WINAPI SetCaretPos(int X, int Y) {
    if (!caret.owner) return FALSE;
    if (caret.pos.x == X && caret.pos.y == Y) return TRUE;
    erase_caret();
    caret.pos = {X, Y};
    restart_blinking();
    return TRUE;
}

KVT_API BOOL WINAPI GetCaretPos(LPPOINT lpPoint) {
    if (!lpPoint) return FALSE;
    *lpPoint = caret.pos;
    return TRUE;
}

KVT_API BOOL WINAPI ShowCaret(HWND hWnd) {
    if (!owns_caret(hWnd) || caret.hide_count == 0) return FALSE;
    if (--caret.hide_count == 0) restart_blinking();
    return TRUE;
}

KVT_API BOOL WINAPI HideCaret(HWND hWnd) {
    if (!owns_caret(hWnd)) return FALSE;
    if (caret.hide_count++ == 0) {
        erase_caret();
        stop_blinking();
    }
    return TRUE;
}

KVT_API UINT WINAPI GetCaretBlinkTime(void) {
    return blink_time;
}

} // extern "C"

namespace kvt::user {

void destroy_caret_of(HWND hwnd) {
    if (hwnd && caret.owner == hwnd) destroy_caret();
}

} // namespace kvt::user
