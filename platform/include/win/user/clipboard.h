// The clipboard, shared by every process of the desktop, and the window functions that
// reach across processes: finding top-level windows, sends with a timeout, and message
// numbers registered for the whole desktop.
#pragma once

#include "win/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Across processes ---------------------------------------------------------------------
#define SMTO_NORMAL 0x0000
// These flags are separate bits and combine with |; SMTO_BLOCK | SMTO_ABORTIFHUNG is 0x0003.
// SMTO_NORMAL is 0, so it adds nothing and cannot be tested with &.
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

KVT_API HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
KVT_API HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass,
                                  LPCSTR lpszWindow);
// The return value tells whether the send completed, and the window procedure's own answer comes
// back through lpdwResult. A window that answers 0 can therefore be told from a timeout.
KVT_API LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam,
                                           UINT fuFlags, UINT uTimeout, PDWORD_PTR lpdwResult);
KVT_API UINT WINAPI RegisterWindowMessageA(LPCSTR lpString);
#define FindWindow FindWindowA
#define FindWindowEx FindWindowExA
#define SendMessageTimeout SendMessageTimeoutA
#define RegisterWindowMessage RegisterWindowMessageA

// ---- Clipboard ----------------------------------------------------------------------------
#define ERROR_CLIPBOARD_NOT_OPEN 1418L

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_DSPMETAFILEPICT 0x0083
#define CF_DSPENHMETAFILE 0x008E
// Both ends belong to the range: 0x0200 to 0x02FF gives 256 private formats. Private handles are
// not freed when the clipboard is emptied, so their owner must do that.
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

KVT_API BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
KVT_API BOOL WINAPI CloseClipboard(void);
KVT_API BOOL WINAPI EmptyClipboard(void);
// On success hMem passes to the system and the caller must not free it. A null hMem promises the
// data for later, when WM_RENDERFORMAT asks for it.
KVT_API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
KVT_API HANDLE WINAPI GetClipboardData(UINT uFormat);
KVT_API BOOL WINAPI IsClipboardFormatAvailable(UINT format);
// Start with 0 and pass back the previous result. A result of 0 means either the end of the list
// or a failure, and the last error tells them apart.
KVT_API UINT WINAPI EnumClipboardFormats(UINT format);
KVT_API int WINAPI CountClipboardFormats(void);
KVT_API HWND WINAPI GetClipboardOwner(void);
KVT_API HWND WINAPI GetOpenClipboardWindow(void);
KVT_API DWORD WINAPI GetClipboardSequenceNumber(void);
KVT_API UINT WINAPI RegisterClipboardFormatA(LPCSTR lpszFormat);
KVT_API int WINAPI GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);
#define RegisterClipboardFormat RegisterClipboardFormatA
#define GetClipboardFormatName GetClipboardFormatNameA

#ifdef __cplusplus
}
#endif
