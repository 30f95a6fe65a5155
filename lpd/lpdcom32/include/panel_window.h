// Finding the panel's frame from the server processes and the panel itself. Its title is the
// panel's title, or "title - [queue]" while a queue window is maximised in it: a lookup by the
// bare title alone would lose the panel then, and the workers would stop telling it of jobs.
#pragma once

#include "lpdcom32.h"
#include "win/user.h"

#include <cstring>

inline HWND FindPanelWindow() {
    if (HWND exact = FindWindowA(nullptr, LPD_PANEL_TITLE)) return exact;
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM into) -> BOOL {
            static constexpr char decorated[] = LPD_PANEL_TITLE " - [";
            char title[128] = {};
            GetWindowTextA(hwnd, title, int(sizeof title));
            if (std::strncmp(title, decorated, sizeof decorated - 1) != 0) return TRUE;
            *reinterpret_cast<HWND*>(into) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}
