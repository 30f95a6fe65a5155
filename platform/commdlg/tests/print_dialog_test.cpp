// PrintDlg against WIN.INI's printers: the default without a dialog, the Print dialog's range,
// copies and printer, Print Setup's orientation and paper, the DEVMODE and DEVNAMES handed
// back, and the errors for missing printers and misused handles.
#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "win/commdlg.h"
#include "win/dlgs.h"
#include "win/spool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using kvt::testing::answer_dialog;
using kvt::testing::DialogAnswer;

namespace {

struct Names {
    std::string driver, device, port;
    WORD flags = 0;
};

Names names_of(HGLOBAL h) {
    auto* base = static_cast<const char*>(GlobalLock(h));
    auto* dn = reinterpret_cast<const DEVNAMES*>(base);
    Names n{base + dn->wDriverOffset, base + dn->wDeviceOffset, base + dn->wOutputOffset,
            dn->wDefault};
    GlobalUnlock(h);
    return n;
}

DEVMODEA mode_of(HGLOBAL h) {
    DEVMODEA dm;
    std::memcpy(&dm, GlobalLock(h), sizeof dm);
    GlobalUnlock(h);
    return dm;
}

void click(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

class PrintDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteProfileStringA("devices", "Office Laser", "winspool,file:printed");
        WriteProfileStringA("devices", "Draft", "winspool,file:draft");
        WriteProfileStringA("windows", "device", "Office Laser,winspool,file:printed");
        pd_.lStructSize = sizeof pd_;
        pd_.nMinPage = 1;
        pd_.nMaxPage = 10;
        pd_.nFromPage = 1;
        pd_.nToPage = 10;
        pd_.nCopies = 1;
    }

    void TearDown() override {
        if (pd_.hDevMode) GlobalFree(pd_.hDevMode);
        if (pd_.hDevNames) GlobalFree(pd_.hDevNames);
    }

    PRINTDLGA pd_{};
};

TEST_F(PrintDialog, ReturnDefaultNamesTheDefaultPrinterWithoutADialog) {
    pd_.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd_)) << CommDlgExtendedError();
    Names n = names_of(pd_.hDevNames);
    EXPECT_EQ(n.device, "Office Laser");
    EXPECT_EQ(n.driver, "winspool");
    EXPECT_EQ(n.port, "file:printed");
    EXPECT_EQ(n.flags, DN_DEFAULTPRN);
    DEVMODEA dm = mode_of(pd_.hDevMode);
    EXPECT_STREQ(reinterpret_cast<const char*>(dm.dmDeviceName), "Office Laser");
    EXPECT_EQ(dm.dmSize, sizeof(DEVMODEA));
    EXPECT_EQ(dm.dmCopies, 1);
    EXPECT_TRUE(kvt::testing::shown_dialogs().empty());
    // Handles already there would be lost under new ones.
    EXPECT_FALSE(PrintDlgA(&pd_));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_INITFAILURE));
}

TEST_F(PrintDialog, MissingPrintersAreReported) {
    pd_.Flags = PD_RETURNDEFAULT;
    WriteProfileStringA("windows", "device", nullptr);
    EXPECT_FALSE(PrintDlgA(&pd_));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_NODEFAULTPRN));
    WriteProfileStringA("devices", nullptr, nullptr);
    EXPECT_FALSE(PrintDlgA(&pd_));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_NODEVICES));
    pd_.Flags = 0;
    EXPECT_FALSE(PrintDlgA(&pd_));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_NODEVICES));
}

TEST_F(PrintDialog, PrintReturnsRangeCopiesAndTheChosenPrinter) {
    std::vector<std::string> complaints;
    std::string listed_first;
    answer_dialog("Print", [&](DialogAnswer& a) {
        if (a.shown().message_box) {
            complaints.push_back(a.shown().message);
            a.press(IDOK);
            return;
        }
        listed_first = a.text(cmb1);
        SendDlgItemMessageA(a.hwnd(), cmb1, CB_SETCURSEL, 0, 0); // listed in WIN.INI's order
        CheckRadioButton(a.hwnd(), rad1, rad3, rad3);
        a.set_text(edt1, "2");
        a.set_text(edt2, "11"); // past the last page
        click(a.hwnd(), IDOK);
        a.set_text(edt2, "5");
        a.set_text(edt3, "3");
        a.check(chx2, BST_CHECKED);
        a.press(IDOK);
    });
    ASSERT_TRUE(PrintDlgA(&pd_)) << CommDlgExtendedError();
    EXPECT_EQ(listed_first, "Office Laser on file:printed");
    EXPECT_EQ(complaints, std::vector<std::string>{"This value is not in the page range.\nEnter "
                                                   "a number between 1 and 10."});
    EXPECT_EQ(pd_.Flags & (PD_PAGENUMS | PD_SELECTION | PD_COLLATE | PD_PRINTTOFILE),
              DWORD(PD_PAGENUMS | PD_COLLATE));
    EXPECT_EQ(pd_.nFromPage, 2);
    EXPECT_EQ(pd_.nToPage, 5);
    EXPECT_EQ(pd_.nCopies, 3);
    Names n = names_of(pd_.hDevNames);
    EXPECT_EQ(n.flags, DN_DEFAULTPRN);
}

TEST_F(PrintDialog, SetupStartsOnTheCallersPrinterAndChangesItsDevMode) {
    pd_.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd_));
    pd_.Flags = PD_PRINTSETUP;
    std::string shown;
    answer_dialog("Print Setup", [&](DialogAnswer& a) {
        shown = a.text(cmb1);
        LRESULT draft = SendDlgItemMessageA(a.hwnd(), cmb1, CB_FINDSTRINGEXACT, WPARAM(-1),
                                            reinterpret_cast<LPARAM>("Draft on file:draft"));
        SendDlgItemMessageA(a.hwnd(), cmb1, CB_SETCURSEL, WPARAM(draft), 0);
        CheckRadioButton(a.hwnd(), rad1, rad2, rad2);
        SendDlgItemMessageA(a.hwnd(), cmb2, CB_SELECTSTRING, WPARAM(-1),
                            reinterpret_cast<LPARAM>("A4"));
        a.press(IDOK);
    });
    ASSERT_TRUE(PrintDlgA(&pd_)) << CommDlgExtendedError();
    EXPECT_EQ(shown, "Office Laser on file:printed");
    Names n = names_of(pd_.hDevNames);
    EXPECT_EQ(n.device, "Draft");
    EXPECT_EQ(n.port, "file:draft");
    EXPECT_EQ(n.flags, 0);
    DEVMODEA dm = mode_of(pd_.hDevMode);
    EXPECT_STREQ(reinterpret_cast<const char*>(dm.dmDeviceName), "Draft");
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
}

TEST_F(PrintDialog, CopiesGoToTheDevModeWhenAskedAndCancelKeepsTheRecord) {
    pd_.Flags = PD_USEDEVMODECOPIES;
    answer_dialog("Print", [&](DialogAnswer& a) {
        a.set_text(edt3, "4");
        a.press(IDOK);
    });
    ASSERT_TRUE(PrintDlgA(&pd_));
    EXPECT_EQ(mode_of(pd_.hDevMode).dmCopies, 4);
    EXPECT_EQ(pd_.nCopies, 1);
    HGLOBAL names = pd_.hDevNames;
    kvt::testing::answer_with_button("Print", IDCANCEL);
    EXPECT_FALSE(PrintDlgA(&pd_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd_.hDevNames, names);
}

TEST_F(PrintDialog, BadRequestsFailWithTheirCodes) {
    PRINTDLGA pd = pd_;
    pd.lStructSize = 20;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    pd = pd_;
    pd.Flags = PD_ENABLEPRINTHOOK;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_NOHOOK));
    // A DEVNAMES naming a printer WIN.INI does not list.
    pd = pd_;
    pd.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd));
    WriteProfileStringA("devices", "Office Laser", nullptr);
    pd.Flags = 0;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_PRINTERNOTFOUND));
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

} // namespace
