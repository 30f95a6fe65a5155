// The file manager's program-wide state (one instance; the program runs one thread) and the
// helpers every part of it uses: dialogs from the resource library, message pumping, the busy
// state, settings access, the message boxes and help.
#pragma once

#include "volsw32.h"
#include "win/types.h"
#include "win/user.h"

#include <vector>

// Busy states of SetBusyState.
#define BUSY_IDLE 1
#define BUSY_READING 2   // a listing is being read
#define BUSY_OPERATION 3 // an engine runs under a modeless progress window

// The settings read once at start-up from section [Zelkor FTP].
typedef struct tagFILEMGR_SETTINGS {
    int nNameLength[2];        // "NameLength:1", "NameLength:2"
    int nShowFileTypes;        // 2: the bitmaps are unavailable
    int nAutoRename;           // illegal DOS names: 0 rename, 1 prompt, 2 skip
    int nOverwrite;            // existing names: 0 rename, 1 prompt, 2 skip, 3 overwrite
    int nRecursiveCopy;        // copy directory trees
    int nSaveLastUsedPassword; // keep the password in lastused.prf
    int nRecursiveDelete;      // delete directory trees
    int nConfirmFileDelete;    // confirm each file
    int nConfirmDirDelete;     // confirm each directory
    int nAllowProfilePassword; // passwords may be typed into profiles and OPENFS (global)
} FILEMGR_SETTINGS;

// The list fonts and their metrics, shared by both displays.
typedef struct tagLIST_FONTS {
    HFONT hList, hItalic, hFixed;
    int nListCharWidth, nListCharHeight; // average width; height plus external leading
    int nListMaxCharWidth;
    int nItalicCharWidth, nItalicCharHeight, nItalicOverhang;
    int nFixedCharWidth, nFixedCharHeight;
    int nDotsWidth;     // "..." in the italic font less its overhang
    int nPathBarHeight; // max(scroll arrow height + 2, list character height + 2)
    int nPathTextY;     // path text offset inside the bar (x is 1)
    int nBitmapColumn;  // "Binary" bitmap width plus a quarter; 0 without the bitmaps
    int nBitmapHeight;
    int nLayoutsPending;
    bool bFontRead; // logfont.fnt was read in this run
} LIST_FONTS;

// One of the two displays: its frame, and whether a file system is bound to it.
typedef struct tagDISPLAY_SLOT {
    int in_use;
    HWND frame;
} DISPLAY_SLOT;

typedef struct tagFILEMGR_STATE {
    HINSTANCE hInstance; // the program module: file-type bitmaps and the icon
    HMODULE hResources;  // the language resource library: dialogs, menus, strings, cursors
    int b3dControls;     // the 3-D controls library loaded
    HWND hMain;
    HMENU hMenu;
    HACCEL hAccel;
    char szLocalSettings[256];  // GetLocalPathKVT
    char szGlobalSettings[256]; // GetGlobalPathKVT
    char szProfileDir[256];     // first [Paths] PROFILE directory, or the Windows directory
    char szOpenDialogDir[256];  // its copy for the open-file dialogs
    bool bSizingEnabled;
    int nOpenFileSystems; // 0, 1 or 2
    DISPLAY_SLOT slots[2];
    HWND hActiveFrame;          // 0 when no display is active
    int nBusyState;             // BUSY_*
    std::vector<int> busyOuter; // the states a nested busy state returns to, innermost last
    HWND hRoutedModeless;       // the one modeless window whose dialog messages go first
    HWND hOperationWindow;      // the progress window of a running copy, delete, search, print
    bool bCancel;               // the program-wide cancel flag of the progress windows
    bool bCommandRunning;       // a command 1100-1119 or the start-up opening runs
    HWND hLostFrame;            // a display whose server was found gone, to be closed
    bool bHelpMode;             // F1 on an open menu: the next command shows help
    bool bHelpUsed;             // the exit tells the help application to quit
    bool bMenuSelectPassed;
    HWND hFocusWindow;    // the button or splitter that last had the focus
    HWND hButtons[7];     // View, Info, Print, Rename, Copy, Delete, Close
    HWND hSplitter;       // the splitter's border window (control id 7)
    int nInfoButtonState; // 0 never updated, 1 enabled, 2 disabled (for Get Info)
    bool bGetInfoRunning; // Get Info running disables the Info button
    HCURSOR hWaitCursor, hArrowCursor, hPathArrowCursor;
    HBITMAP hArrowBitmaps[4]; // left, right, left pressed, right pressed
    HBITMAP hTypeBitmaps[7];  // by file type
    int nScrollArrowWidth, nScrollArrowHeight;
    LIST_FONTS fonts;
    FILEMGR_SETTINGS settings;
} FILEMGR_STATE;

// The one instance.
FILEMGR_STATE& Program(void);

// Posted to the main window when a display's connection to its server was found lost: the
// display is closed once no command runs, so that it no longer shows the server as there.
#define FMWM_CONNECTION_LOST (WM_APP + 1)
void ConnectionLost(HWND hDisplay);

// The caption of every message box.
#define FILEMGR_CAPTION "Zelkor FTP"

// Modal dialog from the resource library; the dialog's result.
INT_PTR ModalDialog(DLGPROC lpProc, LPCSTR lpTemplate, HWND hOwner, LPARAM lParam);

// Creates the modeless dialog owned by the main window, shows it and makes it the routed
// modeless window; -1 (nothing created) while a routed modeless window exists.
int OpenModeless(LPCSTR lpTemplate, DLGPROC lpProc);

// Information box captioned "Zelkor FTP"; lpText is a text or a string id (below 65536).
int InfoBox(HWND hOwner, LPCSTR lpText);

// Message box by string and error: the string (none for id 0) or the given text, a blank, and
// the text of the volume-layer error nError (string 149 - nError, else string 148); caption
// "Zelkor FTP", exclamation icon, OK.
int ErrorBox(HWND hOwner, UINT uStringId, int nError);
int ErrorBoxText(HWND hOwner, LPCSTR lpText, int nError);
// The same for a command that the file system hFS refused: when a server gave a reply, that
// reply ("The server said: ...") stands in for the error's text, which a code can only guess.
int RefusalBox(HWND hOwner, UINT uStringId, int nError, HGLOBAL hFS);

// The text of error nError (string 149 - nError, or string 148 formatted); its length.
int ErrorText(int nError, LPSTR lpOut, int nSize);

// A string of the resource library (empty when missing); its length.
int LoadProgramString(UINT uId, LPSTR lpOut, int nSize);

// Removes and handles every waiting message: the routed modeless window's dialog messages,
// then the main window's accelerators, then translate and dispatch.
void PumpMessages(void);

// The busy state; 0 for a value other than 1-3, else 1.
int SetBusyState(int nState);
int GetBusyState(void);
// Whether a pane's window drops this message: the user's clicks and keys while an operation has
// the interface disabled. Those queued before it began are still dispatched while it waits on
// the network, and acting on them would run a second command inside the first.
bool InputDroppedWhileBusy(UINT uMsg);

// [Zelkor FTP] integers by the string id of the key: local then global then default; local
// only; global only. The default when the key string is missing.
int ReadSettingInt(UINT uKeyId, int nDefault);
int ReadLocalSettingInt(UINT uKeyId, int nDefault);
int ReadGlobalSettingInt(UINT uKeyId, int nDefault);
// [FTP_Protocol] integers, local then global then default.
int ReadProtocolInt(UINT uKeyId, int nDefault);

// Writes "%u" under [Zelkor FTP] into the local settings file; 0, or -1 when the key string
// is missing or the write fails.
int WriteSettingInt(UINT uKeyId, int nValue);

// The standard open-file dialog (all files, title "Browse", the path must exist); 1 chosen
// (lpPath 256 bytes, *lpFileOffset the file name's offset), 0 cancelled.
int BrowseForFile(HWND hOwner, LPCSTR lpInitialDir, LPSTR lpPath, int* lpFileOffset);

// Help at a context of the program's help file (marks help as used); 0 does nothing.
void ShowHelp(DWORD dwContext);
// The help context of a menu command in help mode; 0 for none.
DWORD MenuHelpContext(UINT uCommand);
