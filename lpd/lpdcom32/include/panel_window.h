// Finding the panel's frame from the server processes and the panel itself. Its message boxes
// carry the panel's title too, so a lookup by title alone may find one of them, and a notice
// sent to it is lost: the frame is the one window of the framework's frame class with that
// title, or with "title - [queue]" while a queue window is maximised in it.
#pragma once

#include "lpdcom32.h"
#include "win/user.h"

#include <strings.h>

inline HWND FindPanelWindow() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM into) -> BOOL {
            char class_name[64] = {};
            GetClassNameA(hwnd, class_name, int(sizeof class_name));
            if (strcasecmp(class_name, LPD_PANEL_CLASS) != 0) return TRUE;
            static constexpr char decorated[] = LPD_PANEL_TITLE " - [";
            char title[128] = {};
            GetWindowTextA(hwnd, title, int(sizeof title));
            if (strcasecmp(title, LPD_PANEL_TITLE) != 0 &&
                strncasecmp(title, decorated, sizeof decorated - 1) != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(into) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}
