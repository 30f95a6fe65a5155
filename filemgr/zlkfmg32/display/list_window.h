// The file list window of a display (class "FX_DWFILELIST"), the column geometry it shares
// with the display, and the selection of one entry.
#pragma once

#include "win/user.h"

LRESULT CALLBACK FileListWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Cell geometry for the brief (name width) and detailed (detail width) views; -1 when the width
// is unchanged and bForce is false.
int ApplyBriefLayout(HWND hDisplay, int nWidth, bool bForce);
int ApplyDetailedLayout(HWND hDisplay, int nWidth, bool bForce);

// Page sizes from the client size, then both scroll ranges (no repaint).
void ResizeList(HWND hList);
// Both scroll ranges from the entry count and the page sizes; positions clamped.
void SetupListScrollRanges(HWND hList);
// Inverts the selected cells and invalidates the caret cell (activation changes).
void RepaintListSelection(HWND hList);

// Selects entry i alone and scrolls it into view (after Go To and Rename).
void SelectAndRevealEntry(HWND hList, int nIndex);
