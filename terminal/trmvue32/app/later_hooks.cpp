// The hooks of the components that join the program: the printer selection it keeps itself,
// printing and capture.
#include "later_hooks.h"

#include "capture_control.h"
#include "print_settings.h"
#include "printer_selection.h"

namespace trmvue32 {
namespace {

LaterHooks with_printing_and_capture() {
    LaterHooks hooks;
    hooks.printer_setup_default = [] {
        PrinterSetupDefault();
        InstallPrinting();
    };
    hooks.printer_setup = PrinterSetup;
    hooks.printer_setup_free = PrinterSetupFree;
    hooks.has_default_printer = HasDefaultPrinter;
    hooks.show_print_dialog = ShowPrintDialog;
    hooks.show_print_options = ShowPrintOptions;
    hooks.show_capture_dialog = ShowCaptureDialog;
    hooks.capture_stop = [] { CaptureStop(); };
    hooks.capturing = Capturing;
    hooks.continuous_print_stop = ContinuousPrintStop;
    hooks.printing_continuously = PrintingContinuously;
    return hooks;
}

} // namespace

LaterHooks& later_hooks() {
    static LaterHooks hooks = with_printing_and_capture();
    return hooks;
}

} // namespace trmvue32
