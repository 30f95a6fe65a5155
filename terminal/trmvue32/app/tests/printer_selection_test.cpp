// The printer selection record in the running program: start-up names the default printer
// without a dialog, Printer Setup changes it (and Cancel keeps it), a change of the system's
// printer settings names the default again, the printer's device context takes the record's
// device mode, and exit frees the record. Printers come from the platform's printer list,
// which its spooler mirrors into WIN.INI.
#include "app_state.h"
#include "printer_selection.h"
#include "root.h"
#include "resource_ids.h"
#include "terminal_main.h"
#include "tests/program_run.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/commdlg.h"
#include "win/dlgs.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace trmvue32;

// The device the record's names block selects; empty when it selects none.
std::string selected_device() {
    const PRINTDLGA& pd = PrinterSelection();
    if (pd.hDevNames == nullptr) return {};
    const auto* base = static_cast<const char*>(GlobalLock(pd.hDevNames));
    std::string device = base + reinterpret_cast<const DEVNAMES*>(base)->wDeviceOffset;
    GlobalUnlock(pd.hDevNames);
    return device;
}

class PrinterSelectionTest : public test_support::ProgramRunTest {
  protected:
};

TEST_F(PrinterSelectionTest, StartUpSetupAndSettingsChangesKeepTheRecordInStep) {
    kvt::testing::write_root_file("platform.ini",
                                  "[Printers]\nOffice Laser=file:printed\nDraft=file:draft\n");
    kvt::reload_platform_settings();
    WriteProfileStringA("windows", "device", "Office Laser,winspool,file:printed");
    int setups = 0;
    kvt::testing::answer_dialog("Print Setup", [&](kvt::testing::DialogAnswer& d) {
        if (++setups == 2) {
            d.press(IDCANCEL);
            return;
        }
        const LRESULT draft = SendDlgItemMessageA(d.hwnd(), cmb1, CB_FINDSTRINGEXACT, WPARAM(-1),
                                                  reinterpret_cast<LPARAM>("Draft on file:draft"));
        SendDlgItemMessageA(d.hwnd(), cmb1, CB_SETCURSEL, WPARAM(draft), 0);
        CheckRadioButton(d.hwnd(), rad1, rad2, rad2);
        d.press(IDOK);
    });
    run([&] {
        AppState& a = app();
        EXPECT_EQ(selected_device(), "Office Laser");
        EXPECT_EQ(PrinterSelection().hwndOwner, a.main_window);
        EXPECT_TRUE(HasDefaultPrinter());

        SendMessageA(a.main_window, WM_COMMAND, IDM_PRINTER_SETUP, 0);
        EXPECT_EQ(selected_device(), "Draft");
        // The device context is made with the record's (landscape) device mode.
        HDC dc = CreatePrinterDC();
        EXPECT_NE(dc, nullptr);
        if (dc != nullptr) {
            EXPECT_GT(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
            DeleteDC(dc);
        }
        SendMessageA(a.main_window, WM_COMMAND, IDM_PRINTER_SETUP, 0);
        EXPECT_EQ(selected_device(), "Draft");

        // A second fill replaces the blocks rather than failing on them.
        SendMessageA(a.main_window, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
        EXPECT_EQ(selected_device(), "Office Laser");
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(setups, 2);
    EXPECT_EQ(PrinterSelection().hDevNames, nullptr);
    EXPECT_EQ(PrinterSelection().hDevMode, nullptr);
}

TEST_F(PrinterSelectionTest, WithoutADefaultPrinterNothingIsSelected) {
    // A platform whose only printer line is malformed has no printers at all.
    kvt::testing::write_root_file("platform.ini", "[Printers]\nBroken=nowhere\n");
    kvt::reload_platform_settings();
    run([] {
        EXPECT_EQ(selected_device(), "");
        EXPECT_EQ(CreatePrinterDC(), nullptr);
        EXPECT_FALSE(HasDefaultPrinter());
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
    });
}

} // namespace
