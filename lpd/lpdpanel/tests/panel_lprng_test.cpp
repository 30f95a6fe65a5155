// A job sent by LPRng's lpr to the panel's server: listed in the queue window while printing
// is paused, printed to the file printer when it resumes (its text read back with pdftotext),
// and gone from the window once the worker removed it.
#include "lprng_peer.h"
#include "panel_fixture.h"

namespace paneltest {
namespace {

class PanelWithLprng : public Panel {
  protected:
    void SetUp() override {
        Panel::SetUp();
        peer = std::make_unique<lpdtest::Lprng>(kvt::testing::root_dir() + "/lprng");
        if (!peer->why_not().empty()) GTEST_SKIP() << peer->why_not();
        peer->write("etc/lprng/lpd.conf", "originate_port=\n");
        peer->write("etc/printcap", "");
    }
    // lpr runs in a thread of its own: the panel must keep hearing the worker meanwhile.
    std::string lpr(const std::string& file) {
        std::string output;
        std::atomic<bool> done{false};
        std::thread runner([&] {
            output = peer->run("cd '" + kvt::testing::root_dir() + "' && '" + peer->bin("lpr") +
                               "' -P lp@127.0.0.1%" + std::to_string(port) + " " + file);
            done = true;
        });
        pump_for(30000, [&] { return done.load(); });
        runner.join();
        return output;
    }
    std::unique_ptr<lpdtest::Lprng> peer;
};

TEST_F(PanelWithLprng, JobIsListedThenPrintedAndRemoved) {
    start();
    lpdpanel::QueueWindow* lp = queue("lp");
    ASSERT_NE(lp, nullptr);
    command(IDM_STOP_PRINTING);
    std::ofstream(kvt::testing::root_dir() + "/report.txt") << "quarterly-figures-from-lpr\n";
    std::string output = lpr("report.txt");
    ASSERT_TRUE(wait_lines("lp", 1)) << output;
    std::string line = list_lines(lp->form()->list())[0];
    EXPECT_NE(line.find("report.txt"), std::string::npos) << line;
    EXPECT_NE(line.find("27 bytes"), std::string::npos) << line;

    std::string printed = kvt::testing::root_dir() + "/printed";
    command(IDM_PRINT_QUEUED);
    EXPECT_TRUE(wait_lines("lp", 0)) << "the line goes once the job is printed";
    std::vector<std::string> jobs;
    pump_for(10000, [&] { return !(jobs = lpdtest::files_in(printed)).empty(); });
    ASSERT_EQ(jobs.size(), 1u);
    pump_for(200);
    std::string command_line = "pdftotext -layout '" + printed + "/" + jobs[0] + "' - 2>/dev/null";
    std::string text = lpdtest::run_shell(command_line);
    EXPECT_NE(text.find("quarterly-figures-from-lpr"), std::string::npos) << text;
    auto log = log_lines();
    EXPECT_TRUE(contains(log, "entered in queue"));
    EXPECT_TRUE(contains(log, "LPD Queue lp : printing job #"));
    EXPECT_TRUE(contains(log, "LPD Queue lp : removed job #"));
}

} // namespace
} // namespace paneltest
