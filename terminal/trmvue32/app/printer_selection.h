// The printer selection: one print-setup record whose device-mode and device-names blocks name
// the printer the terminal prints on. Filled for the default printer at start-up (and again
// when the system's printer settings change), changed by Printer Setup, freed at exit.
#pragma once

#include "win/commdlg.h"
#include "win/gdi.h"

namespace trmvue32 {

// Fills the record for the default printer without showing anything; with no default printer
// the record names none.
void PrinterSetupDefault();
// The print-setup dialog on the record; Cancel leaves the selection as it was.
void PrinterSetup();
// Frees the record's blocks.
void PrinterSetupFree();
// A device context of the selected printer, with its device mode; null when none is selected
// or the context cannot be made.
HDC CreatePrinterDC();
// True when the system names a default printer.
bool HasDefaultPrinter();
// The record itself, for the tests, which read what the dialogs left in it.
const PRINTDLGA& PrinterSelection();

} // namespace trmvue32
