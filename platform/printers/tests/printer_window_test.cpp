// The printer window in the test's own process, in a network namespace of the test's own with
// the LPR client installed and LPT2 connected to a scripted LPD host's queue: the lines it
// shows for the host's queue, and the words of each failure (a host that has gone, a port not
// connected, a removal the host refuses), read back from its status line and its boxes.
#include "lpr_fixture.h"
#include "printer_window.h"
#include "printers_ids.h"
#include "scripted_peer.h"

#include "testing/dialog_answer.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* listing = "raw is ready and printing\n"
                                "Rank   Owner      Job  Files                 Total Size\n"
                                "active alice      7    report.txt            1200 bytes\n"
                                "1st    bob        8    notes.txt             30 bytes\n";

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (kvt::printers::translate_printer_message(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

class PrinterWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!lpr_testing::enter_private_network(why)) GTEST_SKIP() << why;
        lpr_testing::install_providers("[KVTNetwork]\r\nLPT2:=\\\\localhost\\raw\r\n"
                                       "[Host-localhost]\r\nUserName=alice\r\nPrinters=raw\r\n");
        kvt::testing::clear_dialog_answers();
        kvt::testing::set_unanswered_limit(3s);
    }
    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    void open(const char* printer) {
        window =
            kvt::printers::create_printer_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL, printer);
        ASSERT_NE(window, nullptr);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        HWND list = GetDlgItem(window, IDC_JOBS);
        for (LRESULT i = 0, n = SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
            char text[256] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }
    LRESULT selected() const { return SendDlgItemMessageA(window, IDC_JOBS, LB_GETCURSEL, 0, 0); }
    std::string status() const {
        char text[256] = {};
        GetDlgItemTextA(window, IDC_STATUS, text, sizeof text);
        return text;
    }
    static std::vector<std::string> boxes() {
        std::vector<std::string> out;
        for (const auto& shown : kvt::testing::shown_dialogs()) {
            EXPECT_FALSE(shown.timed_out) << shown.caption << ": " << shown.message;
            if (shown.message_box) out.push_back(shown.caption + ": " + shown.message);
        }
        return out;
    }
    // Answers every box of a caption with its first button, as Return does.
    static void answer_boxes(const char* caption) {
        kvt::testing::answer_dialog(caption, [](kvt::testing::DialogAnswer& a) {
            if (a.shown().message_box)
                a.press(a.shown().message_box_type & MB_YESNO ? IDYES : IDOK);
        });
    }

    HWND window = nullptr;
};

TEST_F(PrinterWindow, ShowsTheHostsQueueWithTheFirstDocumentSelected) {
    lpr_testing::ScriptedPeer peer;
    peer.set_status_reply(listing);
    ASSERT_NO_FATAL_FAILURE(open("lpt2:"));
    ASSERT_TRUE(pump_until([&] { return lines().size() == 2; })) << status();
    EXPECT_EQ(lines(), (std::vector<std::string>{"report.txt\talice\tPrinting\t0\t1200 bytes",
                                                 "notes.txt\tbob\tQueued\t1\t30 bytes"}));
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(status(), "2 documents on \\\\localhost\\raw.");
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Printers - LPT2 Printer on LPT2: \\\\localhost\\raw");
    EXPECT_EQ(peer.received(), "\x03raw\n");
    EXPECT_EQ(boxes(), std::vector<std::string>{});
}

// Each failure is said in the status line and, for a request the user made (the window's
// opening is one), in a box too; the provider's own box comes first where it shows one.
TEST_F(PrinterWindow, SaysWhyTheQueueCannotBeShown) {
    struct Case {
        const char* printer;
        std::vector<std::string> boxes;
        std::string status;
    };
    const std::string gone = "The queue of \\\\localhost\\raw could not be read: the host did "
                             "not answer.";
    const std::string unconnected = "LPT3: is not connected (Device not connected).";
    const Case cases[] = {
        {"LPT2",
         {"LPR Driver: Remote host is not accepting print requests", "Printers: " + gone},
         gone},
        {"LPT3 Printer", {"Printers: " + unconnected}, unconnected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        kvt::testing::clear_dialog_answers();
        answer_boxes("LPR Driver");
        answer_boxes("Printers");
        ASSERT_NO_FATAL_FAILURE(open(c.printer));
        ASSERT_TRUE(pump_until([&] { return boxes().size() == c.boxes.size(); })) << status();
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(lines(), std::vector<std::string>{});
        DestroyWindow(window);
    }
}

// The removal asks first and sends LPD command 5 for the selected document; the host's
// refusal is shown in the host's own words, and the queue is asked for again.
TEST_F(PrinterWindow, TheHostsRefusalOfARemovalIsShownInItsWords) {
    lpr_testing::ScriptedPeer peer;
    peer.set_status_reply(listing);
    peer.set_removal_reply("raw: bob is not the owner of job 8\n");
    std::string question;
    kvt::testing::answer_dialog("Cancel Document", [&](kvt::testing::DialogAnswer& a) {
        question = a.shown().message;
        a.press(IDYES);
    });
    answer_boxes("LPR Driver");
    ASSERT_NO_FATAL_FAILURE(open("LPT2"));
    ASSERT_TRUE(pump_until([&] { return lines().size() == 2; })) << status();
    SendDlgItemMessageA(window, IDC_JOBS, LB_SETCURSEL, 1, 0);
    const int before = peer.connections();
    PostMessageA(window, WM_COMMAND, IDM_CANCEL_DOCUMENT, 0);
    ASSERT_TRUE(pump_until([&] { return peer.connections() >= before + 2; })) << status();
    EXPECT_EQ(question, "Cancel the document \"notes.txt\" (job 8 of bob) on \\\\localhost\\raw?");
    EXPECT_NE(peer.received().find("\x05raw alice 8\n"), std::string::npos) << peer.received();
    EXPECT_EQ(boxes(),
              (std::vector<std::string>{"Cancel Document: " + question,
                                        "LPR Driver: raw: bob is not the owner of job 8\n"}));
}

// A port another program disconnects is seen at the next refresh: no documents, the title
// without the queue, the reason in the provider's words.
TEST_F(PrinterWindow, APortDisconnectedElsewhereIsSeenAtTheNextRefresh) {
    lpr_testing::ScriptedPeer peer;
    peer.set_status_reply(listing);
    answer_boxes("Printers");
    ASSERT_NO_FATAL_FAILURE(open("LPT2"));
    ASSERT_TRUE(pump_until([&] { return lines().size() == 2; })) << status();
    WritePrivateProfileStringA("KVTNetwork", "LPT2:", nullptr, "C:\\WINDOWS\\KVTPRO.INI");
    PostMessageA(window, WM_COMMAND, IDM_REFRESH, 0);
    ASSERT_TRUE(pump_until([&] { return lines().empty(); })) << status();
    EXPECT_EQ(status(), "LPT2: is not connected (Device not connected).");
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Printers - LPT2 Printer on LPT2:");
}

} // namespace
