// The printers on ports of a fresh root, printing through the spooler to a scripted LPD host:
// the list names one printer on each port; a RAW document and a drawn one each reach the host
// as one job (the drawn one a PDF), sent only once the document ends; the printer's queue is
// the remote queue; a port not connected refuses the document at its start, and a host that
// refuses it fails its end, each with a box, nothing left spooled.
#include "lpr_fixture.h"
#include "scripted_peer.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/mpr.h"
#include "win/spool.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <vector>

using namespace lpr_testing;

namespace {

constexpr const char* spooler_caption = "Print Spooler";

class PortPrinter : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        install_providers("[KVTNetwork]\r\nLPT2:=\\\\localhost\\raw\r\n"
                          "[Host-localhost]\r\nUserName=alice\r\nPrinters=raw\r\n");
        kvt::testing::answer_with_button(spooler_caption, IDOK);
        kvt::testing::answer_with_button("Remote host is not accepting print requests", IDOK);
    }

    static std::vector<std::string> boxes(const char* caption) {
        std::vector<std::string> out;
        for (auto& shown : kvt::testing::shown_dialogs())
            if (shown.message_box && shown.caption == caption) out.push_back(shown.message);
        return out;
    }

    // The files the spooler keeps while a document is written, in the root's spool directory.
    static int spooled_jobs() {
        int count = 0;
        if (DIR* dir = opendir((kvt::testing::root_dir() + "/spool").c_str())) {
            while (dirent* e = readdir(dir)) count += e->d_name[0] != '.' || e->d_name[1] == '~';
            closedir(dir);
        }
        return count;
    }

    // The data file of the one job the host received.
    static std::string data_file(const std::string& received) {
        const std::string header = "\x02raw\n\x03";
        if (received.rfind(header, 0) != 0) return {};
        size_t size_end = received.find(' ', header.size());
        size_t line_end = received.find('\n', header.size());
        if (size_end == std::string::npos || line_end == std::string::npos) return {};
        size_t size = std::stoul(received.substr(header.size(), size_end - header.size()));
        return received.substr(line_end + 1, size);
    }
};

TEST_F(PortPrinter, AFreshRootListsAPrinterOnEachPort) {
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(
        EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count));
    auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    std::vector<std::string> listed;
    for (DWORD i = 0; i < count; ++i)
        listed.push_back(std::string(printers[i].pPrinterName) + " on " + printers[i].pPortName);
    EXPECT_EQ(listed,
              (std::vector<std::string>{"Default Printer on file:printed", "LPT1 Printer on LPT1:",
                                        "LPT2 Printer on LPT2:", "LPT3 Printer on LPT3:"}));
    // The default stays the file printer, and WIN.INI names the printers on their ports.
    char device[256] = {};
    GetProfileStringA("devices", "LPT2 Printer", "", device, sizeof device);
    EXPECT_STREQ(device, "winspool,LPT2:");
    GetProfileStringA("windows", "device", "", device, sizeof device);
    EXPECT_STREQ(device, "Default Printer,winspool,file:printed");
}

TEST_F(PortPrinter, ARawDocumentIsSentWhenItEndsAsOneJob) {
    ScriptedPeer peer;
    ASSERT_TRUE(peer.listening());
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("LPT2 Printer"), &printer, nullptr));
    DOC_INFO_1A doc{const_cast<LPSTR>("ledger"), nullptr, const_cast<LPSTR>("RAW")};
    ASSERT_NE(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    std::string data;
    for (int i = 0; i < 70000; ++i) data += char(i * 13 % 256); // more than one piece, NULs too
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, data.data(), DWORD(data.size()), &written));
    EXPECT_EQ(peer.connections(), 0) << "the host was reached before the document ended";
    EXPECT_TRUE(EndDocPrinter(printer)) << GetLastError();
    ClosePrinter(printer);
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(data_file(peer.received()), data);
    EXPECT_NE(peer.received().find("\nJledger\n"), std::string::npos);
    EXPECT_TRUE(boxes(spooler_caption).empty());
    EXPECT_EQ(spool_files_left(), 0);
    EXPECT_EQ(spooled_jobs(), 0);
}

TEST_F(PortPrinter, ADrawnDocumentIsSentAsAPdf) {
    ScriptedPeer peer;
    ASSERT_TRUE(peer.listening());
    HDC dc = CreateDCA("winspool", "LPT2 Printer", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof doc, "drawn", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOutA(dc, 100, 100, "Port page", 9);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0) << GetLastError();
    DeleteDC(dc);
    EXPECT_EQ(peer.connections(), 1);
    const std::string pdf = data_file(peer.received());
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    // The spooler's page calls stay the spooler's: the provider is handed a plain document.
    for (auto& shown : kvt::testing::shown_dialogs()) EXPECT_NE(shown.caption, "Called");
}

TEST_F(PortPrinter, TheQueueOfThePrinterIsTheRemoteQueue) {
    ScriptedPeer peer;
    ASSERT_TRUE(peer.listening());
    peer.set_status_reply("");
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("LPT2 Printer"), &printer, nullptr));
    DWORD needed = 0, count = 0;
    EnumJobsA(printer, 0, 20, 1, nullptr, 0, &needed, &count);
    ClosePrinter(printer);
    // The provider asked the host for the queue (LPD command 3 or 4 for "raw").
    const std::string asked = peer.received();
    ASSERT_FALSE(asked.empty()) << "EnumJobs did not ask the host";
    EXPECT_TRUE(asked[0] == '\x03' || asked[0] == '\x04') << asked;
    EXPECT_EQ(asked.substr(1, 3), "raw");
}

TEST_F(PortPrinter, APortNotConnectedRefusesTheDocumentAtItsStart) {
    HDC dc = CreateDCA("winspool", "LPT3 Printer", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof doc, "nowhere", nullptr, nullptr, 0};
    EXPECT_LE(StartDocA(dc, &doc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_CONNECTED));
    DeleteDC(dc);
    auto told = boxes(spooler_caption);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("LPT3: is not connected"), std::string::npos) << told[0];
    EXPECT_EQ(spooled_jobs(), 0);
}

TEST_F(PortPrinter, AHostThatRefusesFailsTheEndOfTheDocument) {
    ScriptedPeer peer(PeerFault::refuse_queue);
    ASSERT_TRUE(peer.listening());
    HDC dc = CreateDCA("winspool", "LPT2 Printer", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof doc, "refused", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOutA(dc, 100, 100, "x", 1);
    EXPECT_LE(EndDoc(dc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNEXP_NET_ERR));
    DeleteDC(dc);
    EXPECT_EQ(peer.received(), "\x02raw\n");
    // The provider says why, the spooler that the document was not printed.
    bool why = false;
    for (auto& shown : kvt::testing::shown_dialogs())
        why |= shown.message == "Remote host is not accepting print requests";
    EXPECT_TRUE(why);
    auto told = boxes(spooler_caption);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"refused\" was not printed"), std::string::npos) << told[0];
    EXPECT_EQ(spool_files_left(), 0);
    EXPECT_EQ(spooled_jobs(), 0);
}

} // namespace
