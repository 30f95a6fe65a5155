// The terminal's print settings and their commands: the Print and Print Options dialogs, the
// print area, the bypass-printer-driver flag, and continuous printing started and stopped from
// the menus and the DDE commands.
#pragma once

#include "win/user.h"

namespace trmvue32 {

// The Print dialog (File menu Print): on OK the chosen area is printed.
void ShowPrintDialog();
// The Print Options dialog: print mode and bypass-printer flag.
void ShowPrintOptions();
INT_PTR CALLBACK PrintDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK PrintOptionsDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Stores the area (0 buffer, 1 screen, 2 selection, 3 continuous) and prints it.
void PrintArea(int area);
// The bypass-printer-driver flag, which only the printer controller's print looks at; not
// written to the settings file.
void SetBypassPrinter(bool bypass);

// Continuous printing: collecting translated characters into a temporary file, which is
// printed as text when it ends. Neither starts while a capture or continuous printing runs.
void ContinuousPrintStart();
void ContinuousPrintStop();
bool PrintingContinuously();

// Joins printing to the emulator's services: the selected printer, the abort dialog and the
// menus that follow continuous printing. Called once the emulator exists.
void InstallPrinting();

} // namespace trmvue32
