// The Print and Print Options dialogs and the print commands built on the emulator's print.
#include "print_settings.h"

#include "print_ids.h"
#include "print_job_hooks.h"

#include "app_state.h"
#include "dialog_buttons.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "kvtut32.h"
#include "resource_ids.h"
#include "session_link.h"
#include "trmlnk.h"

#include "win/kernel.h"

namespace trmvue32 {
namespace {

// Set when the user touches a control: only then are the settings written.
bool dialog_changed = false;
// Working copies of the open dialog's choice. They reach the program state only on OK, so leaving
// the dialog another way changes nothing.
int chosen_area = 1;
int chosen_mode = 0;

// A control's id is also the id of its help string, so the two numbers must stay equal in the
// resources.
void show_help_text(HWND dialog, int id) {
    SetDlgItemTextA(dialog, IDC_PRINT_STATUS, ResString(UINT(id)).c_str());
}

// The dialog opens on its chosen button, with that button's help line and nothing touched yet.
void open_on_button(HWND dialog, int first, int last, int button) {
    CheckRadioButton(dialog, first, last, button);
    SetFocus(GetDlgItem(dialog, button));
    show_help_text(dialog, button);
    // Cleared last, so that a command sent while the button is checked and focused does not count
    // as a touch.
    dialog_changed = false;
}

// A button of the group chosen: its place in the group.
int choose_button(HWND dialog, int first, int last, int button) {
    CheckRadioButton(dialog, first, last, button);
    show_help_text(dialog, button);
    dialog_changed = true;
    return button - first;
}

// The item is found by its command id, and the change replaces the id along with the text. Each
// branch therefore looks for the id that the other one leaves behind.
void menu_for_collecting(bool collecting) {
    HMENU menu = app().main_menu;
    if (menu == nullptr) return;
    if (collecting)
        ModifyMenuA(menu, IDM_CAPTURE, MF_BYCOMMAND | MF_STRING, IDM_CONTINUOUS_PRINT_OFF,
                    ResString(IDS_CONTINUOUS_PRINT_OFF).c_str());
    else
        ModifyMenuA(menu, IDM_CONTINUOUS_PRINT_OFF, MF_BYCOMMAND | MF_STRING, IDM_CAPTURE,
                    ResString(IDS_CAPTURE_MENU).c_str());
    DrawMenuBar(app().main_window);
}

} // namespace

INT_PTR CALLBACK PrintOptionsDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    AppState& a = app();
    switch (message) {
    case WM_INITDIALOG: {
        CenterPopupKVT(dialog, nullptr, FALSE);
        CheckDlgButton(dialog, IDC_PRINT_BYPASS, a.bypass_printer ? BST_CHECKED : BST_UNCHECKED);
        chosen_mode = a.print_mode == 1 ? 1 : 0;
        open_on_button(dialog, IDC_PRINT_GRAPHICS, IDC_PRINT_TEXT,
                       IDC_PRINT_GRAPHICS + chosen_mode);
        // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
        // default control.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_PRINT_GRAPHICS:
        case IDC_PRINT_TEXT:
            chosen_mode = choose_button(dialog, IDC_PRINT_GRAPHICS, IDC_PRINT_TEXT, LOWORD(wparam));
            return TRUE;
        case IDC_PRINT_BYPASS:
            // The box is switched by hand here. An automatic check box would switch itself as well
            // and end up where it began.
            CheckDlgButton(dialog, IDC_PRINT_BYPASS,
                           IsDlgButtonChecked(dialog, IDC_PRINT_BYPASS) ? BST_UNCHECKED
                                                                        : BST_CHECKED);
            show_help_text(dialog, IDC_PRINT_BYPASS);
            dialog_changed = true;
            return TRUE;
        case IDOK:
            // The choices take effect on OK even when nothing was touched; only writing them to
            // the settings file depends on dialog_changed. This call comes first because it
            // updates a.bypass_printer, which is written below.
            SetBypassPrinter(IsDlgButtonChecked(dialog, IDC_PRINT_BYPASS) == BST_CHECKED);
            a.print_mode = chosen_mode;
            EmuWiredServices().printer().set_print_mode(chosen_mode);
            if (dialog_changed) {
                WriteProfileIntKVT("HostTermora", "PrintMode", a.print_mode);
                WriteProfileIntKVT("HostTermora", "BypassPrinter", a.bypass_printer);
            }
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return AnswerCancelOrHelp(dialog, LOWORD(wparam), IDC_PRINT_HELP, HELP_PRINT_OPTIONS);
        }
    }
    return FALSE;
}

INT_PTR CALLBACK PrintDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    AppState& a = app();
    switch (message) {
    case WM_INITDIALOG: {
        CenterPopupKVT(dialog, nullptr, FALSE);
        // A stored area outside 0 to 3 falls back to the screen. Without a selection, area 2 does
        // too, while 0, 1 and 3 are kept. With a selection the dialog opens on 2 whatever was
        // stored.
        chosen_area = a.print_area >= 0 && a.print_area <= 3 ? a.print_area : 1;
        if (!EmuHasSelection()) {
            EnableWindow(GetDlgItem(dialog, IDC_PRINT_SELECTION), FALSE);
            if (chosen_area == 2) chosen_area = 1;
        } else {
            chosen_area = 2;
        }
        open_on_button(dialog, IDC_PRINT_BUFFER, IDC_PRINT_CONTINUOUS,
                       IDC_PRINT_BUFFER + chosen_area);
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_PRINT_BUFFER:
        case IDC_PRINT_SCREEN:
        case IDC_PRINT_SELECTION:
        case IDC_PRINT_CONTINUOUS:
            chosen_area =
                choose_button(dialog, IDC_PRINT_BUFFER, IDC_PRINT_CONTINUOUS, LOWORD(wparam));
            return TRUE;
        case IDOK:
            a.print_area = chosen_area;
            // Accepting the preselected button sets the area for this run but leaves the settings
            // file alone, so a selection that happened to exist does not become the stored
            // default.
            if (dialog_changed) WriteProfileIntKVT("HostTermora", "PrintSize", a.print_area);
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return AnswerCancelOrHelp(dialog, LOWORD(wparam), IDC_PRINT_HELP, HELP_PRINT_DIALOG);
        }
    }
    return FALSE;
}

void ShowPrintDialog() {
    AppState& a = app();
    const INT_PTR chosen = DialogBoxParamA(a.resources, MAKEINTRESOURCEA(IDD_PRINT_DIALOG),
                                           a.main_window, &PrintDialog, 0);
    // Only OK ends the dialog with 1. A dialog that could not be created gives another value and
    // prints nothing either.
    if (chosen != 1) return;
    // Continuous printing collects what arrives from now on, so the main window has to stay
    // usable.
    if (a.print_area == 3) {
        PrintArea(a.print_area);
        return;
    }
    // Nothing reaches the main window while the print's abort procedure pumps messages.
    EnableWindow(a.main_window, FALSE);
    PrintArea(a.print_area);
    EnableWindow(a.main_window, TRUE);
}

void ShowPrintOptions() {
    AppState& a = app();
    DialogBoxParamA(a.resources, MAKEINTRESOURCEA(IDD_PRINT_OPTIONS), a.main_window,
                    &PrintOptionsDialog, 0);
}

void PrintArea(int area) {
    // Stored before the print starts, because JobHooks::end_abortable reads it when the job ends
    // to decide whether to end the selection.
    app().print_area = area;
    EmuPrint(area);
}

// Keeps two copies in step: the number that the dialog and the settings file use, and the flag
// that the print capture looks at.
void SetBypassPrinter(bool bypass) {
    app().bypass_printer = bypass ? 1 : 0;
    EmuWiredServices().print_capture().set_bypass_printer(bypass);
}

void ContinuousPrintStart() {
    EmuWiredServices().print_capture().ContinuousPrintStart();
}

void ContinuousPrintStop() {
    EmuWiredServices().print_capture().ContinuousPrintStop();
}

// Also true while the printer controller is collecting, not only for a print started from the
// menu.
bool PrintingContinuously() {
    return EmuWiredServices().print_capture().continuous_print();
}

namespace {

// While a raw print runs the receive feed holds what the host sends and a read's completion
// sends no typed output; the resume posted at its end lets both go on.
void raw_print_flag(bool running) {
    AppState& a = app();
    // The hold is released before the resume is posted, so the handler of that message finds it
    // off. Without a session there is nothing to hold.
    if (a.link != nullptr) a.link->set_print_hold(running);
    if (!running && a.notify_window != nullptr) PostMessageA(a.notify_window, TRM_READDONE, 0, 0);
}

} // namespace

void InstallPrinting() {
    EmuServices& services = EmuWiredServices();
    // The hooks are set before anything can print. The calls below then copy the loaded settings
    // into the services, which otherwise learn of them only when the user presses OK in Print
    // Options.
    services.set_print_hooks(&ProgramPrintHooks());
    services.print_capture().set_collecting_changed(menu_for_collecting);
    services.print_capture().set_raw_print_flag(raw_print_flag);
    services.print_capture().set_bypass_printer(app().bypass_printer != 0);
    services.printer().set_print_mode(app().print_mode);
}

} // namespace trmvue32
