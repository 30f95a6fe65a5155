// What the framework tests share: a frame with a menu built in code, a toolbar bitmap, and a
// message pump for windows made without the application's loop.
#pragma once

#include "afx/app.h"
#include "afx/command_ids.h"
#include "afx/frame.h"
#include "test_ids.h"
#include "win/gdi.h"

#include <vector>

namespace afx_test {

inline void pump() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A "Work" menu with the test commands and a "View" menu with the bar toggles.
inline HMENU work_menu() {
    HMENU bar = CreateMenu();
    HMENU work = CreatePopupMenu();
    AppendMenuA(work, MF_STRING, IDM_ALPHA, "&Alpha");
    AppendMenuA(work, MF_STRING, IDM_BETA, "&Beta");
    AppendMenuA(work, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(work, MF_STRING, IDM_ORPHAN, "&Orphan");
    AppendMenuA(work, MF_STRING, IDM_CHILD_ONLY, "&Child only");
    AppendMenuA(work, MF_STRING, afx::ID_APP_EXIT, "E&xit");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(work), "&Work");
    HMENU view = CreatePopupMenu();
    AppendMenuA(view, MF_STRING, afx::ID_VIEW_TOOLBAR, "&Toolbar");
    AppendMenuA(view, MF_STRING, afx::ID_VIEW_STATUS_BAR, "&Status Bar");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    HMENU window = CreatePopupMenu();
    AppendMenuA(window, MF_STRING, afx::ID_WINDOW_CASCADE, "&Cascade");
    AppendMenuA(window, MF_STRING, afx::ID_WINDOW_TILE_HORZ, "&Tile");
    AppendMenuA(window, MF_STRING, afx::ID_WINDOW_ARRANGE, "&Arrange Icons");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
    HMENU help = CreatePopupMenu();
    AppendMenuA(help, MF_STRING, afx::ID_APP_ABOUT, "&About...");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
    return bar;
}

// Images 16x15 side by side, each a colour of its own so a snapshot tells them apart.
inline HBITMAP toolbar_bitmap(int images) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16 * images, 15);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 16 * images, 15};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    for (int i = 0; i < images; ++i) {
        HBRUSH brush = CreateSolidBrush(RGB(40 * i, 120, 255 - 40 * i));
        RECT r{16 * i + 3, 3, 16 * i + 13, 12};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

inline UINT menu_state(HMENU popup, UINT id) {
    return GetMenuState(popup, id, MF_BYCOMMAND);
}

} // namespace afx_test
