// PrintDlg against the spooler's printers: the default without a dialog, the Print dialog's range,
// copies and printer, Print Setup's orientation and paper, the DEVMODE and DEVNAMES handed
// back, and the errors for missing printers and misused handles.
#include "root.h"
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

// The printers platform.ini configures; nothing has asked the spooler about them yet.
void configure_printers(const std::string& lines) {
    // The settings file is written whole, so each call replaces the earlier printer list. The
    // drive lines are repeated to keep those mappings while the printers change.
    kvt::testing::write_root_file("platform.ini",
                                  "[Drives]\r\nC=c\r\nZ=/\r\n[Printers]\r\n" + lines);
    // The reload makes the new list count within the running process, so a test can call this
    // again halfway through to make a printer vanish.
    kvt::reload_platform_settings();
}

// Holds copies of the strings, so a test can compare them after the DEVNAMES block is unlocked or
// freed.
struct Names {
    std::string driver, device, port;
    WORD flags = 0;
};

// DEVNAMES offsets count characters from the start of the block, which are bytes in the ANSI form,
// so they are added to a char pointer. The strings are copied before the unlock. The handle must
// be a filled one.
Names names_of(HGLOBAL h) {
    auto* base = static_cast<const char*>(GlobalLock(h));
    auto* dn = reinterpret_cast<const DEVNAMES*>(base);
    Names n{base + dn->wDriverOffset, base + dn->wDeviceOffset, base + dn->wOutputOffset,
            dn->wDefault};
    GlobalUnlock(h);
    return n;
}

// Copies just the public DEVMODEA; driver data that may follow it in the block is left out.
DEVMODEA mode_of(HGLOBAL h) {
    DEVMODEA dm;
    std::memcpy(&dm, GlobalLock(h), sizeof dm);
    GlobalUnlock(h);
    return dm;
}

// Sends the notification a button gives its parent and returns once the dialog has handled it. A
// test uses this for an OK that it expects to be refused, so that it can go on editing the fields.
void click(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Starts each test with two printers, Office Laser first, and a zeroed record allowing pages 1 to
// 10. Flags, hooks and handles are therefore null until a test sets them.
class PrintDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        configure_printers("Office Laser=file:printed\r\nDraft=file:draft\r\n");
        pd_.lStructSize = sizeof pd_;
        pd_.nMinPage = 1;
        pd_.nMaxPage = 10;
        pd_.nFromPage = 1;
        pd_.nToPage = 10;
        pd_.nCopies = 1;
    }

    // Frees whatever handles the record still holds. A test that frees them itself must also null
    // them, or they would be freed twice here.
    void TearDown() override {
        if (pd_.hDevMode) GlobalFree(pd_.hDevMode);
        if (pd_.hDevNames) GlobalFree(pd_.hDevNames);
    }

    PRINTDLGA pd_{};
};

// No answer is prepared and no dialog may have been shown: PD_RETURNDEFAULT has to fill both
// handles by itself. The expected printer is the first one SetUp configures.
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

// Nothing asked the spooler before the dialog: it finds the printers by itself, keeps the
// default the user chose, and offers no printer WIN.INI still names but the spooler dropped.
TEST_F(PrintDialog, OffersTheSpoolersPrintersAndItsDefault) {
    // The value has the form name,driver,port and must be in place before the first PrintDlgA
    // call, which is what makes the spooler look at it.
    WriteProfileStringA("windows", "device", "Draft,winspool,file:draft");
    // This printer stands in WIN.INI but not in platform.ini, so it must be absent from the list
    // compared below.
    WriteProfileStringA("devices", "Gone", "winspool,file:gone");
    pd_.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd_)) << CommDlgExtendedError();
    Names n = names_of(pd_.hDevNames);
    EXPECT_EQ(n.device, "Draft");
    EXPECT_EQ(n.port, "file:draft");
    GlobalFree(pd_.hDevMode);
    GlobalFree(pd_.hDevNames);
    // With both handles null, Print Setup has no caller's printer to start on and must fall back
    // to the default.
    pd_.hDevMode = pd_.hDevNames = nullptr;

    std::vector<std::string> listed;
    pd_.Flags = PD_PRINTSETUP;
    // The answer is registered before PrintDlgA because that call does not return until the dialog
    // closes. What the lambda captures by reference must live until then.
    answer_dialog("Print Setup", [&](DialogAnswer& a) {
        LRESULT count = SendDlgItemMessageA(a.hwnd(), cmb1, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char item[128] = {};
            SendDlgItemMessageA(a.hwnd(), cmb1, CB_GETLBTEXT, WPARAM(i),
                                reinterpret_cast<LPARAM>(item));
            listed.push_back(item);
        }
        a.press(IDOK);
    });
    ASSERT_TRUE(PrintDlgA(&pd_)) << CommDlgExtendedError();
    EXPECT_EQ(listed,
              (std::vector<std::string>{"Office Laser on file:printed", "Draft on file:draft"}));
    // OK was pressed without touching the selection, so the default flag shows that Draft was
    // preselected although it is listed second.
    EXPECT_EQ(names_of(pd_.hDevNames).flags, DN_DEFAULTPRN);
}

TEST_F(PrintDialog, MissingPrintersAreReported) {
    pd_.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd_)); // the spooler has now written its default into WIN.INI
    GlobalFree(pd_.hDevMode);
    GlobalFree(pd_.hDevNames);
    pd_.hDevMode = pd_.hDevNames = nullptr;
    // A null value deletes the key. Printers still exist at this point, so the error is the
    // missing default and not the missing devices.
    WriteProfileStringA("windows", "device", nullptr);
    EXPECT_FALSE(PrintDlgA(&pd_));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_NODEFAULTPRN));
    configure_printers("Broken=nowhere\r\n"); // a line that names no printer
    EXPECT_FALSE(PrintDlgA(&pd_));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_NODEVICES));
    // Flags of 0 ask for the Print dialog. No answer is registered, as the call must fail before a
    // dialog opens.
    pd_.Flags = 0;
    EXPECT_FALSE(PrintDlgA(&pd_));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_NODEVICES));
}

TEST_F(PrintDialog, PrintReturnsRangeCopiesAndTheChosenPrinter) {
    std::vector<std::string> complaints;
    std::string listed_first;
    answer_dialog("Print", [&](DialogAnswer& a) {
        // The range complaint is a message box that comes to this same handler. It is recorded and
        // closed here, after which the outer run goes on with the Print dialog.
        if (a.shown().message_box) {
            complaints.push_back(a.shown().message);
            a.press(IDOK);
            return;
        }
        listed_first = a.text(cmb1);
        SendDlgItemMessageA(a.hwnd(), cmb1, CB_SETCURSEL, 0, 0); // listed in platform.ini's order
        CheckRadioButton(a.hwnd(), rad1, rad3, rad3);
        a.set_text(edt1, "2");
        a.set_text(edt2, "11"); // past the last page
        // Page 11 is above nMaxPage, 10, so this OK must leave the dialog open. The lines after it
        // correct the field to 5 and close the dialog for good.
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
    // The mask also covers bits that must stay clear: choosing a page range excludes PD_SELECTION,
    // and nothing asked for printing to a file.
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
    // The handles from the first call are kept on purpose: they are the caller's printer that
    // Print Setup must start on.
    pd_.Flags = PD_PRINTSETUP;
    std::string shown;
    answer_dialog("Print Setup", [&](DialogAnswer& a) {
        shown = a.text(cmb1);
        // A start index of -1 searches the whole list from the top.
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
    // Draft is not the default printer, so DN_DEFAULTPRN must be gone from the DEVNAMES that first
    // described Office Laser.
    EXPECT_EQ(n.flags, 0);
    DEVMODEA dm = mode_of(pd_.hDevMode);
    EXPECT_STREQ(reinterpret_cast<const char*>(dm.dmDeviceName), "Draft");
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
}

// Print Setup offers Network... unless the caller asks it not to; the Print dialog has none.
TEST_F(PrintDialog, SetupOffersTheNetworkButtonUnlessTheCallerHidesIt) {
    const struct {
        DWORD flags;
        bool shown;
    } cases[] = {{PD_PRINTSETUP, true}, {PD_PRINTSETUP | PD_NONETWORKBUTTON, false}, {0, false}};
    for (const auto& c : cases) {
        pd_.Flags = c.flags;
        // Starting from true keeps the cases that expect false from passing when the handler never
        // ran.
        bool shown = true;
        auto look = [&](DialogAnswer& a) {
            HWND button = GetDlgItem(a.hwnd(), psh14);
            // A button that is absent and one that is hidden both count as not shown.
            shown = button && IsWindowVisible(button);
            a.press(IDCANCEL);
        };
        // The flags decide which of the two dialogs opens, so the same handler is registered under
        // both titles.
        answer_dialog("Print Setup", look);
        answer_dialog("Print", look);
        EXPECT_FALSE(PrintDlgA(&pd_));
        EXPECT_EQ(shown, c.shown) << std::hex << c.flags;
    }
}

TEST_F(PrintDialog, CopiesGoToTheDevModeWhenAskedAndCancelKeepsTheRecord) {
    pd_.Flags = PD_USEDEVMODECOPIES;
    answer_dialog("Print", [&](DialogAnswer& a) {
        a.set_text(edt3, "4");
        a.press(IDOK);
    });
    ASSERT_TRUE(PrintDlgA(&pd_));
    EXPECT_EQ(mode_of(pd_.hDevMode).dmCopies, 4);
    // With PD_USEDEVMODECOPIES the 4 goes into dmCopies alone, and the record keeps the 1 from
    // SetUp.
    EXPECT_EQ(pd_.nCopies, 1);
    HGLOBAL names = pd_.hDevNames;
    kvt::testing::answer_with_button("Print", IDCANCEL);
    EXPECT_FALSE(PrintDlgA(&pd_));
    // Cancel and failure both return FALSE; an error code of 0 is what tells a cancel apart.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd_.hDevNames, names);
}

TEST_F(PrintDialog, BadRequestsFailWithTheirCodes) {
    // Works on a copy, so pd_ keeps its null handles and TearDown has nothing to free. The handles
    // made through the copy are freed at the end of the test.
    PRINTDLGA pd = pd_;
    pd.lStructSize = 20;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    pd = pd_;
    // The flag asks for a hook while the hook pointer is still null from the zeroed record.
    pd.Flags = PD_ENABLEPRINTHOOK;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_NOHOOK));
    // A DEVNAMES naming a printer the spooler no longer has.
    pd = pd_;
    pd.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd));
    configure_printers("Draft=file:draft\r\n");
    pd.Flags = 0;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_PRINTERNOTFOUND));
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

} // namespace
