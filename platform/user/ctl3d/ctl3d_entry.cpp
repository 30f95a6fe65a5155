// The 3-D controls library as a stand-in: the layer's controls already have their own look,
// so registration and subclassing succeed and change nothing, and the colour hooks leave the
// colours to the dialog's defaults.
#include "ctl3d.h"

extern "C" {

// The version callers check for before they rely on the library: 2.31.
KVT_API WORD WINAPI Ctl3dGetVer(void) {
    return 0x0231;
}

KVT_API BOOL WINAPI Ctl3dRegister(HINSTANCE) {
    return TRUE;
}

KVT_API BOOL WINAPI Ctl3dUnregister(HINSTANCE) {
    return TRUE;
}

KVT_API BOOL WINAPI Ctl3dAutoSubclass(HINSTANCE) {
    return TRUE;
}

KVT_API BOOL WINAPI Ctl3dIsAutoSubclass(void) {
    return FALSE;
}

KVT_API BOOL WINAPI Ctl3dUnAutoSubclass(void) {
    return TRUE;
}

// The library draws nothing of its own, and says so to callers that ask.
KVT_API BOOL WINAPI Ctl3dEnabled(void) {
    return FALSE;
}

KVT_API BOOL WINAPI Ctl3dSubclassDlg(HWND hwndDlg, WORD) {
    return IsWindow(hwndDlg);
}

KVT_API BOOL WINAPI Ctl3dSubclassDlgEx(HWND hwndDlg, DWORD) {
    return IsWindow(hwndDlg);
}

KVT_API BOOL WINAPI Ctl3dSubclassCtl(HWND hwnd) {
    return IsWindow(hwnd);
}

KVT_API BOOL WINAPI Ctl3dSubclassCtlEx(HWND hwnd, int) {
    return IsWindow(hwnd);
}

KVT_API BOOL WINAPI Ctl3dColorChange(void) {
    return TRUE;
}

KVT_API BOOL WINAPI Ctl3dWinIniChange(void) {
    return TRUE;
}

// Null: the dialog procedure returns FALSE and the default colours apply.
KVT_API HBRUSH WINAPI Ctl3dCtlColor(HDC, LONG) {
    return nullptr;
}

KVT_API HBRUSH WINAPI Ctl3dCtlColorEx(UINT, WPARAM, LPARAM) {
    return nullptr;
}

KVT_API LONG WINAPI Ctl3dDlgFramePaint(HWND hwnd, UINT wm, WPARAM wParam, LPARAM lParam) {
    return LONG(DefWindowProcA(hwnd, wm, wParam, lParam));
}

KVT_API HBITMAP WINAPI Ctl3dSetStyle(HANDLE, LPSTR, WORD) {
    return nullptr;
}

} // extern "C"
