// Connecting a printer port from the suite's own dialogs, on a root whose registry names no
// network provider (as a user's has): Print Setup's Network... opens the router's connection
// dialog, its Browse the LPR provider's list of known hosts and queues, and Connect stores the
// connection the print provider then opens the port by; the same dialog lists the connections
// and Disconnect cancels one. No traffic: the queue is known.
#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "kvtut32.h"
#include "win/commdlg.h"
#include "win/dlgs.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/mpr.h"
#include "win/spool.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvt::testing::DialogAnswer;

constexpr int id_device = 1101, id_path = 1102, id_browse = 1103, id_connections = 1104,
              id_disconnect = 1105;

std::string ini_value(const char* section, const char* key) {
    char value[256] = {};
    GetIniStringKVT(section, key, "(none)", value, sizeof(value));
    return value;
}

std::vector<std::string> list_items(HWND list) {
    std::vector<std::string> items;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[256] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
        items.emplace_back(text);
    }
    return items;
}

// A click posted to a button of another open dialog: it is taken once the dialogs above it
// have ended, inside that dialog's own loop, as the user's next click would be.
void click_later(HWND dialog, int id) {
    PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

class ConnectionDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        kvt::testing::clear_dialog_answers();
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[KVTNetwork]\r\n"
                                                              "Hosts=printhost lab\r\n"
                                                              "[Host-printhost]\r\n"
                                                              "Printers=raw ps\r\n"
                                                              "[Host-lab]\r\n"
                                                              "Printers=plotter\r\n");
    }

    // Print Setup as a program shows it; false when it was cancelled.
    static bool print_setup() {
        PRINTDLGA pd{};
        pd.lStructSize = sizeof pd;
        pd.Flags = PD_PRINTSETUP;
        BOOL ok = PrintDlgA(&pd);
        if (pd.hDevMode) GlobalFree(pd.hDevMode);
        if (pd.hDevNames) GlobalFree(pd.hDevNames);
        return ok != FALSE;
    }
};

TEST_F(ConnectionDialog, NetworkButtonBrowsesAKnownHostAndConnectsThePort) {
    HWND setup = nullptr, connection = nullptr;
    std::vector<std::string> hosts, queues;
    bool browse_enabled = false;
    kvt::testing::answer_dialog("Print Setup", [&](DialogAnswer& a) {
        setup = a.hwnd();
        a.press(psh14);
    });
    kvt::testing::answer_dialog("Connect Network Printer", [&](DialogAnswer& a) {
        connection = a.hwnd();
        browse_enabled = IsWindowEnabled(GetDlgItem(a.hwnd(), id_browse)) != FALSE;
        SendDlgItemMessageA(a.hwnd(), id_device, CB_SETCURSEL, 1, 0); // LPT2
        a.press(id_browse);
    });
    kvt::testing::answer_dialog("Browse Network", [&](DialogAnswer& a) {
        hosts = list_items(GetDlgItem(a.hwnd(), 1045));
        queues = list_items(GetDlgItem(a.hwnd(), 1046));
        a.press(IDOK); // the first host and its first queue are chosen
        click_later(connection, IDOK);
        click_later(setup, IDCANCEL);
    });
    EXPECT_FALSE(print_setup());
    EXPECT_TRUE(browse_enabled);
    EXPECT_EQ(hosts, (std::vector<std::string>{"printhost", "lab"}));
    EXPECT_EQ(queues, (std::vector<std::string>{"raw", "ps"}));
    for (const auto& shown : kvt::testing::shown_dialogs()) {
        EXPECT_FALSE(shown.timed_out) << shown.caption;
        EXPECT_FALSE(shown.message_box) << shown.message;
    }

    // The connection is stored in the provider's form and reported by the router.
    EXPECT_EQ(ini_value("KVTNetwork", "LPT2:"), "\\\\printhost\\raw");
    char remote[MAX_PATH] = {};
    DWORD size = sizeof remote;
    ASSERT_EQ(WNetGetConnectionA("LPT2", remote, &size), DWORD(WN_SUCCESS));
    EXPECT_STREQ(remote, "\\\\printhost\\raw");
    // The print provider the network provider registered takes the port by that connection.
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("LPT2:"), &printer, nullptr)) << GetLastError();
    ClosePrinter(printer);
    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("LPT3:"), &printer, nullptr));
}

// The dialog starts on the first port not yet connected. A refusal is told in the provider's
// own words and the dialog stays open for the user's next try; a path in the provider's other
// form, typed, connects.
TEST_F(ConnectionDialog, ARefusalIsToldAndTheNextTryConnects) {
    WriteProfileStringKVT("KVTNetwork", "LPT1:", "\\\\lab\\plotter");
    HWND connection = nullptr;
    std::string first_device;
    const std::string refusal = "LPT1 was not connected to \\\\printhost\\ps: Already connected.";
    // The dialog's message boxes carry its caption.
    kvt::testing::answer_dialog("Connect Network Printer", [&](DialogAnswer& a) {
        if (a.shown().message_box) {
            a.press(IDOK);
            if (a.shown().message != refusal) return;
            SendDlgItemMessageA(connection, id_device, CB_SETCURSEL, 2, 0); // LPT3
            SetDlgItemTextA(connection, id_path, "  ps@printhost ");
            click_later(connection, IDOK);
            return;
        }
        connection = a.hwnd();
        first_device = a.text(id_device);
        SendDlgItemMessageA(a.hwnd(), id_device, CB_SETCURSEL, 0, 0); // LPT1, taken
        a.set_text(id_path, "\\\\printhost\\ps");
        a.press(IDOK);
    });
    EXPECT_EQ(WNetConnectionDialog(nullptr, RESOURCETYPE_PRINT), DWORD(NO_ERROR));
    EXPECT_EQ(first_device, "LPT2");
    std::vector<std::string> boxes;
    for (const auto& shown : kvt::testing::shown_dialogs()) {
        EXPECT_FALSE(shown.timed_out) << shown.caption;
        if (shown.message_box) boxes.push_back(shown.message);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{refusal});
    EXPECT_EQ(ini_value("KVTNetwork", "LPT1:"), "\\\\lab\\plotter");
    EXPECT_EQ(ini_value("KVTNetwork", "LPT3:"), "\\\\printhost\\ps");
    EXPECT_EQ(WNetConnectionDialog(nullptr, RESOURCETYPE_DISK), DWORD(ERROR_NOT_SUPPORTED));
}

// An empty path is refused with a word on what to type; Cancel then connects nothing.
TEST_F(ConnectionDialog, AnEmptyPathIsRefusedAndCancelConnectsNothing) {
    HWND connection = nullptr;
    const std::string told =
        "Type the network path of the printer, as \\\\host\\queue, or choose one with Browse.";
    kvt::testing::answer_dialog("Connect Network Printer", [&](DialogAnswer& a) {
        if (a.shown().message_box) {
            a.press(IDOK);
            click_later(connection, IDCANCEL);
            return;
        }
        connection = a.hwnd();
        a.press(IDOK);
    });
    EXPECT_EQ(WNetConnectionDialog(nullptr, RESOURCETYPE_PRINT), 0xFFFFFFFFu);
    std::vector<std::string> boxes;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box) boxes.push_back(shown.message);
    EXPECT_EQ(boxes, std::vector<std::string>{told});
    EXPECT_EQ(ini_value("KVTNetwork", "LPT1:"), "(none)");
}

// The current connections are listed, the first selected; Disconnect cancels the chosen one
// (the provider deletes its key), the list follows, and the port's printer then refuses the
// next document as not connected. A connection gone meanwhile is told in the provider's words.
TEST_F(ConnectionDialog, DisconnectCancelsTheChosenConnection) {
    WriteProfileStringKVT("KVTNetwork", "LPT1:", "\\\\lab\\plotter");
    WriteProfileStringKVT("KVTNetwork", "LPT3:", "\\\\printhost\\ps");
    std::vector<std::string> listed, after, after_refusal;
    LRESULT first_selected = LB_ERR;
    BOOL disconnect_enabled = TRUE;
    const std::string refusal = "LPT1 was not disconnected: Device not connected.";
    kvt::testing::answer_dialog("Connect Network Printer", [&](DialogAnswer& a) {
        if (a.shown().message_box) {
            a.press(IDOK);
            return;
        }
        HWND list = GetDlgItem(a.hwnd(), id_connections);
        HWND disconnect = GetDlgItem(a.hwnd(), id_disconnect);
        listed = list_items(list);
        first_selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
        SendMessageA(list, LB_SETCURSEL, 1, 0); // LPT3
        SendMessageA(disconnect, BM_CLICK, 0, 0);
        after = list_items(list);
        // Another program cancels LPT1 while the list still shows it.
        WriteProfileStringKVT("KVTNetwork", "LPT1:", nullptr);
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        SendMessageA(disconnect, BM_CLICK, 0, 0);
        after_refusal = list_items(list);
        disconnect_enabled = IsWindowEnabled(disconnect);
        a.press(IDCANCEL);
    });
    EXPECT_EQ(WNetConnectionDialog(nullptr, RESOURCETYPE_PRINT), 0xFFFFFFFFu);
    EXPECT_EQ(listed,
              (std::vector<std::string>{"LPT1:\t\\\\lab\\plotter", "LPT3:\t\\\\printhost\\ps"}));
    EXPECT_EQ(first_selected, 0);
    EXPECT_EQ(after, (std::vector<std::string>{"LPT1:\t\\\\lab\\plotter"}));
    EXPECT_EQ(after_refusal, std::vector<std::string>{});
    EXPECT_FALSE(disconnect_enabled) << "Disconnect stays usable with nothing to cancel";
    std::vector<std::string> boxes;
    for (const auto& shown : kvt::testing::shown_dialogs()) {
        EXPECT_FALSE(shown.timed_out) << shown.caption;
        if (shown.message_box) boxes.push_back(shown.message);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{refusal});
    EXPECT_EQ(ini_value("KVTNetwork", "LPT3:"), "(none)");
    EXPECT_EQ(ini_value("KVTNetwork", "Hosts"), "printhost lab") << "the known hosts stay";

    // The port's printer now refuses a document as not connected.
    kvt::testing::clear_dialog_answers();
    kvt::testing::answer_with_button("Print Spooler", IDOK);
    HDC dc = CreateDCA("winspool", "LPT3 Printer", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof doc, "after the disconnect", nullptr, nullptr, 0};
    EXPECT_LE(StartDocA(dc, &doc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_CONNECTED));
    DeleteDC(dc);
    std::vector<std::string> spooler;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box && shown.caption == "Print Spooler") spooler.push_back(shown.message);
    ASSERT_EQ(spooler.size(), 1u);
    EXPECT_NE(spooler[0].find("LPT3: is not connected"), std::string::npos) << spooler[0];
}

} // namespace
