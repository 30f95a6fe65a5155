// A queue's worker killed and started again, as the panel starts it after one ended without
// being asked: a job the client was told was taken is printed, once; clients that come while
// the worker is away wait for it instead of being told the queue does not exist; a job killed
// in its printing leaves no half-written output behind.
#include "lpd_server_fixture.h"

#include <atomic>
#include <csignal>
#include <dirent.h>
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
    // Every byte is in the spool file before the worker goes.
    ASSERT_TRUE(poll_until(10000, [&] {
        for (const std::string& name : spool_files())
            if (name.starts_with("df") && slurp(spool + "/" + name).size() == data.size())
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

} // namespace
} // namespace lpdtest
