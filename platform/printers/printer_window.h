// The printer window: the printer list, the chosen printer's documents, the menu and the
// status line, as one dialog-form window.
#pragma once

#include "win/types.h"
#include "win/user.h"

#include <string>

namespace kvt::printers {

// Creates and shows the window, with the printer named on the command line chosen (the first
// one when none is named); null when it could not be made.
HWND create_printer_window(HINSTANCE instance, int show, const std::string& printer);
// The accelerators and the dialog manager's keys; true when the message was taken.
bool translate_printer_message(MSG& msg);

} // namespace kvt::printers
