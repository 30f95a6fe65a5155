// What the shell calls in the file operations and profiles libraries (zlkfmg32_operations,
// zlkfmg32_profiles): the dialog procedures of the menu commands, the display-button
// operations, drops and drag targets, the profile readers the start-up opening and OPENFS use,
// and the exit clean-up of view temporaries. The shell links each library when it is built
// and then defines ZLKFMG32_HAVE_OPERATIONS or ZLKFMG32_HAVE_PROFILES. The displays include
// none of it: what they use of the operations is lent to them through their links.
#pragma once

#include "volsw32.h"
#include "win/types.h"

// ---- Operations ----------------------------------------------------------------------------

// Dialog procedures of the menu commands (templates in parentheses).
INT_PTR CALLBACK Copy_DlgProc(HWND, UINT, WPARAM, LPARAM);       // FTCOPY
INT_PTR CALLBACK CopyRename_DlgProc(HWND, UINT, WPARAM, LPARAM); // COPY
INT_PTR CALLBACK Delete_DlgProc(HWND, UINT, WPARAM, LPARAM);     // FTDELETE
INT_PTR CALLBACK Info_DlgProc(HWND, UINT, WPARAM, LPARAM);       // FTINFO
INT_PTR CALLBACK Print_DlgProc(HWND, UINT, WPARAM, LPARAM);      // FTPRINT
INT_PTR CALLBACK Rename_DlgProc(HWND, UINT, WPARAM, LPARAM);     // FTRENAME
INT_PTR CALLBACK Search_DlgProc(HWND, UINT, WPARAM, LPARAM);     // FTSEARCH
INT_PTR CALLBACK CD_DlgProc(HWND, UINT, WPARAM, LPARAM);         // FTCD, lParam initial path
INT_PTR CALLBACK MkDir_DlgProc(HWND, UINT, WPARAM, LPARAM);      // FTMKDIR
INT_PTR CALLBACK View_DlgProc(HWND, UINT, WPARAM, LPARAM);       // FTVIEW
INT_PTR CALLBACK CopyOpt_DlgProc(HWND, UINT, WPARAM, LPARAM);    // COPYOPTIONS
INT_PTR CALLBACK DeleteOptionsDP(HWND, UINT, WPARAM, LPARAM);    // DELOPTIONS

// The print setup dialog (menu 1109) and the print-driver bypass flag (menu 1118, toggled by
// the shell, which checks the item by the new value).
void PrintSetupDialog(HWND hOwner);
int TogglePrintBypass(void);

// Display-button operations on the names of the active display (hList: a NAME_LIST, hFS: the
// active file system). The shell frees the list afterwards except for RenameNames, which frees
// it itself. Results < 0 are errors; -57 and -60 make the shell close the active display.
int ViewNames(HGLOBAL hList, HGLOBAL hFS);
int InfoNames(HGLOBAL hList, HGLOBAL hFS);
int PrintNames(HGLOBAL hList, HGLOBAL hFS);
int RenameNames(HGLOBAL hList, HGLOBAL hFS);
int CopyNamesToOtherDisplay(HGLOBAL hList, HGLOBAL hFS); // into the other display's directory
int DeleteNames(HGLOBAL hList, HGLOBAL hFS);

// Whether the file system has its information window open (Info stays disabled meanwhile).
bool HasInfoWindow(HGLOBAL hFS);
// Destroys the detail-information window of a file system when it exists (on CloseDisplay).
void CloseInfoWindow(HGLOBAL hFS);

// Drops on a file list: files from the shell (WM_DROPFILES) and the program's own drag record
// (FXWM_DROPNAMES). Drag targets are registered while a display is bound.
void DropFilesOnList(HWND hList, WPARAM hDrop);
void DropNamesOnList(HWND hList, LPARAM lpDragRecord);
void RegisterDropTarget(HWND hList);
void UnregisterDropTarget(HWND hList);
// A drag out of a list started at the button press on a selected entry: the drag machine
// takes over the mouse until the button is released; 1 when it dragged, 0 for a plain click.
int TrackDragFromList(HWND hList, POINT ptStart);

// The exit clean-up of the view temporaries this instance created.
void DeleteViewTemporaries(void);

// The operations lend the displays what they offer them (the change-directory dialog, drags,
// drops and drop targets, the information window's end) through the displays' links; the
// shell calls it once at start-up.
void LendOperationsToDisplays(void);

// ---- Profiles ------------------------------------------------------------------------------

// The OPENFS working values: what an FTP profile gives an opening and what ACTIVE_SETTINGS
// keeps of it (unscrambled; nOSType is the FSOS_* code).
typedef struct tagOPEN_SETTINGS {
    char szHost[32];
    char szUser[32];
    char szPassword[32];
    char szAccount[32];
    char szDirectory[256];
    int nOSType;      // FSOS_*
    DWORD dwOptions;  // FTPOPT_*
    int bConnectOnly; // open without listing
    int nCharSet;     // index of the remote code set, 0 when none
    int nPort;        // control port
} OPEN_SETTINGS;

// Reads an FTP profile (".PRF" added when the name has no extension) into lpOut; 1 valid, 0
// refused (after any message of its own, shown over hOwner).
int ReadFtpProfileSettings(HWND hOwner, LPCSTR lpPath, OPEN_SETTINGS* lpOut);

// Writes lastused.prf from the OPENFS values; the password only when bWithPassword.
int WriteLastUsedProfile(LPCSTR lpPath, const OPEN_SETTINGS* lpSettings, int bWithPassword);

// Reads the local profile DOSPROF.PRF: the drive letters to open at start-up, in order, into
// lpDrives (NUL-terminated); the count, or -1 when the file is not a valid local profile.
int ReadLocalProfileDrives(LPCSTR lpPath, LPSTR lpDrives, int nSize);

// The profile editor (modeless "FTPPROFILE") and the local profile dialog (modal "DOSPROFILE").
INT_PTR CALLBACK FTPProfileProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK DOSProfileProc(HWND, UINT, WPARAM, LPARAM);

// The profile open dialog of OPENFS's "Load Profile...": 1 and lpOut filled when a profile was
// chosen and read.
int LoadProfileDialog(HWND hOwner, OPEN_SETTINGS* lpOut);

// ---- Host character sets -------------------------------------------------------------------

// Whether the character-set library is available; the names of its code sets in list order
// (OPENFS list 266) and the index of the Windows code set among them.
bool CharSetLibraryAvailable(void);
int CodeSetCount(void);
int CodeSetName(int nIndex, LPSTR lpOut, int nSize);
int WindowsCodeSetIndex(void);

// ---- Kept by the shell for the profile editor ---------------------------------------------

// Two slots: the settings of the FTP openings, each with its file system.
typedef struct tagACTIVE_SETTINGS {
    HGLOBAL hFS;
    OPEN_SETTINGS settings;
} ACTIVE_SETTINGS;

ACTIVE_SETTINGS* ActiveSettings(void); // two of them
