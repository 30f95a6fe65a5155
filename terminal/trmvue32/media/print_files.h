// Printing a collected print file: as text, fitted to the configured page with bold and
// underlined runs from overstrikes, or raw through the printer's pass-through escape. Both run
// under the abort dialog and procedure of the print hooks and delete the file when they have
// finished with it.
#pragma once

#include "print_hooks.h"

#include "win/types.h"

#include <string>

namespace trmvue32 {

struct TextPageSize {
    int columns = 80; // [HostTermora] CharsPerLine
    int lines = 66;   // [HostTermora] LinesPerPrintPage
};

// The page size the settings file configures.
TextPageSize ConfiguredTextPage();

// Without a printer device context "Could not print" is shown and the file is kept. False
// when nothing was printed or the print was cancelled.
bool PrintTextFile(HDC printer, const std::string& path, TextPageSize page, PrintHooks& hooks);
// Sends the file's bytes unchanged, less a printer-controller-off sequence at its end.
bool PrintRawFile(HDC printer, const std::string& path, PrintHooks& hooks);

} // namespace trmvue32
