// Printing a collected print file: as text, fitted to the configured page with bold and
// underlined runs from overstrikes, or raw through the printer's pass-through escape. Both
// delete the file when they have finished with it.
#pragma once

#include "win/types.h"

#include <string>

namespace trmvue32 {

struct TextPageSize {
    int columns = 80; // [HostTermora] CharsPerLine
    int lines = 66;   // [HostTermora] LinesPerPrintPage
};

// The page size the settings file configures.
TextPageSize ConfiguredTextPage();

// False when there is no printer device context (the file is then kept) or nothing could be
// printed.
bool PrintTextFile(HDC printer, const std::string& path, TextPageSize page);
// Sends the file's bytes unchanged, less a printer-controller-off sequence at its end.
bool PrintRawFile(HDC printer, const std::string& path);

} // namespace trmvue32
