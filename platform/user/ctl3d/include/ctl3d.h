// The 3-D controls library's interface: registration, automatic and explicit subclassing of
// dialogs and controls, and the colour hooks a dialog procedure may call.
#pragma once

#include "win/user.h"

extern "C" {

#define CTL3D_ALL 0xFFFF

WORD WINAPI Ctl3dGetVer(void);
BOOL WINAPI Ctl3dRegister(HINSTANCE hinstApp);
BOOL WINAPI Ctl3dUnregister(HINSTANCE hinstApp);
BOOL WINAPI Ctl3dAutoSubclass(HINSTANCE hinstApp);
BOOL WINAPI Ctl3dIsAutoSubclass(void);
BOOL WINAPI Ctl3dUnAutoSubclass(void);
BOOL WINAPI Ctl3dEnabled(void);
BOOL WINAPI Ctl3dSubclassDlg(HWND hwndDlg, WORD grbit);
BOOL WINAPI Ctl3dSubclassDlgEx(HWND hwndDlg, DWORD grbit);
BOOL WINAPI Ctl3dSubclassCtl(HWND hwnd);
BOOL WINAPI Ctl3dSubclassCtlEx(HWND hwnd, int ct);
BOOL WINAPI Ctl3dColorChange(void);
BOOL WINAPI Ctl3dWinIniChange(void);
HBRUSH WINAPI Ctl3dCtlColor(HDC hdc, LONG hwnd);
HBRUSH WINAPI Ctl3dCtlColorEx(UINT wm, WPARAM wParam, LPARAM lParam);
LONG WINAPI Ctl3dDlgFramePaint(HWND hwnd, UINT wm, WPARAM wParam, LPARAM lParam);
HBITMAP WINAPI Ctl3dSetStyle(HANDLE hinst, LPSTR lpszName, WORD wStyle);

} // extern "C"
