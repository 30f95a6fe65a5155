// Placeholder entry points until their windows and dialogs land.
#include "kbdlay32.h"
#include "win/user.h"
extern "C" {
// Neutral bodies for exported functions, holding no state. The map loader returns 0, its failure
// result, without touching the record or the path, and the create functions return a null window.
// The window procedures pass messages on to DefWindowProcA, and the dialog procedures return FALSE
// so that the dialog manager applies its defaults.
KBDLAY32_API int WINAPI SetupGUIKeyboardMap(HWND, LPKEYMAPRECORD, LPSTR) { return 0; }
KBDLAY32_API HWND WINAPI WsCSCreate(LPKEYMAPRECORD, int, HWND, HWND, int) { return nullptr; }
KBDLAY32_API HWND WINAPI WsFnListCreate(LPKEYMAPRECORD, int, HWND, HWND, int) { return nullptr; }
KBDLAY32_API LRESULT WINAPI WsFnListProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API LRESULT WINAPI WsCSProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API LRESULT WINAPI WsC0CSProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API LRESULT WINAPI WsLeftCSProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API LRESULT WINAPI WsRightCSProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
KBDLAY32_API INT_PTR WINAPI WsNewKeyPad(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
KBDLAY32_API INT_PTR WINAPI WsNewKeyboard(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}
