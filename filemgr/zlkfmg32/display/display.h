// The display operations every part of the file manager calls: binding a file system to one of
// the two displays and emptying it again, changing a display's directory, reading and
// refreshing its listing, the selected names, the file-system accessors and the main title.
#pragma once

#include "display_state.h"

// Refresh modes of RefreshDisplay: 0, 2, 3 and 4 repaint the whole list afterwards, 1 does not.
// 0 after a change of directory or partial view, 2 after Delete, 3 for Refresh File List,
// 4 after a failed View.
#define REFRESH_REPAINT_NONE 1

// Window values of a display window (GetWindowLongPtr index = value x sizeof(LONG_PTR)).
#define DWV_STATE 0      // the DISPLAY_STATE handle
#define DWV_LIST 1       // the file list window
#define DWV_PATH 2       // the path window
#define DWV_FOCUSCHILD 3 // the list or the path window that last had the focus
#define DWV_HFS 4        // the file-system handle; 0 while the display is empty

// Binds an open file system to a free display (slot 1 first). With bListNow the current
// directory is read and listed; without it only the title shows (connect only). < 0 on failure,
// the display is then empty again and hFS is left for the caller to close.
int OpenDisplay(HGLOBAL hFS, int bListNow);

// Closes the display's file system (counted close) and empties the display.
void CloseDisplay(HWND hFrame);

// Changes the display (hChild: its path or list window) to the path and re-reads its list;
// takes over hPath (a moveable string). Messages go to hOwner. The result of the last step.
int ChangeDisplayDirectory(HWND hChild, HWND hOwner, HGLOBAL hPath);

// ChDir on a moveable copy of the text: 0 for an empty text, the text's length on success,
// else the error.
int ChangeDirectoryByText(HGLOBAL hFS, LPCSTR lpDirectory);

// Reads one listing of hPath into a new ENTRY_ARRAY (filter: FSL_* bits). With bUsePattern on
// a local file system the path is a wildcard pattern. The count, or the error (no array).
int ReadDirectory(HGLOBAL hFS, HGLOBAL hPath, HGLOBAL* lphArray, WORD wFilter, int bUsePattern);

// ReadDirectory on the active display's file system with filter 15, under busy state 2 and the
// wait cursor: the wildcard expansion of the file-operation dialogs.
int BusyReadDirectory(HGLOBAL hPath, HGLOBAL* lphArray, int bUsePattern);

// Re-reads the display's listing into new entry and index blocks (the caller has freed the old
// ones with FreeDisplayEntries); hPath 0 takes the state's current path. Count or error.
int RefreshEntries(HGLOBAL hFS, LPDISPLAY_STATE lpState, HGLOBAL hPath);

// Re-reads the display's listing under the hourglass and updates the buttons; see the refresh
// modes above. The caller frees the old entries first. The read's result.
int RefreshDisplay(HWND hDisplay, int nMode);

// Frees every entry's name and detail line, the ENTRY_ARRAY and the ENTRY_INDEX of the state.
void FreeDisplayEntries(LPDISPLAY_STATE lpState);

// Frees an ENTRY_ARRAY block with every handle its records own.
void FreeEntryArray(HGLOBAL hArray);

// Entry count and entry size of an ENTRY_ARRAY block (0 for no handle).
int EntryArrayCount(HGLOBAL hArray);
int EntryArraySize(HGLOBAL hArray);

// The selected names of the list's display in index order (kind FSNAME_DIRECTORY for
// directories, else FSNAME_FILE). The last AddNameToList result, -1 without a state; *lphList
// is 0 when nothing was added.
int SelectedNameList(HGLOBAL* lphList, HWND hList);
// True when a selected entry of the window's display (0: the active display) is a directory:
// what cannot be printed.
bool SelectionHasDirectory(HWND hWnd);

// "Zelkor FTP - (display 1)(display 2)".
void UpdateMainTitle(void);

// Locks and unlocks the DISPLAY_STATE of a display window (or of any of its children).
LPDISPLAY_STATE LockDisplayState(HWND hDisplay);
void UnlockDisplayState(HWND hDisplay);

// Windows and file system of a display; hWnd may be the frame, the display window or a child.
HWND DisplayWindowOf(HWND hWnd);
HWND DisplayListWindow(HWND hDisplay);
HWND DisplayPathWindow(HWND hDisplay);
HGLOBAL DisplayFileSystem(HWND hDisplay);

// The active display (0 when none) with its list, path window and file system; and the other
// display and its file system when its slot is in use (else 0). Any out pointer may be null.
HWND ActiveDisplay(HWND* lphList, HWND* lphPath, HGLOBAL* lphFS);
HWND OtherDisplay(HGLOBAL* lphFS);

// The kind byte and remote-OS type of a file system's FS_RECORD; a window without a file
// system gives FSOS_OTHER.
int FileSystemKind(HGLOBAL hFS);
int FileSystemOSType(HGLOBAL hFS);
int WindowOSType(HWND hChild);
void SetFileSystemOSType(HGLOBAL hFS, int nType);

// The open name of a file system (FS_RECORD name) copied into lpOut; its length.
int FileSystemName(HGLOBAL hFS, LPSTR lpOut, int nSize);

// The display's current path copied into lpOut (empty when none); its length.
int DisplayCurrentPath(HWND hDisplay, LPSTR lpOut, int nSize);

// Selects entry i alone and scrolls it into view (after Go To and Rename).
void SelectAndRevealEntry(HWND hList, int nIndex);

// The seven display buttons and the menu follow the active display's selected count.
void UpdateButtonStates(int nSelected);

// Re-layout after a font or display option change: a resize with the current client size,
// then a full repaint.
void RelayoutList(HWND hDisplay);
