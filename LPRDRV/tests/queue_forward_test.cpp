// Our LPD server whose queue prints on a port printer: each job a client sends to the queue is
// printed by the worker through the spooler, and so forwarded as one job to the network printer
// the port is connected to (a scripted LPD host on port 515 of the test's namespace; the server
// listens on a port of its own). Raw data arrives byte for byte; a text job arrives drawn, as a
// PDF holding its text.
#include "lpr_fixture.h"
#include "scripted_peer.h"

#include "lpd_server_fixture.h"

#include <chrono>
#include <thread>

using namespace lpr_testing;

namespace {

constexpr const char* network_settings = "[KVTNetwork]\nLPT2:=\\\\localhost\\remote\n"
                                         "[Host-localhost]\nUserName=lpd\nPrinters=remote\n";

class QueueForward : public lpdtest::LpdServer {
  protected:
    void SetUp() override {
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        LpdServer::SetUp();
        install_providers(network_settings);
    }

    // Sends a job to our server's queue "lp" as a client does; `kind` is its print line's letter.
    void submit(const std::string& number, const std::string& data, char kind) {
        lpdtest::Client client(port);
        ASSERT_TRUE(client.connected());
        client.send("\x02lp\n");
        ASSERT_EQ(client.reply(), 0);
        std::string df = "dfA" + number + "client";
        ASSERT_EQ(client.file('\x03', df, data), std::make_pair(0, 0));
        ASSERT_EQ(client.file('\x02', "cfA" + number + "client",
                              "Hclient\nPbob\n" + std::string(1, kind) + df + "\nNforwarded\n"),
                  std::make_pair(0, 0));
    }

    // The data file of the job the host has received in full (its control file came last).
    static std::string forwarded(ScriptedPeer& peer) {
        std::string received;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            received = peer.received();
            if (received.find("\nNforwarded\n") != std::string::npos) break;
        }
        const std::string header = "\x02remote\n\x03";
        if (received.rfind(header, 0) != 0) return {};
        size_t blank = received.find(' ', header.size());
        size_t line_end = received.find('\n', header.size());
        if (blank == std::string::npos || line_end == std::string::npos) return {};
        return received.substr(line_end + 1,
                               std::stoul(received.substr(header.size(), blank - header.size())));
    }
};

TEST_F(QueueForward, ARawJobIsForwardedByteForByte) {
    ScriptedPeer host;
    ASSERT_TRUE(host.listening());
    // PassThru: the worker hands the data to its printer as it came.
    write_settings("LPT2 Printer,winspool, [LPT2::]", std::string("PassThru=1\n") + network_settings);
    start();
    std::string data;
    for (int i = 0; i < 5000; ++i) data += char((i * 31 + i / 251) % 256);
    submit("101", data, 'l');
    const std::string arrived = forwarded(host);
    EXPECT_EQ(arrived.size(), data.size());
    EXPECT_TRUE(arrived == data) << "the forwarded job's bytes were changed";
    EXPECT_EQ(host.connections(), 1);
    EXPECT_TRUE(lpdtest::files_in(printed).empty()) << "the job was printed locally as well";
}

TEST_F(QueueForward, ATextJobIsForwardedAsAPdfOfItsText) {
    ScriptedPeer host;
    ASSERT_TRUE(host.listening());
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    write_settings("LPT2 Printer,winspool, [LPT2::]", network_settings);
    start();
    submit("102", "Forwarded through the port\n", 'f');
    const std::string pdf = forwarded(host);
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    const std::string path = kvt::testing::root_dir() + "/forwarded.pdf";
    kvt::testing::write_root_file("forwarded.pdf", pdf);
    EXPECT_NE(pdf_text(path).find("Forwarded through the port"), std::string::npos)
        << pdf_text(path);
    EXPECT_EQ(host.connections(), 1);
}

} // namespace
