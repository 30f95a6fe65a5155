// The caret's state: one per thread, owned by a window, with a hide count that ShowCaret and
// HideCaret nest on. Its blinking and drawing come with the display.
#include "message_queue.h"
#include "window_internal.h"

using namespace kvt::user;

namespace {

struct Caret {
    HWND owner = nullptr;
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    POINT pos{};
    int hide_count = 1; // a new caret starts hidden
};

thread_local Caret caret;
UINT blink_time = 530;

bool owns_caret(HWND hwnd) {
    return caret.owner && (!hwnd || hwnd == caret.owner);
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
    if (!find_window(hWnd)) return FALSE;
    caret = Caret{};
    caret.owner = hWnd;
    caret.bitmap = hBitmap;
    caret.width = nWidth ? nWidth : GetSystemMetrics(SM_CXBORDER);
    caret.height = nHeight ? nHeight : GetSystemMetrics(SM_CYBORDER);
    return TRUE;
}

KVT_API BOOL WINAPI DestroyCaret(void) {
    if (!caret.owner) return FALSE;
    caret = Caret{};
    return TRUE;
}

KVT_API BOOL WINAPI SetCaretPos(int X, int Y) {
    if (!caret.owner) return FALSE;
    caret.pos = {X, Y};
    return TRUE;
}

KVT_API BOOL WINAPI GetCaretPos(LPPOINT lpPoint) {
    if (!lpPoint) return FALSE;
    *lpPoint = caret.pos;
    return TRUE;
}

KVT_API BOOL WINAPI ShowCaret(HWND hWnd) {
    if (!owns_caret(hWnd) || caret.hide_count == 0) return FALSE;
    --caret.hide_count;
    return TRUE;
}

KVT_API BOOL WINAPI HideCaret(HWND hWnd) {
    if (!owns_caret(hWnd)) return FALSE;
    ++caret.hide_count;
    return TRUE;
}

KVT_API UINT WINAPI GetCaretBlinkTime(void) {
    return blink_time;
}

KVT_API BOOL WINAPI SetCaretBlinkTime(UINT uMSeconds) {
    blink_time = uMSeconds;
    return TRUE;
}

} // extern "C"

namespace kvt::user {

// Whether the caret is showing now (tests and the painter ask).
bool caret_visible(HWND hwnd) {
    return caret.owner == hwnd && caret.hide_count == 0;
}

} // namespace kvt::user
