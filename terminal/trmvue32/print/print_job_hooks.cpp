// The abort dialog and procedure, the printer and the messages of the program's print jobs.
#include "print_job_hooks.h"

#include "print_ids.h"
#include "print_settings.h"

#include "app_state.h"
#include "emu_facade.h"
#include "printer_selection.h"

#include "win/spool.h"

namespace trmvue32 {
namespace {

// Shared by the dialog, the abort procedure and aborted(). It keeps its value after a job ends,
// until begin_abortable clears it for the next one.
bool abort_flag = false;
HWND abort_dialog = nullptr;
// The window begin_abortable disabled, remembered so that end_abortable enables that same one
// whatever owner it is given.
HWND disabled_owner = nullptr;

} // namespace

INT_PTR CALLBACK AbortDlgProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        return TRUE;
    // The command's id is not looked at, so any command cancels. The dialog is modeless, hence
    // DestroyWindow and not EndDialog, and the handle is cleared so that nobody uses a destroyed
    // window.
    case WM_COMMAND:
        abort_flag = true;
        DestroyWindow(dialog);
        if (dialog == abort_dialog) abort_dialog = nullptr;
        return TRUE;
    }
    return FALSE;
}

BOOL CALLBACK fnAbortProc(HDC, int) {
    MSG message;
    // PeekMessageA returns at once on an empty queue, so printing goes on. The flag is tested
    // again after each message, and a Cancel stops the pumping immediately; the FALSE returned
    // then ends the job.
    while (!abort_flag && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (abort_dialog != nullptr && IsDialogMessageA(abort_dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return abort_flag ? FALSE : TRUE;
}

HWND AbortDialogWindow() {
    return abort_dialog;
}

// A function-local static, so pointers handed to the emulator's services stay valid while the
// program runs.
JobHooks& ProgramPrintHooks() {
    static JobHooks hooks;
    return hooks;
}

HDC JobHooks::create_printer_dc(bool) {
    // The selected printer's device context also answers as its information context.
    return CreatePrinterDC();
}

int JobHooks::print_mode() const {
    // Any stored value other than text counts as graphics.
    return app().print_mode == kPrintModeText ? kPrintModeText : kPrintModeGraphics;
}

void JobHooks::report_cannot_print(HWND, const std::string&) {
    AppMessage(ResString(IDS_COULD_NOT_PRINT), MB_OK | MB_ICONEXCLAMATION);
}

HWND JobHooks::owner() const {
    return app().main_window;
}

std::string JobHooks::title() const {
    return app().app_title;
}

void JobHooks::report_file_unreadable() {
    AppMessage(ResString(IDS_CANNOT_OPEN_PRINT_FILE), MB_OK | MB_ICONEXCLAMATION);
}

void JobHooks::report_page_unfit() {
    AppMessage(ResString(IDS_NO_FONT_FITS), MB_OK | MB_ICONEXCLAMATION);
}

void JobHooks::begin_abortable(HWND owner, HDC dc) {
    abort_flag = false;
    if (abort_dialog != nullptr) DestroyWindow(abort_dialog);
    abort_dialog = CreateDialogParamA(app().resources, "ABORTDLG", owner, &AbortDlgProc, 0);
    disabled_owner = owner;
    if (owner != nullptr) EnableWindow(owner, FALSE);
    SetAbortProc(dc, &fnAbortProc);
}

void JobHooks::end_abortable(HWND) {
    // The owner is enabled before the dialog goes; otherwise Windows could activate another
    // program's window when the dialog closes.
    if (disabled_owner != nullptr) EnableWindow(disabled_owner, TRUE);
    disabled_owner = nullptr;
    if (abort_dialog != nullptr) DestroyWindow(abort_dialog);
    abort_dialog = nullptr;
    // Continuous printing ends with the selection it may have left.
    if (app().print_area == 3) EmuEndSelection(1);
}

bool JobHooks::aborted() const {
    return abort_flag;
}

void JobHooks::continuous_print_start() {
    ContinuousPrintStart();
}

} // namespace trmvue32
