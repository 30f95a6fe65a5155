// The shell's file drag-and-drop interface: a window that accepts files receives
// WM_DROPFILES with an HDROP, reads the dropped paths and the point from it, then frees it.
#pragma once

#include "win/types.h"

#include <cstddef>

DECLARE_HANDLE(HDROP);

// The record at the start of the memory an HDROP names, followed at pFiles by the paths,
// each ending in a NUL, the list ending in a second NUL.
typedef struct _DROPFILES {
    DWORD pFiles; // offset of the first path from the start of the record
    POINT pt;     // client coordinates, or screen coordinates when fNC is set
    BOOL fNC;     // the point is in the non-client area
    BOOL fWide;   // the paths are UTF-16 (never set by this layer)
} DROPFILES, *LPDROPFILES;

static_assert(sizeof(DROPFILES) == 20);
static_assert(offsetof(DROPFILES, pt) == 4);
static_assert(offsetof(DROPFILES, fNC) == 12);
static_assert(offsetof(DROPFILES, fWide) == 16);

#ifdef __cplusplus
extern "C" {
#endif

KVT_API void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
KVT_API UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
KVT_API BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT lppt);
KVT_API void WINAPI DragFinish(HDROP hDrop);

#ifdef __cplusplus
} // extern "C"
#endif

#define DragQueryFile DragQueryFileA
