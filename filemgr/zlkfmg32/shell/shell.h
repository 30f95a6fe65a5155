// The program shell's own entry points: start-up and finish (also used by the tests, which run
// the program inside their own process), the main window procedure and the button column.
#pragma once

#include "win/user.h"

// Start-up up to the message loop; false when the program ends at once (its result is then 0).
bool FileManagerStart(HINSTANCE hInstance, LPCSTR lpCommandLine, int nCmdShow);
// The message loop; the quit message's wParam.
int FileManagerRun(void);
// The exit clean-up after the loop.
void FileManagerFinish(void);

LRESULT CALLBACK FTWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The button column: layout from the main window's font, creation, subclassing and placing.
void ComputeButtonLayout(void);
bool CreateButtons(void);
void SubclassButtons(void);
void PlaceButtonsAndSplitter(int nWidth, int nHeight);
// Menu enabling of a main-menu popup by its position.
void EnableMenuPopup(HMENU hPopup, int nPosition);

// The display-button commands 0-5 on the active display's selection.
int DisplayButtonDispatch(int nButton);

// Edit menu and display options.
int CopyFileNamesToClipboard(void);
int CopyFileNamesToFile(void);
int SelectAllFiles(void);
INT_PTR CALLBACK DisplayOpt_DlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK Partial_DlgProc(HWND, UINT, WPARAM, LPARAM);
