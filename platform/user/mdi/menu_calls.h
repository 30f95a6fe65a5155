// The menu functions the MDI code calls, bound weakly: the window menu's list of children is
// kept only in a build that has menus, and a build without them still links and runs.
#pragma once

#include "win/user.h"

#ifndef MF_STRING
#define MF_STRING 0x00000000L
#endif
#ifndef MF_BYCOMMAND
#define MF_BYCOMMAND 0x00000000L
#endif
#ifndef MF_BYPOSITION
#define MF_BYPOSITION 0x00000400L
#endif
#ifndef MF_SEPARATOR
#define MF_SEPARATOR 0x00000800L
#endif
#ifndef MF_CHECKED
#define MF_CHECKED 0x00000008L
#endif
#ifndef MF_UNCHECKED
#define MF_UNCHECKED 0x00000000L
#endif

extern "C" {
KVT_API BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
    __attribute__((weak));
KVT_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) __attribute__((weak));
KVT_API int WINAPI GetMenuItemCount(HMENU hMenu) __attribute__((weak));
KVT_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) __attribute__((weak));
KVT_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) __attribute__((weak));
KVT_API HMENU WINAPI GetMenu(HWND hWnd) __attribute__((weak));
KVT_API BOOL WINAPI DrawMenuBar(HWND hWnd) __attribute__((weak));
KVT_API HMENU WINAPI CreateMenu(void) __attribute__((weak));
KVT_API HMENU WINAPI CreatePopupMenu(void) __attribute__((weak));
KVT_API BOOL WINAPI DestroyMenu(HMENU hMenu) __attribute__((weak));
KVT_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) __attribute__((weak));
KVT_API int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags)
    __attribute__((weak));
}

namespace kvt::user::mdi {

// True when the menu functions the window-menu list needs are in this build.
inline bool menus_available() {
    return &AppendMenuA != nullptr && &RemoveMenu != nullptr && &GetMenuItemCount != nullptr &&
           &GetMenuItemID != nullptr;
}

} // namespace kvt::user::mdi
