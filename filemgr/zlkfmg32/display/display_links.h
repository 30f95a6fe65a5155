// What the display's windows ask of the pieces around them: a changed selection, a change of
// directory, the title, and what the file operations lend (the change-directory dialog, drags
// and drops, the drop targets, the information window). The display frame fills its own
// entries when it registers the classes; the operations fill theirs when the program binds
// them, and without them those stay null and the display does without. So the list and the
// path bar never call up into the frame or the shell, nor into each other, and the display
// never calls up into the operations.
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
    // Lent by the operations. The change-directory dialog opened on a path-bar component.
    void (*change_directory_dialog)(LPCSTR lpPath);
    // A drag from the list (1 when it dragged) and the drops on it.
    int (*track_drag)(HWND hList, POINT ptStart);
    void (*drop_files)(HWND hList, WPARAM hDrop);
    void (*drop_names)(HWND hList, LPARAM lpDragRecord);
    // A list becomes a target of the program's own drags while its display is bound.
    void (*register_drop_target)(HWND hList);
    void (*unregister_drop_target)(HWND hList);
    // A file system's information window goes with its display.
    void (*close_info_window)(HGLOBAL hFS);
} DISPLAY_LINKS;

// The one table, empty until the frame fills it.
DISPLAY_LINKS& DisplayLinks(void);
