// The hooks of the components that join later, with the printer selection the program keeps
// itself already in place.
#include "later_hooks.h"

#include "printer_selection.h"

namespace trmvue32 {
namespace {

LaterHooks with_printer_selection() {
    LaterHooks hooks;
    hooks.printer_setup_default = PrinterSetupDefault;
    hooks.printer_setup = PrinterSetup;
    hooks.printer_setup_free = PrinterSetupFree;
    hooks.has_default_printer = HasDefaultPrinter;
    return hooks;
}

} // namespace

LaterHooks& later_hooks() {
    static LaterHooks hooks = with_printer_selection();
    return hooks;
}

} // namespace trmvue32
