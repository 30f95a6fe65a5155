// A row of tabs along the top of its parent. Choosing a tab (a click, or Left and Right
// with the focus) makes it the active one and sends the parent WM_COMMAND with the tab's
// id and notification code 2, the tab control as lParam.
#pragma once

#include "win/user.h"

inline constexpr WORD tab_chosen = 2;
inline constexpr int tab_bar_height = 24;

extern "C" {
KVT_API HWND WINAPI CreateTabCtrl(HWND parent, int style);
KVT_API void WINAPI DestroyTabCtrl(HWND tabs);
// Fits the row to the parent's width.
KVT_API void WINAPI SizeTabCtrl(HWND tabs);
KVT_API void WINAPI AppendTab(HWND tabs, int id, LPCSTR caption);
KVT_API void WINAPI ActivateTab(HWND tabs, int index);
}
