// Icons, cursors and bitmaps from resources and the system's own, drawing icons, and
// scrolling windows and device contexts.
#pragma once

#include "win/types.h"

extern "C" {

// ---- Icons and cursors ------------------------------------------------------------------
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
// The number travels in place of a string pointer, so the value must not be read as text. The
// system's own icons are loaded with a null hInstance.
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK
#define IDC_HAND MAKEINTRESOURCE(32649)

// One record serves icons and cursors: with fIcon TRUE the hotspot fields are ignored, and with
// FALSE they give the cursor's active point.
typedef struct _ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    // When hbmColor is null this bitmap is twice the icon's height, with the AND mask above the
    // XOR mask. A 32 by 32 monochrome icon needs a 32 by 64 bitmap.
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

// DrawIconEx flags
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
// DI_MASK | DI_IMAGE, so both steps of the drawing take place.
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

// CreateIconFromResourceEx / LookupIconIdFromDirectoryEx flags
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_DEFAULTSIZE 0x00000040
// A shared icon belongs to the system's cache and must not be passed to DestroyIcon.
#define LR_SHARED 0x00008000

KVT_API HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
KVT_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
KVT_API HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
// The two masks work together per pixel: AND 1 with XOR 0 leaves the screen as it is, AND 0 with
// XOR 0 gives black.
KVT_API HICON WINAPI CreateIcon(HINSTANCE hInstance, int nWidth, int nHeight, BYTE cPlanes,
                                BYTE cBitsPixel, const BYTE* lpbANDbits, const BYTE* lpbXORbits);
KVT_API HCURSOR WINAPI CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth,
                                    int nHeight, const void* pvANDPlane, const void* pvXORPlane);
KVT_API HICON WINAPI CreateIconIndirect(PICONINFO piconinfo);
KVT_API HICON WINAPI CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon,
                                              DWORD dwVer, int cxDesired, int cyDesired,
                                              UINT Flags);
// Takes the directory resource and returns the id of the best matching image.
// CreateIconFromResourceEx takes the bits of that image, not the directory.
KVT_API int WINAPI LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired,
                                               int cyDesired, UINT Flags);
KVT_API BOOL WINAPI DestroyIcon(HICON hIcon);
KVT_API BOOL WINAPI DestroyCursor(HCURSOR hCursor);
// Fills the record with newly made bitmaps, which the caller must delete or they leak.
KVT_API BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);
KVT_API BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
KVT_API BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                               UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);

#define LoadIcon LoadIconA
#define LoadCursor LoadCursorA
#define LoadBitmap LoadBitmapA

// ---- Scrolling --------------------------------------------------------------------------
#define SW_SCROLLCHILDREN 0x0001
// These flags belong to ScrollWindowEx and are unrelated to ShowWindow's SW_ commands. SW_ERASE
// needs SW_INVALIDATE beside it, together 0x0006.
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

KVT_API BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect,
                                 const RECT* lpClipRect);
// Returns the kind of the update region, with ERROR for failure, not a BOOL.
KVT_API int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll,
                                  const RECT* prcClip, HRGN hrgnUpdate, LPRECT prcUpdate,
                                  UINT flags);
// The update region that ScrollWindowEx and invalidation build up, copied into a region.
KVT_API int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
KVT_API BOOL WINAPI ScrollDC(HDC hDC, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip,
                             HRGN hrgnUpdate, LPRECT lprcUpdate);

} // extern "C"
