// The print worker's own rules, seen from outside its process: printer data passed through with
// or without a closing Ctrl-D, the clean-up of a spool directory it shares with other files, and
// a queue of held jobs that costs no processor time.
#include "lpd_server_fixture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace lpdtest {
namespace {

void submit(int port, const std::string& number, const std::string& data,
            const std::string& control_extra = "") {
    Client client(port);
    client.send("\x02lp\n");
    ASSERT_EQ(client.reply(), 0);
    std::string df = "dfA" + number + "host";
    ASSERT_EQ(client.file('\x03', df, data), std::make_pair(0, 0));
    ASSERT_EQ(client.file('\x02', "cfA" + number + "host",
                          "Hhost\nPbob\n" + control_extra + "l" + df + "\nNdoc\n"),
              std::make_pair(0, 0));
}

// A stand-in for the panel's frame, on a thread of its own: it holds each new-job notice until
// the test says the job's client has had its last answer (bounded), and counts the notices
// that came after that answer. Asked about left-over jobs, it answers `leftover_answer`.
class HeldPanel {
  public:
    explicit HeldPanel(LRESULT leftover_answer = 0)
        : leftover_answer_(leftover_answer), thread_([this] { run(); }) {
        for (int i = 0; i < 500 && !window_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~HeldPanel() {
        if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    HeldPanel(const HeldPanel&) = delete;
    HeldPanel& operator=(const HeldPanel&) = delete;

    bool ready() const { return window_ != nullptr; }
    void client_answered() { answered_ = true; }
    bool wait_for_notices(int count) const {
        for (int i = 0; i < 1000 && notices_ < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return notices_ >= count;
    }
    int notices_after_answer() const { return after_answer_; }
    int leftover_questions() const { return leftover_questions_; }

  private:
    static inline std::atomic<HeldPanel*> current_{nullptr};

    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        HeldPanel* self = current_;
        if (message == LPD_JOB_ENTERED && self) {
            for (int i = 0; i < 500 && !self->answered_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (self->answered_) ++self->after_answer_;
            ++self->notices_;
            GlobalDeleteAtom(ATOM(wParam));
            return 1;
        }
        if (message == LPD_LEFTOVER_JOBS && self) {
            ++self->leftover_questions_;
            return self->leftover_answer_;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    void run() {
        current_ = this;
        WNDCLASSA wc{};
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = LPD_PANEL_CLASS;
        RegisterClassA(&wc);
        HWND window = CreateWindowExA(0, LPD_PANEL_CLASS, LPD_PANEL_TITLE, WS_OVERLAPPEDWINDOW, 0,
                                      0, 100, 100, nullptr, nullptr, wc.hInstance, nullptr);
        window_ = window;
        MSG message;
        while (window && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        current_ = nullptr;
    }

    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> answered_{false};
    std::atomic<int> notices_{0};
    std::atomic<int> after_answer_{0};
    std::atomic<int> leftover_questions_{0};
    const LRESULT leftover_answer_;
    std::thread thread_;
};

// The printed bytes are checked against the rule for printer data: a Ctrl-D follows it unless
// the data began with one.
TEST_F(LpdServer, PrinterDataGetsAClosingCtrlDOnlyWhenItLacksALeadingOne) {
    start();
    struct Case {
        std::string data, printed;
    };
    const Case cases[] = {
        {"%!PS-Adobe-3.0\nshowpage\n", "%!PS-Adobe-3.0\nshowpage\n\x04"},
        {"\x04%!PS\nshowpage\n", "\x04%!PS\nshowpage\n"},
        {"\x1b"
         "E\x1b&l0O escape data",
         "\x1b"
         "E\x1b&l0O escape data\x04"},
    };
    int number = 100;
    for (const Case& c : cases) submit(port, std::to_string(number++), c.data);
    auto jobs = printed_jobs(3);
    ASSERT_EQ(jobs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(slurp(jobs[i]), cases[i].printed) << i;
}

// The default spool directory is a drive's root: only files named as spool files are jobs.
TEST_F(LpdServer, StartUpCleanUpDeletesOnlyJobFiles) {
    WriteProfileIntKVT(LPD_PANEL_SECTION, "StartUp", 1);
    for (const char* name : {"cfA1.2", "dfA1.2", "dfb3.14", "cfg.sys", "dfoo.txt", "df", "cf1.2"})
        std::ofstream(spool + "/" + name) << "x";
    start(false);
    // The worker answers only once its start-up scan is over.
    EXPECT_EQ(SendMessageA(worker, LPD_IS_ACCEPTING, 0, 0), 1);
    std::vector<std::string> left = spool_files();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"cf1.2", "cfg.sys", "df", "dfoo.txt"}));
}

// Without a StartUp setting the panel is asked, as its Startup Configuration dialog shows: the
// left-over job is deleted or printed only as answered, and kept while nobody answers.
TEST_F(LpdServer, LeftOverJobsWithoutAStartUpSettingAreAskedAbout) {
    struct Case {
        bool panel;
        LRESULT answer;
        size_t files_left, printed;
    };
    const Case cases[] = {{false, 0, 2, 0}, {true, 1, 0, 0}, {true, 2, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::ofstream(spool + "/cfA5.5") << "Hhost\nPbob\nldfA005host\nNdoc\n";
        std::ofstream(spool + "/dfA5.5") << "left over\n";
        std::optional<HeldPanel> panel;
        if (c.panel) {
            panel.emplace(c.answer);
            ASSERT_TRUE(panel->ready());
            panel->client_answered();
        }
        start(false);
        EXPECT_EQ(SendMessageA(worker, LPD_IS_ACCEPTING, 0, 0), 1);
        if (c.panel) {
            // The worker answers requests while it waits for the panel's answer.
            for (int i = 0; i < 500 && panel->leftover_questions() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(panel->leftover_questions(), 1);
        }
        EXPECT_EQ(printed_jobs(c.printed, c.printed ? 10000 : 0).size(), c.printed);
        if (c.printed) {
            ASSERT_TRUE(panel->wait_for_notices(1));
        }
        for (int i = 0; i < 500 && spool_files().size() != c.files_left; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(spool_files().size(), c.files_left);
        stop();
        for (const std::string& name : spool_files()) std::remove((spool + "/" + name).c_str());
    }
}

long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 15 && in >> field; ++i)
        if (i == 14 || i == 15) ticks += std::atol(field.c_str());
    return ticks;
}

TEST_F(LpdServer, HeldJobsLeaveTheWorkerIdle) {
    start();
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    submit(port, "200", "held text\n");
    ASSERT_EQ(SendMessageA(worker, LPD_HOLD_JOB, 0, 1), 1);
    SendMessageA(worker, LPD_PRINT_QUEUED, 1, 0);
    long before = cpu_ticks(pids.front());
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    long used = cpu_ticks(pids.front()) - before;
    EXPECT_LT(used, 10) << "clock ticks used in a second with only a held job";
    EXPECT_TRUE(files_in(printed).empty());
    // Released, it prints.
    SendMessageA(worker, LPD_HOLD_JOB, 0, 0);
    EXPECT_EQ(printed_jobs(1).size(), 1u);
}

} // namespace
} // namespace lpdtest

namespace lpdtest {
namespace {

// The worker's record of a job, as the queue snapshot shows it.
std::vector<PRINT_CONTROL_BLOCK> snapshot(HWND worker) {
    LRESULT answer = SendMessageA(worker, LPD_QUEUE_STATUS, 0, 0);
    ATOM name = ATOM(answer & 0xFFFF);
    std::vector<PRINT_CONTROL_BLOCK> jobs;
    std::array<char, 64> mapping_name{};
    GlobalGetAtomNameA(name, mapping_name.data(), int(mapping_name.size()));
    if (HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, mapping_name.data())) {
        auto* count = static_cast<const int32_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4));
        int n = count ? *count : 0;
        if (count) UnmapViewOfFile(count);
        if (auto* info = static_cast<const QUEUE_STATUS_INFO*>(
                MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, queue_status_size(n)))) {
            jobs.assign(info->jobs, info->jobs + n);
            UnmapViewOfFile(info);
        }
        CloseHandle(mapping);
    }
    GlobalDeleteAtom(name);
    SendMessageA(worker, LPD_END_QUEUE_STATUS, 0, 0);
    return jobs;
}

// Expected fields worked out by hand from the control-file rules (print lines divided by the
// data files, J-line options two places after each "/", titles cut at 39 characters).
TEST_F(LpdServer, ControlFileLinesSetTheJobRecord) {
    start();
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    {
        Client client(port);
        client.send("\x02lp\n");
        ASSERT_EQ(client.reply(), 0);
        ASSERT_EQ(client.file('\x03', "dfA301host", "a\n"), std::make_pair(0, 0));
        ASSERT_EQ(client.file('\x03', "dfB301host", "b\n"), std::make_pair(0, 0));
        ASSERT_EQ(client.file('\x02', "cfA301host",
                              "Hhost\nPbob\nJ/xb/yf\nfdfA301host\nfdfA301host\nfdfB301host\n"
                              "fdfB301host\nNreport.txt\nNsecond.txt\n"),
                  std::make_pair(0, 0));
    }
    submit(port, "302", "text\n", "p\nT" + std::string(45, 't') + "\n");
    auto jobs = snapshot(worker);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].data_file_count, 2);
    EXPECT_EQ(jobs[0].copies, 2);
    EXPECT_EQ(jobs[0].banner, 0);
    EXPECT_EQ(jobs[0].form_feed, 0);
    EXPECT_STREQ(jobs[0].owner, "bob");
    EXPECT_STREQ(jobs[0].file_names, "report.txt, second.txt");
    EXPECT_STREQ(jobs[0].queue_name, "lp");
    EXPECT_EQ(jobs[0].total_bytes, 4u);
    EXPECT_EQ(jobs[1].copies, 2); // the p line and the l line
    EXPECT_EQ(jobs[1].page_header, 1);
    EXPECT_EQ(std::string(jobs[1].title), std::string(39, 't'));
    EXPECT_EQ(jobs[1].banner, 1);
    EXPECT_EQ(jobs[1].print_as_text, 1);
}

// A control file's last line counts without its line feed: a print line there still prints the
// job, and a file name there is still the job's name.
TEST_F(LpdServer, TheLastControlLineNeedsNoLineFeed) {
    start();
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    const std::pair<std::string, std::string> control_files[] = {
        {"311", "Hhost\nPbob\nNfirst.txt\nldfA311host"},
        {"312", "Hhost\nPbob\nldfA312host\nNsecond.txt"},
    };
    for (const auto& [number, control] : control_files) {
        Client client(port);
        client.send("\x02lp\n");
        ASSERT_EQ(client.reply(), 0);
        ASSERT_EQ(client.file('\x03', "dfA" + number + "host", "text\n"), std::make_pair(0, 0));
        ASSERT_EQ(client.file('\x02', "cfA" + number + "host", control), std::make_pair(0, 0));
    }
    auto jobs = snapshot(worker);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].copies, 1);
    EXPECT_STREQ(jobs[0].file_names, "first.txt");
    EXPECT_EQ(jobs[1].copies, 1);
    EXPECT_STREQ(jobs[1].file_names, "second.txt");
    Client client(port);
    client.send("\x04lp\n");
    std::string state = client.rest();
    EXPECT_NE(state.find("\n        second.txt"), std::string::npos) << state;
}

// The command processor hands a job over in a block named after the queue. A queue listing
// taken while such a block is open, or a hand-off made while a listing is open, leaves both
// whole: the listing and the block never share a mapping.
TEST_F(LpdServer, QueueSnapshotAndJobHandOffNeverShareABlock) {
    start();
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    submit(port, "400", "one\n");
    submit(port, "401", "two\n");
    HANDLE handoff = GetPrintControlBlock("lp");
    ASSERT_NE(handoff, nullptr);
    auto jobs = snapshot(worker);
    CloseHandle(handoff);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].client_job_number, 401);

    LRESULT answer = SendMessageA(worker, LPD_QUEUE_STATUS, 0, 0);
    ATOM name = ATOM(answer & 0xFFFF);
    ASSERT_NE(name, 0);
    submit(port, "402", "three\n");
    std::array<char, 64> mapping_name{};
    GlobalGetAtomNameA(name, mapping_name.data(), int(mapping_name.size()));
    HANDLE listing = OpenFileMappingA(FILE_MAP_READ, FALSE, mapping_name.data());
    ASSERT_NE(listing, nullptr);
    auto* info = static_cast<const QUEUE_STATUS_INFO*>(
        MapViewOfFile(listing, FILE_MAP_READ, 0, 0, queue_status_size(2)));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->job_count, 2);
    EXPECT_EQ(info->jobs[0].client_job_number, 400);
    EXPECT_STREQ(info->jobs[1].owner, "bob");
    UnmapViewOfFile(info);
    CloseHandle(listing);
    GlobalDeleteAtom(name);
    SendMessageA(worker, LPD_END_QUEUE_STATUS, 0, 0);
    EXPECT_EQ(snapshot(worker).size(), 3u);
}

// The document is printed beside the worker's answers: a listing shows the job printing, and
// an abort sent then drops the document; nothing is printed and the job leaves the queue.
TEST_F(LpdServer, AbortReachesTheJobBeingPrinted) {
    start();
    std::string listing;
    for (int i = 0; i < 100000; ++i)
        listing += "line " + std::to_string(i) + " of a long listing\n";
    submit(port, "500", listing);
    bool printing = false;
    for (int i = 0; i < 2000 && !printing; ++i) {
        auto jobs = snapshot(worker);
        printing = !jobs.empty() && jobs[0].state == LPD_JOB_PRINTING;
        if (!printing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(printing);
    EXPECT_EQ(SendMessageA(worker, LPD_ABORT_PRINT, 0, 0), 1);
    bool gone = false;
    for (int i = 0; i < 2000 && !gone; ++i) {
        gone = snapshot(worker).empty();
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(gone);
    EXPECT_TRUE(files_in(printed).empty());
}

} // namespace
} // namespace lpdtest

namespace lpdtest {
namespace {

// Server job numbers repeat after a thousand; with a thousand jobs waiting, a client's job
// number may repeat with them. The second job with the same pair of numbers gets files of its
// own instead of writing over the first one's.
// A client that numbers its jobs as the server does, from 0, fills every server number with a
// job whose names repeat it ("dfa7.7"); the queue still takes the next job.
TEST_F(LpdServer, AThousandJobsNumberedAlikeDoNotCloseTheQueue) {
    start();
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    for (int i = 0; i <= 1000; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i % 1000);
        submit(port, number, "job\n");
        if (HasFatalFailure()) FAIL() << "job " << i << " was refused";
    }
    size_t data_files = 0;
    for (const std::string& name : spool_files()) data_files += name.rfind("df", 0) == 0;
    EXPECT_EQ(data_files, 1001u);
}

// A job handed over before the client's last answer (its data file came first) is answered
// once the worker has queued it, without waiting for the panel to take the notice of it.
TEST_F(LpdServer, AJobsClientIsAnsweredBeforeThePanelHearsOfTheJob) {
    HeldPanel panel;
    ASSERT_TRUE(panel.ready());
    start();
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    submit(port, "500", "text\n");
    panel.client_answered();
    ASSERT_TRUE(panel.wait_for_notices(1));
    EXPECT_EQ(panel.notices_after_answer(), 1);
    EXPECT_EQ(spool_files().size(), 2u);
}

// The worker takes the next job's number as it accepts a job, and the command processor uses
// it only while nobody has been handed a number since.
TEST_F(LpdServer, ServerJobNumbersKeepTheOrderTheWorkerGivesThem) {
    start();
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    auto server_number = [&](int client_job) {
        const std::string prefix = "cfa" + std::to_string(client_job) + ".";
        for (const std::string& name : spool_files())
            if (name.rfind(prefix, 0) == 0) return std::stoi(name.substr(prefix.size()));
        return -1;
    };
    submit(port, "001", "one\n");
    const LRESULT taken = SendMessageA(worker, LPD_NEXT_JOB_NUMBER, 0, 0);
    submit(port, "002", "two\n");
    submit(port, "003", "three\n");
    ASSERT_GE(server_number(1), 0);
    EXPECT_LT(server_number(1), taken);
    EXPECT_LT(taken, server_number(2)) << "a number handed to someone else between two jobs";
    EXPECT_EQ(server_number(3), server_number(2) + 1);
}

TEST_F(LpdServer, RepeatedJobNumbersNeverReplaceAQueuedJobsFiles) {
    start();
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    auto submit_control_first = [&](const std::string& number, const std::string& data) {
        Client client(port);
        client.send("\x02lp\n");
        ASSERT_EQ(client.reply(), 0);
        std::string df = "dfA" + number + "host";
        ASSERT_EQ(client.file('\x02', "cfA" + number + "host", "Hhost\nPbob\nl" + df + "\n"),
                  std::make_pair(0, 0));
        ASSERT_EQ(client.file('\x03', df, data), std::make_pair(0, 0));
    };
    // The data files of one client job number, by their contents.
    auto data_of = [&](const std::string& client_job) {
        std::vector<std::string> contents;
        for (const std::string& name : spool_files())
            if (name.rfind("dfa" + client_job + ".", 0) == 0)
                contents.push_back(slurp(spool + "/" + name));
        std::sort(contents.begin(), contents.end());
        return contents;
    };
    for (bool control_first : {false, true}) {
        const std::string number = control_first ? "6" : "5";
        auto send = [&](const std::string& data) {
            if (control_first)
                submit_control_first("00" + number, data);
            else
                submit(port, "00" + number, data);
        };
        send("first job\n");
        ASSERT_EQ(data_of(number).size(), 1u);
        // The worker hands out every other number once, so that the next job meets the first
        // job's number again.
        for (int i = 0; i < 999; ++i) ASSERT_GE(SendMessageA(worker, LPD_NEXT_JOB_NUMBER, 0, 0), 0);
        send("second job\n");
        EXPECT_EQ(data_of(number), (std::vector<std::string>{"first job\n", "second job\n"}))
            << (control_first ? "control file first" : "data file first");
    }
}

} // namespace
} // namespace lpdtest
