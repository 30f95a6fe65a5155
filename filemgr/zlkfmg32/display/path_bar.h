// The path bar of a display (class "FX_DWPATH"): the current directory as clickable
// components.
#pragma once

#include "win/user.h"

LRESULT CALLBACK PathWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Splits the moveable path into components for the display's file system, then fits and
// resets the bar; the bar owns the string afterwards (freed on failure). 0 or the error.
int SetPathBarPath(HWND hDisplay, HGLOBAL hPath);
// Click state idle, the last component selected, the bar repainted.
void ResetPathBar(HWND hPath);
// Frees the path text and the segment table.
void ClearPathBar(HWND hPath);
// Selects the second-last component and changes the display there (at least two components).
void PathBarGoToParent(HWND hPath);
// Creates both arrow buttons hidden.
void CreatePathArrows(HWND hPath);
// Re-measures the components after a font change.
void RemeasurePathBar(HWND hDisplay);
