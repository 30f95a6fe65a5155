// Placeholder entry points until their windows land.
#include "kbdlay32.h"
#include "win/user.h"
extern "C" {
// Gives the library's exported names bodies with neutral results. The two create functions return
// a null window, which callers must take as a failed creation, and the window procedures hand
// their messages to DefWindowProcA, so a window using one gets standard behaviour only. The dialog
// procedure returns FALSE, leaving messages to the dialog manager.
KBDLAY32_API int WINAPI WEP(int) { return 1; }
KBDLAY32_API HWND WINAPI WsKeyCreate(LPKEYMAPRECORD, int, HWND, HWND, int) { return nullptr; }
KBDLAY32_API HWND WINAPI WsKeyPadCreate(LPKEYMAPRECORD, int, HWND, HWND, int) { return nullptr; }
KBDLAY32_API LRESULT WINAPI WsKeyProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API LRESULT WINAPI WsKeyClientProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API LRESULT WINAPI WsKeyStroke(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API LRESULT WINAPI WsKeyPadProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API LRESULT WINAPI WsKeyPadClientProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API LRESULT WINAPI WsKeyPadStroke(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API INT_PTR WINAPI WsMacroProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}
