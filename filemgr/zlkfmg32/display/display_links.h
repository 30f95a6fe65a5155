// What the file list and the path bar ask of the display above them: a changed selection, a
// change of directory, the title, the change-directory dialog and the drags and drops. The
// display frame fills the table when it registers the classes, so that the two windows never
// call up into the frame or the shell, nor into each other.
#pragma once

#include "win/types.h"

typedef struct tagDISPLAY_LINKS {
    // The buttons and the menu follow the active display's selected count.
    void (*selection_changed)(int nSelected);
    // Changes the display of hChild to hPath (taken over); messages go to hOwner. Its result.
    int (*change_directory)(HWND hChild, HWND hOwner, HGLOBAL hPath);
    // Backspace in the list: the path bar goes up one component.
    void (*go_to_parent)(HWND hList);
    // The main title after the path bar's change-directory dialog.
    void (*title_changed)(void);
    // The change-directory dialog opened on a path-bar component (null without the dialog).
    void (*change_directory_dialog)(LPCSTR lpPath);
    // A drag from the list (1 when it dragged) and the drops on it (null without operations).
    int (*track_drag)(HWND hList, POINT ptStart);
    void (*drop_files)(HWND hList, WPARAM hDrop);
    void (*drop_names)(HWND hList, LPARAM lpDragRecord);
} DISPLAY_LINKS;

// The one table, empty until the frame fills it.
DISPLAY_LINKS& DisplayLinks(void);
