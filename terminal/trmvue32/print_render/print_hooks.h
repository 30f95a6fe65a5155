// PrintHooks: what the view's print rendering takes from the print settings around it (the
// selected printer, the print mode, the abort dialog and procedure, the error message and the
// start of continuous printing). The defaults print on the default printer of the Windows
// profile with an abort procedure that keeps the program running, and show no dialog.
#pragma once

#include "win/gdi.h"
#include "win/user.h"

#include <string>

namespace trmvue32 {

inline constexpr int kPrintModeGraphics = 0;
inline constexpr int kPrintModeText = 1;

class PrintHooks {
  public:
    virtual ~PrintHooks() = default;

    // A device context (or, for information_only, an information context) of the selected
    // printer; null when there is none.
    virtual HDC create_printer_dc(bool information_only);
    virtual int print_mode() const { return print_mode_; }
    void set_print_mode(int mode) { print_mode_ = mode == kPrintModeText ? mode : 0; }
    // "Could not print", captioned with the application title.
    virtual void report_cannot_print(HWND owner, const std::string& title);
    // The print of a collected file: the window that owns its messages and their caption, and
    // the two failures it reports besides "Could not print".
    virtual HWND owner() const { return nullptr; }
    virtual std::string title() const { return "Telnet Termora"; }
    virtual void report_file_unreadable();
    virtual void report_page_unfit();
    // Around a job: the abort dialog and the abort procedure on the job's DC.
    virtual void begin_abortable(HWND owner, HDC dc);
    virtual void end_abortable(HWND owner);
    virtual bool aborted() const;
    // Print area 3 hands over to continuous printing.
    virtual void continuous_print_start() {}

  private:
    int print_mode_ = kPrintModeGraphics;
};

} // namespace trmvue32
