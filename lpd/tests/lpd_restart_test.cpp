// A queue's worker killed and started again, as the panel starts it after one ended without
// being asked: a job the client was told was taken is printed, once; clients that come while
// the worker is away wait for it instead of being told the queue does not exist; a job killed
// in its printing leaves no half-written output behind.
#include "lpd_server_fixture.h"

#include "testing/small_disk.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>

namespace lpdtest {
namespace {

std::string control_for(const std::string& number, const std::string& user = "bob") {
    return "Hhost\nP" + user + "\nldfA" + number + "host\nNdoc" + number + "\n";
}

// Every name in `dir`, those beginning with a dot too.
std::vector<std::string> all_names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

std::vector<std::string> part_files_in(const std::string& dir) {
    std::vector<std::string> parts;
    for (const std::string& name : all_names_in(dir))
        if (name.ends_with(".part")) parts.push_back(name);
    return parts;
}

template <typename Done> bool poll_until(int limit_ms, Done&& done) {
    for (int waited = 0; waited < limit_ms; waited += 5) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class WorkerRestart : public LpdServer {
  protected:
    void SetUp() override {
        LpdServer::SetUp();
        write_settings(default_printer_value(), "PassThru=1\n");
    }

    // SIGKILL of the worker this test started last, by its pid; back once its window is gone.
    void kill_worker() {
        ASSERT_EQ(::kill(pids[worker_index], SIGKILL), 0);
        ASSERT_EQ(WaitForSingleObject(processes[worker_index], 10000), WAIT_OBJECT_0);
        ASSERT_TRUE(poll_until(10000, [] { return !FindWindowA(LPD_WORKER_CLASS, "lp"); }));
    }
    // The worker started again as the panel starts it, and told to print as the panel does.
    void restart_worker() {
        worker_index = processes.size();
        ASSERT_TRUE(launch("LPDPRT32.EXE lp " LPD_WORKER_RESTART));
        worker = wait_for_window(LPD_WORKER_CLASS, "lp");
        ASSERT_NE(worker, nullptr);
        SendMessageA(worker, LPD_PRINT_QUEUED, 1, 0);
    }
    // Waits until the spool holds nothing, and says whether it does.
    bool spool_empties() {
        return poll_until(20000, [&] { return spool_files().empty(); });
    }
    // The printed files, once `count` are there and nothing has come for a moment more.
    std::vector<std::string> printed_settled(size_t count) {
        auto jobs = printed_jobs(count, 20000);
        spool_empties();
        return printed_jobs(count, 200);
    }

    size_t worker_index = 0;
};

// The moment of the kill: the job's last byte is still to come, and the new worker comes before
// it or after it.
struct KillCase {
    const char* name;
    bool restart_before_last_byte;
};

class AcknowledgedJob : public WorkerRestart, public ::testing::WithParamInterface<KillCase> {};

TEST_P(AcknowledgedJob, IsPrintedOnceAfterTheWorkerIsKilled) {
    start();
    const std::string data(200 * 1024, 'x');
    Client client(port);
    client.send("\x02lp\n");
    ASSERT_EQ(client.reply(), 0);
    ASSERT_EQ(client.file('\x02', "cfA101host", control_for("101")), std::make_pair(0, 0));
    client.send("\x03" + std::to_string(data.size()) + " dfA101host\n");
    ASSERT_EQ(client.reply(), 0);
    ASSERT_TRUE(client.send(data));
    // Every byte is in the spool file (under its incoming name) before the worker goes.
    ASSERT_TRUE(poll_until(10000, [&] {
        for (const std::string& name : spool_files())
            if (name.starts_with(LPD_INCOMING_MARK "df") &&
                slurp(spool + "/" + name).size() == data.size())
                return true;
        return false;
    }));
    kill_worker();
    if (GetParam().restart_before_last_byte) restart_worker();
    ASSERT_TRUE(client.send(std::string(1, '\0')));
    // As the panel does, the new worker comes a moment after the old one ended: after the
    // answer, when the answer comes without it.
    int answer = client.reply(GetParam().restart_before_last_byte ? 30000 : 1000);
    if (!GetParam().restart_before_last_byte) {
        restart_worker();
        if (answer < 0) answer = client.reply(30000);
    }
    ASSERT_EQ(answer, 0) << "the job was refused, not lost: nothing to check";
    auto jobs = printed_settled(1);
    ASSERT_EQ(jobs.size(), 1u) << "a job answered 0 is printed once";
    EXPECT_EQ(slurp(jobs[0]), data);
    EXPECT_TRUE(spool_empties());
}

INSTANTIATE_TEST_SUITE_P(Moments, AcknowledgedJob,
                         ::testing::Values(KillCase{"NewWorkerAfterTheLastByte", false},
                                           KillCase{"NewWorkerBeforeTheLastByte", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Clients that come in a burst while the worker is away wait for the new one: none is told the
// queue does not exist, and every job answered 0 is printed once.
TEST_F(WorkerRestart, ClientsDuringARestartWaitForTheNewWorker) {
    start();
    kill_worker();
    constexpr int clients = 40;
    std::vector<std::string> answers(clients);
    std::atomic<int> connected{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < clients; ++i)
        senders.emplace_back([&, i] {
            Client client(port, 30);
            if (!client.connected()) return;
            ++connected;
            char number[8];
            std::snprintf(number, sizeof number, "%03d", i);
            client.send("\x02lp\n");
            int first = client.reply(30000);
            if (first != 0) {
                answers[size_t(i)] = first < 0 ? "no answer" : "refused " + std::to_string(first);
                if (first > 1)
                    answers[size_t(i)] = std::string("text: ") + char(first) + client.rest(2000);
                return;
            }
            auto control =
                client.file('\x02', std::string("cfA") + number + "host", control_for(number));
            auto data = client.file('\x03', std::string("dfA") + number + "host",
                                    "job " + std::string(number) + "\n");
            answers[size_t(i)] = control == std::make_pair(0, 0) && data == std::make_pair(0, 0)
                                     ? "taken"
                                     : "refused later";
        });
    ASSERT_TRUE(poll_until(10000, [&] { return connected == clients; }));
    restart_worker();
    for (auto& sender : senders) sender.join();
    int taken = 0;
    for (int i = 0; i < clients; ++i) {
        EXPECT_EQ(answers[size_t(i)].find("printer unknown"), std::string::npos)
            << "client " << i << ": " << answers[size_t(i)];
        taken += answers[size_t(i)] == "taken";
        if (answers[size_t(i)] != "taken")
            ADD_FAILURE() << "client " << i << ": " << answers[size_t(i)];
    }
    EXPECT_EQ(taken, clients);
    auto jobs = printed_settled(size_t(taken));
    EXPECT_EQ(jobs.size(), size_t(taken));
}

// A configured queue whose worker does not come back is refused for now (a client tries again
// later), not reported unknown; a queue that is not configured is unknown at once.
TEST_F(WorkerRestart, AQueueWithoutItsWorkerIsRefusedNotUnknown) {
    start();
    kill_worker();
    {
        Client client(port, 30);
        client.send("\x02lp\n");
        EXPECT_EQ(client.rest(30000), std::string(1, '\x01'));
    }
    Client client(port);
    client.send("\x02nosuch\n");
    EXPECT_EQ(client.rest(), "nosuch : printer unknown\n");
}

// A worker killed while it writes a job's output leaves no half-written file in the printer's
// folder: the new worker prints the job again, once, and clears the part file away.
TEST_F(WorkerRestart, AJobKilledInItsPrintingLeavesNoPartialOutput) {
    start();
    std::string data;
    for (int i = 0; i < 24 * 1024 * 1024; ++i) data += char('a' + i % 26);
    std::atomic<int> answer{-1};
    std::thread sender([&] {
        Client client(port);
        client.send("\x02lp\n");
        if (client.reply() != 0) return;
        if (client.file('\x02', "cfA202host", control_for("202")) != std::make_pair(0, 0)) return;
        answer = client.file('\x03', "dfA202host", data).second;
    });
    const bool writing = poll_until(60000, [&] { return !part_files_in(printed).empty(); });
    sender.join();
    ASSERT_TRUE(writing) << "the job was never printed";
    ASSERT_EQ(answer, 0);
    kill_worker();
    if (part_files_in(printed).empty() && !files_in(printed).empty())
        GTEST_SKIP() << "the job was printed whole before the kill";
    restart_worker();
    auto jobs = printed_settled(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(slurp(jobs[0]).size(), data.size());
    EXPECT_TRUE(part_files_in(printed).empty()) << "the killed print's part file is left";
}

// A stand-in for the panel's frame, on a thread of its own: it keeps the server job numbers of
// the jobs a worker says it left out, and answers the rest as a panel that is there does.
class LoggingPanel {
  public:
    LoggingPanel() : thread_([this] { run(); }) {
        poll_until(5000, [&] { return window_ != nullptr; });
    }
    ~LoggingPanel() {
        if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    LoggingPanel(const LoggingPanel&) = delete;
    LoggingPanel& operator=(const LoggingPanel&) = delete;
    int left_out() const { return left_out_; }

  private:
    static inline std::atomic<LoggingPanel*> current_{nullptr};

    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        LoggingPanel* self = current_;
        if (message == LPD_JOB_INCOMPLETE && self) {
            ++self->left_out_;
            return 0;
        }
        if (message == LPD_JOB_ENTERED) {
            GlobalDeleteAtom(ATOM(wParam));
            return 1;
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
    std::atomic<int> left_out_{0};
    std::thread thread_;
};

// Where a job is cut: what the client sent before the command processor and then the worker
// were killed. None of it was acknowledged whole.
struct CutCase {
    const char* name;
    bool control_first; // the control file sent whole and acknowledged first
    size_t data_sent;   // bytes of the 10,000 announced for the data file
};

class CutJob : public WorkerRestart, public ::testing::WithParamInterface<CutCase> {};

// The command processor killed with the job cut short, the worker killed a moment after and
// started again as the panel starts it: nothing of the cut job is printed, its files are
// removed, and the panel is told; a job sent afterwards prints as the only output.
TEST_P(CutJob, IsNeverPrintedAfterBothServersAreKilled) {
    LoggingPanel panel;
    start();
    const CutCase& cut = GetParam();
    {
        Client client(port);
        client.send("\x02lp\n");
        ASSERT_EQ(client.reply(), 0);
        if (cut.control_first) {
            ASSERT_EQ(client.file('\x02', "cfA301host", control_for("301")), std::make_pair(0, 0));
        }
        client.send("\x03" "10000 dfA301host\n");
        ASSERT_EQ(client.reply(), 0);
        ASSERT_TRUE(client.send(std::string(cut.data_sent, 'c')));
        // Everything sent is in the spool before the command processor goes.
        ASSERT_TRUE(poll_until(10000, [&] {
            for (const std::string& name : spool_files())
                if (name.find("df") != std::string::npos &&
                    slurp(spool + "/" + name).size() == cut.data_sent)
                    return true;
            return false;
        }));
        const size_t server_index = 1;
        ASSERT_EQ(::kill(pids[server_index], SIGKILL), 0);
        ASSERT_EQ(WaitForSingleObject(processes[server_index], 10000), WAIT_OBJECT_0);
    }
    kill_worker();
    restart_worker();
    // The worker answers once its start-up scan is over.
    EXPECT_EQ(SendMessageA(worker, LPD_IS_ACCEPTING, 0, 0), 1);
    EXPECT_TRUE(spool_files().empty()) << spool_files().front();
    EXPECT_TRUE(poll_until(5000, [&] { return panel.left_out() == 1; })) << panel.left_out();

    ASSERT_TRUE(launch("LPDCMD32.EXE"));
    server = wait_for_window(LPD_SERVER_CLASS, nullptr);
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(poll_until(30000, [&] {
        Client client(port);
        if (!client.connected()) return false;
        client.send("\x02lp\n");
        return client.reply() == 0 &&
               client.file('\x02', "cfA302host", control_for("302")) == std::make_pair(0, 0) &&
               client.file('\x03', "dfA302host", "the job after\n") == std::make_pair(0, 0);
    }));
    auto jobs = printed_settled(1);
    ASSERT_EQ(jobs.size(), 1u) << "the cut job was printed";
    EXPECT_EQ(slurp(jobs[0]), "the job after\n");
}

// The worker killed the moment each job's output appears under its final name, before it has
// removed the job's files, and started again as the panel starts it: every job is printed once.
TEST_F(WorkerRestart, AJobKilledAsItsOutputAppearsIsPrintedOnce) {
    ASSERT_TRUE(::mkdir(printed.c_str(), 0700) == 0 || errno == EEXIST);
    const int watcher = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(::inotify_add_watch(watcher, printed.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    start();
    constexpr int jobs = 6;
    int kills = 0;
    for (int i = 0; i < jobs; ++i) {
        std::string data = "job " + std::to_string(i) + "\n";
        data.resize(2 * 1024 * 1024, char('a' + i));
        const std::string number = std::to_string(400 + i);
        Client client(port);
        client.send("\x02lp\n");
        ASSERT_EQ(client.reply(), 0);
        ASSERT_EQ(client.file('\x02', "cfA" + number + "host", control_for(number)),
                  std::make_pair(0, 0));
        ASSERT_EQ(client.file('\x03', "dfA" + number + "host", data), std::make_pair(0, 0));
        // The first name in the printer's folder that is not a part file is the output.
        bool appeared = false;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             !appeared && std::chrono::steady_clock::now() < deadline;) {
            pollfd watched{watcher, POLLIN, 0};
            if (::poll(&watched, 1, 1000) <= 0) continue;
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watcher, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len && !std::string_view(event->name).ends_with(".part"))
                    appeared = true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        ASSERT_TRUE(appeared) << "job " << i << " was never printed";
        kill_worker();
        ++kills;
        restart_worker();
        ASSERT_TRUE(spool_empties()) << "job " << i;
    }
    ::close(watcher);
    auto outputs = printed_settled(size_t(jobs));
    std::map<std::string, int> times;
    for (const std::string& output : outputs) {
        const std::string text = slurp(output);
        ++times[text.substr(0, text.find('\n'))];
    }
    std::printf("%d kills, %zu outputs for %d jobs\n", kills, outputs.size(), jobs);
    for (int i = 0; i < jobs; ++i)
        EXPECT_EQ(times["job " + std::to_string(i)], 1) << "job " << i;
    EXPECT_EQ(outputs.size(), size_t(jobs));
}

INSTANTIATE_TEST_SUITE_P(Moments, CutJob,
                         ::testing::Values(CutCase{"InTheDataAfterTheControlFile", true, 104},
                                           CutCase{"AtTheDataAfterTheControlFile", true, 0},
                                           CutCase{"InTheDataBeforeTheControlFile", false, 104}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lpdtest

namespace lpdtest {
namespace {

// One client of a crowd, on a non-blocking socket: each step sends its bytes and waits for the
// acknowledgement byte; the last one's 0 means the job was taken. A connection that breaks, or
// a refusal, tries again from the start on a new connection, as a print client does; each try
// prints a text of its own, so that a try printed twice is told from two tries printed once.
struct CrowdClient {
    int id = 0;
    int attempt = 0;
    int fd = -1;
    int step = 0;
    std::string pending;
    bool acknowledged = false;
    bool gave_up = false;

    std::string data() const {
        std::string text = "job " + std::to_string(id) + " try " + std::to_string(attempt) + "\n";
        text.resize(4096, '.');
        return text;
    }
    std::string number() const {
        char n[8];
        std::snprintf(n, sizeof n, "%03d", id % 1000);
        return n;
    }
    std::string step_bytes() const {
        const std::string control = control_for(number(), "crowd");
        switch (step) {
        case 0:
            return "\x02lp\n";
        case 1:
            return "\x02" + std::to_string(control.size()) + " cfA" + number() + "host\n";
        case 2:
            return control + std::string(1, '\0');
        case 3:
            return "\x03" + std::to_string(data().size()) + " dfA" + number() + "host\n";
        default:
            return data() + std::string(1, '\0');
        }
    }
};

class Crowd {
  public:
    Crowd(int port, int size) : port_(port), clients_(size_t(size)) {
        for (int i = 0; i < size; ++i) {
            clients_[size_t(i)].id = i;
            connect(clients_[size_t(i)]);
        }
    }
    ~Crowd() {
        for (CrowdClient& c : clients_)
            if (c.fd >= 0) ::close(c.fd);
    }

    // Moves every client on for up to `ms`; false once every client is done.
    bool run_for(int ms) {
        std::vector<pollfd> watched;
        std::vector<CrowdClient*> owners;
        for (CrowdClient& c : clients_) {
            if (c.fd < 0) continue;
            watched.push_back({c.fd, short(c.pending.empty() ? POLLIN : POLLOUT), 0});
            owners.push_back(&c);
        }
        if (watched.empty()) return false;
        if (::poll(watched.data(), watched.size(), ms) <= 0) return true;
        for (size_t i = 0; i < watched.size(); ++i)
            if (watched[i].revents) advance(*owners[i], watched[i].revents);
        return true;
    }
    int acknowledged() const {
        return int(std::count_if(clients_.begin(), clients_.end(),
                                 [](const CrowdClient& c) { return c.acknowledged; }));
    }
    int gave_up() const {
        return int(std::count_if(clients_.begin(), clients_.end(),
                                 [](const CrowdClient& c) { return c.gave_up; }));
    }
    const std::vector<CrowdClient>& clients() const { return clients_; }
    // Files refused with 2: over the queue's limits or the spool disk's room.
    int refused_for_room() const { return refused_for_room_; }

  private:
    static constexpr int attempt_limit = 200;

    void connect(CrowdClient& c) {
        c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        c.step = 0;
        c.pending = c.step_bytes();
    }
    void again(CrowdClient& c) {
        ::close(c.fd);
        c.fd = -1;
        if (++c.attempt >= attempt_limit) {
            c.gave_up = true;
            return;
        }
        connect(c);
    }
    void advance(CrowdClient& c, short events) {
        if (!c.pending.empty()) {
            if (events & (POLLERR | POLLHUP)) return again(c);
            ssize_t n = ::send(c.fd, c.pending.data(), c.pending.size(), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINPROGRESS)) return;
            if (n <= 0) return again(c);
            c.pending.erase(0, size_t(n));
            return;
        }
        unsigned char answer = 0;
        ssize_t n = ::recv(c.fd, &answer, 1, 0);
        if (n < 0 && errno == EAGAIN) return;
        if (n == 1 && answer == 2) ++refused_for_room_;
        if (n != 1 || answer != 0) return again(c);
        if (++c.step <= 4) {
            c.pending = c.step_bytes();
            return;
        }
        c.acknowledged = true;
        ::close(c.fd);
        c.fd = -1;
    }

    int port_;
    std::vector<CrowdClient> clients_;
    int refused_for_room_ = 0;
};

// Two thousand clients at once, on a spool disk that fills, with the worker and then the
// command processor killed in the middle of the burst and started again as the panel starts
// them: every job a client was told was taken is printed, once, and no try is printed twice.
TEST_F(WorkerRestart, ACrowdThroughKillsAndAFullSpoolKeepsEveryTakenJob) {
    kvt::testing::SmallDiskHere small_spool(spool, 2 * 1024 * 1024);
    if (!small_spool.ok())
        std::printf("the spool is not on a small disk: %s\n", small_spool.why().c_str());
    start();
    // The worker holds its jobs at first, so that the spool fills.
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    Crowd crowd(port, 2000);
    bool worker_killed = false, server_killed = false, printing = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (crowd.run_for(100) && std::chrono::steady_clock::now() < deadline) {
        if (!printing && crowd.refused_for_room() >= 100) {
            // The spool is full: the worker starts printing and makes room.
            printing = true;
            SendMessageA(worker, LPD_PRINT_QUEUED, 1, 0);
        }
        if (!worker_killed && crowd.acknowledged() >= 200) {
            worker_killed = true;
            kill_worker();
            restart_worker();
        }
        if (worker_killed && !server_killed && crowd.acknowledged() >= 800) {
            server_killed = true;
            const size_t server_index = 1;
            ASSERT_EQ(::kill(pids[server_index], SIGKILL), 0);
            ASSERT_EQ(WaitForSingleObject(processes[server_index], 10000), WAIT_OBJECT_0);
            ASSERT_TRUE(launch("LPDCMD32.EXE"));
            server = wait_for_window(LPD_SERVER_CLASS, nullptr);
            ASSERT_NE(server, nullptr);
        }
    }
    EXPECT_TRUE(worker_killed && server_killed) << crowd.acknowledged() << " taken";
    EXPECT_TRUE(printing || !small_spool.ok()) << "the spool never filled";
    std::printf("%d jobs taken, %d clients gave up\n", crowd.acknowledged(), crowd.gave_up());
    EXPECT_GT(crowd.acknowledged(), 1000);

    // Everything taken is printed: the spool empties and the printed files hold every try.
    EXPECT_TRUE(poll_until(180000, [&] { return spool_files().empty(); }))
        << spool_files().size() << " spool files left, such as "
        << (spool_files().empty() ? "" : spool_files().front());
    std::map<std::string, int> printed_tries;
    auto read_printed = [&] {
        printed_tries.clear();
        for (const std::string& name : files_in(printed)) {
            std::string text = slurp(printed + "/" + name);
            printed_tries[text.substr(0, text.find('\n'))]++;
        }
    };
    int taken_and_missing = 0;
    poll_until(60000, [&] {
        read_printed();
        taken_and_missing = 0;
        for (const CrowdClient& c : crowd.clients())
            if (c.acknowledged) {
                std::string line = c.data();
                taken_and_missing += printed_tries[line.substr(0, line.find('\n'))] == 0;
            }
        return taken_and_missing == 0;
    });
    EXPECT_EQ(taken_and_missing, 0) << "jobs answered 0 that never printed";
    for (const auto& [line, times] : printed_tries) EXPECT_EQ(times, 1) << line;
    EXPECT_TRUE(part_files_in(printed).empty());
}

} // namespace
} // namespace lpdtest
