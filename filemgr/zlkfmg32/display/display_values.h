// What a display window keeps in its window values (its state, its two children, its file
// system), which display is active, and what a file system's record says of itself: the ground
// every piece of a display stands on, knowing nothing of the pieces themselves.
#pragma once

#include "display_state.h"

#include "win/types.h"

// Window values of a display window (GetWindowLongPtr index = value x sizeof(LONG_PTR)).
#define DWV_STATE 0      // the DISPLAY_STATE handle
#define DWV_LIST 1       // the file list window
#define DWV_PATH 2       // the path window
#define DWV_FOCUSCHILD 3 // the list or the path window that last had the focus
#define DWV_HFS 4        // the file-system handle; 0 while the display is empty

// Locks and unlocks the DISPLAY_STATE of a display window (or of any of its children).
LPDISPLAY_STATE LockDisplayState(HWND hDisplay);
void UnlockDisplayState(HWND hDisplay);

// Windows and file system of a display; hWnd may be the frame, the display window or a child.
HWND DisplayWindowOf(HWND hWnd);
HWND DisplayListWindow(HWND hDisplay);
HWND DisplayPathWindow(HWND hDisplay);
HGLOBAL DisplayFileSystem(HWND hDisplay);
// The active display (0 when none) with its list, path window and file system. Any out pointer
// may be null.
HWND ActiveDisplay(HWND* lphList, HWND* lphPath, HGLOBAL* lphFS);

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
