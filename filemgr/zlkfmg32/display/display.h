// The display frame: what every part of the file manager calls of a display. Binding a file
// system to one of the two displays and emptying it again, changing a display's directory,
// refreshing and laying out its listing, its views and orders, the selected names, the active
// display and the main title. It orders the work of the pieces below it (the directory read,
// the list order, the file list, the list fonts and the path bar), whose headers it brings
// along for its callers.
#pragma once

#include "directory_read.h"
#include "display_state.h"
#include "display_values.h"
#include "entry_array.h"
#include "list_window.h"

// Refresh modes of RefreshDisplay: 0, 2, 3 and 4 repaint the whole list afterwards, 1 does not.
// 0 after a change of directory or partial view, 2 after Delete, 3 for Refresh File List,
// 4 after a failed View.
#define REFRESH_REPAINT_NONE 1

// Binds an open file system to a free display (slot 1 first). With bListNow the current
// directory is read and listed; without it only the title shows (connect only). < 0 on failure,
// the display is then empty again and hFS is left for the caller to close.
int OpenDisplay(HGLOBAL hFS, int bListNow);

// Closes the display's file system (counted close) and empties the display.
void CloseDisplay(HWND hFrame);

// Changes the display (hChild: its path or list window) to the path and re-reads its list;
// takes over hPath (a moveable string). Messages go to hOwner. The result of the last step.
int ChangeDisplayDirectory(HWND hChild, HWND hOwner, HGLOBAL hPath);

// ReadDirectory on the active display's file system with filter 15, under busy state 2 and the
// wait cursor: the wildcard expansion of the file-operation dialogs.
int BusyReadDirectory(HGLOBAL hPath, HGLOBAL* lphArray, int bUsePattern);

// Re-reads the display's listing into new entry and index blocks (the caller has freed the old
// ones with FreeDisplayEntries); hPath 0 takes the state's current path. Count or error.
int RefreshEntries(HGLOBAL hFS, LPDISPLAY_STATE lpState, HGLOBAL hPath);

// Re-reads the display's listing under the hourglass and updates the buttons; see the refresh
// modes above. The caller frees the old entries first. The read's result.
int RefreshDisplay(HWND hDisplay, int nMode);

// The selected names of the list's display in index order (kind FSNAME_DIRECTORY for
// directories, else FSNAME_FILE). The last AddNameToList result, -1 without a state; *lphList
// is 0 when nothing was added.
int SelectedNameList(HGLOBAL* lphList, HWND hList);
// True when a selected entry of the window's display (0: the active display) is a directory:
// what cannot be printed.
bool SelectionHasDirectory(HWND hWnd);

// "Zelkor FTP - (display 1)(display 2)".
void UpdateMainTitle(void);

// The other display (not the active one) and its file system when its slot is in use (else 0).
// The out pointer may be null.
HWND OtherDisplay(HGLOBAL* lphFS);

// The seven display buttons and the menu follow the active display's selected count.
void UpdateButtonStates(int nSelected);
// The same, with the count the active display holds now (none when no display is active).
void UpdateButtonsForActiveDisplay();

// The views and orders of the View menu on a display.
void SetBriefView(HWND hDisplay);
void SetDetailedView(HWND hDisplay, bool bRepaint);
void SetSortOrder(HWND hDisplay, bool bByName);

// Geometry after a font change (while layouts are pending).
void LayoutDisplay(HWND hDisplay, int bRepaint);
// Title and child positions of a display in the list font.
void PlaceDisplayTitle(HWND hDisplay);

// Re-layout after a font or display option change: a resize with the current client size,
// then a full repaint.
void RelayoutList(HWND hDisplay);
