// The program's side of every print job: the selected printer's device context, the abort
// dialog over the main window with the abort procedure that keeps the program running while
// the spooler works, and the printing messages with the program's title.
#pragma once

#include "print_hooks.h"

#include "win/gdi.h"
#include "win/user.h"

namespace trmvue32 {

class JobHooks final : public PrintHooks {
  public:
    HDC create_printer_dc(bool information_only) override;
    int print_mode() const override;
    void report_cannot_print(HWND owner, const std::string& title) override;
    HWND owner() const override;
    std::string title() const override;
    void report_file_unreadable() override;
    void report_page_unfit() override;
    void begin_abortable(HWND owner, HDC dc) override;
    void end_abortable(HWND owner) override;
    bool aborted() const override;
    void continuous_print_start() override;
};

// The one set the program installs.
JobHooks& ProgramPrintHooks();

// The abort dialog ("Telnet Termora Print"): Cancel sets the abort flag and ends the dialog.
INT_PTR CALLBACK AbortDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The abort procedure given to the spooler: pumps waiting messages while no Cancel came.
BOOL CALLBACK fnAbortProc(HDC printer, int error);
// The abort dialog while a job runs; null otherwise. For the tests, which watch it come and go.
HWND AbortDialogWindow();

} // namespace trmvue32
