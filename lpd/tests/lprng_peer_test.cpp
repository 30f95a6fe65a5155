// LPRng's lpr, lpq and lprm against our command processor and print worker on loopback: a
// submitted file is printed, listed while the queue is paused, and removed by its owner.
#include "lpd_server_fixture.h"
#include "lprng_peer.h"

namespace lpdtest {
namespace {

class LprngClients : public LpdServer {
  protected:
    void SetUp() override {
        LpdServer::SetUp();
        peer = std::make_unique<Lprng>(kvt::testing::root_dir() + "/lprng");
        if (!peer->why_not().empty()) GTEST_SKIP() << peer->why_not();
        // The client's configuration: no printcap, every queue named on the command line, and
        // any source port (the few reserved ones run out when many tests submit at once).
        peer->write("etc/lprng/lpd.conf", "originate_port=\n");
        peer->write("etc/printcap", "");
        start();
    }
    std::string queue() const { return "lp@127.0.0.1%" + std::to_string(port); }
    std::string lpr(const std::string& args) const {
        return peer->run("cd '" + kvt::testing::root_dir() + "' && '" + peer->bin("lpr") + "' -P " +
                         queue() + " " + args);
    }
    std::unique_ptr<Lprng> peer;
};

// LPRng sends a job's control file before its data files: both files must be printed.
TEST_F(LprngClients, MultiFileJobIsPrintedWhole) {
    std::ofstream(kvt::testing::root_dir() + "/one.txt") << "first-of-two\n";
    std::ofstream(kvt::testing::root_dir() + "/two.txt") << "second-of-two\n";
    std::string output = lpr("one.txt two.txt");
    auto jobs = printed_jobs(1);
    ASSERT_EQ(jobs.size(), 1u) << output;
    std::string text = pdf_text(jobs[0]);
    EXPECT_NE(text.find("first-of-two"), std::string::npos) << text;
    EXPECT_NE(text.find("second-of-two"), std::string::npos) << text;
}

TEST_F(LprngClients, PausedJobsAreListedAndRemovedByTheirOwner) {
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    std::string file = kvt::testing::root_dir() + "/held.txt";
    std::ofstream(file) << "waiting\n";
    std::string output = lpr("held.txt");
    std::string listing = peer->run("'" + peer->bin("lpq") + "' -P " + queue());
    EXPECT_NE(listing.find("held.txt"), std::string::npos) << output << listing;
    std::string removal = peer->run("'" + peer->bin("lprm") + "' -P " + queue());
    EXPECT_NE(removal.find("dequeued"), std::string::npos) << removal;
    std::string after = peer->run("'" + peer->bin("lpq") + "' -P " + queue());
    EXPECT_NE(after.find("no entries"), std::string::npos) << after;
}

} // namespace
} // namespace lpdtest
