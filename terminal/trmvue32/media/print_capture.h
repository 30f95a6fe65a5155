// PrintCapture: the printing side of media copy. Auto print and the printer controller collect
// characters through the capture sink into a new temporary file, which is printed when they end:
// as text, or raw for the printer controller while the bypass-printer-driver setting is on.
#pragma once

#include "capture_sink.h"
#include "print_files.h"

#include "win/types.h"

#include <functional>
#include <string>

namespace trmvue32 {

class PrintCapture {
  public:
    struct Hooks {
        // Ends the print modes: clears the printer-controller bit, else the auto-print bit.
        std::function<void()> end_print_modes;
        // The printer to print on, with its abort dialog and messages.
        std::function<PrintHooks&()> printer;
        // Collecting has started (true) or ended (false): the menus follow.
        std::function<void(bool collecting)> collecting_changed;
        // The raw print has ended: the printer-controller flag is cleared and the held-back
        // receive and send resume.
        std::function<void()> raw_print_done;
    };

    PrintCapture(CaptureSink& sink, Hooks hooks) : sink_(sink), hooks_(std::move(hooks)) {}
    // The program's menus follow the collecting.
    void set_collecting_changed(std::function<void(bool)> changed) {
        hooks_.collecting_changed = std::move(changed);
    }
    // The program's raw-print flag: set (true) before a raw print starts, cleared (false) once
    // it has ended, so that received data and typed output wait for it.
    void set_raw_print_flag(std::function<void(bool)> flag) { raw_print_flag_ = std::move(flag); }

    void set_bypass_printer(bool bypass) { bypass_printer_ = bypass; }
    bool bypass_printer() const { return bypass_printer_; }
    bool continuous_print() const { return continuous_print_; }

    // Neither starts while a capture or a print capture is running (nor when the temporary
    // file cannot be made).
    void ContinuousPrintStart() { start(CaptureKind::pc); }
    void PrinterControllerStart() {
        start(bypass_printer_ ? CaptureKind::all : CaptureKind::pc);
        raw_ = bypass_printer_;
    }
    void ContinuousPrintStop() { stop(false); }
    void PrinterControllerStop() { stop(bypass_printer_); }

  private:
    void start(CaptureKind kind);
    void stop(bool raw);

    CaptureSink& sink_;
    Hooks hooks_;
    std::function<void(bool)> raw_print_flag_;
    bool bypass_printer_ = false;
    bool continuous_print_ = false;
    bool raw_ = false;
    std::string file_;
};

} // namespace trmvue32
