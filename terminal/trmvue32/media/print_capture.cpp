// Starting and ending the print capture, and printing what it collected.
#include "print_capture.h"

#include "win/gdi.h"
#include "win/kernel.h"

namespace trmvue32 {

// Collects a print capture in a new temporary file and hands that file to the printer when
// collecting ends. The file name and the running flag are set only once the sink has accepted the
// file, so a failed start leaves nothing for stop to print. Stopping ends the sink first, then
// prints raw when both the caller and the flag kept from the start ask for it, else as text.
void PrintCapture::start(CaptureKind kind) {
    if (continuous_print_ || sink_.active()) return;
    char directory[MAX_PATH] = {};
    char file[MAX_PATH] = {};
    if (GetTempPathA(sizeof directory, directory) == 0) return;
    if (GetTempFileNameA(directory, "KVT", 0, file) == 0) return;
    // A new file, emptied: the capture appends to it.
    HANDLE created =
        CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return;
    CloseHandle(created);
    if (!sink_.start(file, CaptureAmount::continuous, kind)) return;
    file_ = file;
    continuous_print_ = true;
    if (hooks_.collecting_changed) hooks_.collecting_changed(true);
}

void PrintCapture::stop(bool raw) {
    // The print mode ends even when no capture is running, as after a start that could not make
    // its file; after the check below, the mode would stay on.
    if (hooks_.end_print_modes) hooks_.end_print_modes();
    if (!continuous_print_) return;
    sink_.stop();
    continuous_print_ = false;
    const std::string file = std::move(file_);
    file_.clear();
    if (hooks_.collecting_changed) hooks_.collecting_changed(false);
    PrintHooks fallback;
    PrintHooks& hooks = hooks_.printer ? hooks_.printer() : fallback;
    HDC printer = hooks.create_printer_dc(false);
    if (raw && raw_) {
        // Without a printer nothing is sent, so nothing needs holding.
        const bool hold = printer != nullptr && raw_print_flag_;
        if (hold) raw_print_flag_(true);
        PrintRawFile(printer, file, hooks);
        if (hold) raw_print_flag_(false);
        if (hooks_.raw_print_done) hooks_.raw_print_done();
    } else {
        PrintTextFile(printer, file, ConfiguredTextPage(), hooks);
    }
    if (printer) DeleteDC(printer);
}

} // namespace trmvue32
