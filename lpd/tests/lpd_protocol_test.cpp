// The command processor and the print worker as separate processes, driven by a scripted client
// on loopback: jobs in either order of files end printed (text through pdftotext, raw byte for
// byte), every malformed or refused request leaves the spool directory empty, and queue state,
// removal and the queue list answer with the texts LPD clients expect.
#include "lpd_server_fixture.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace lpdtest {
namespace {

std::string control_file(const std::vector<std::string>& data_names, char kind = 'f',
                         const std::string& extra = "") {
    std::string text = "Hclient\nPbob\n" + extra;
    for (size_t i = 0; i < data_names.size(); ++i) {
        text += std::string(1, kind) + data_names[i] + "\n";
        text += "N" + std::string("file") + std::to_string(i + 1) + ".txt\n";
    }
    return text;
}

TEST_F(LpdServer, DataFileFirstJobIsPrintedAsText) {
    start();
    Client client(port);
    client.send("\x02lp\n");
    ASSERT_EQ(client.reply(), 0);
    EXPECT_EQ(client.file('\x03', "dfA007client", "hello from the data file\nsecond line\n"),
              std::make_pair(0, 0));
    EXPECT_EQ(client.file('\x02', "cfA007client", control_file({"dfA007client"})),
              std::make_pair(0, 0));
    auto jobs = printed_jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    std::string text = pdf_text(jobs[0]);
    EXPECT_NE(text.find("hello from the data file"), std::string::npos) << text;
    EXPECT_NE(text.find("second line"), std::string::npos) << text;
}

// The control file announces two data files; both must reach the printed job.
TEST_F(LpdServer, ControlFileFirstKeepsEveryDataFileOfTheJob) {
    start();
    Client client(port);
    client.send("\x02lp\n");
    ASSERT_EQ(client.reply(), 0);
    EXPECT_EQ(client.file('\x02', "cfA012client", control_file({"dfA012client", "dfB012client"})),
              std::make_pair(0, 0));
    EXPECT_EQ(client.file('\x03', "dfA012client", "first-document\n"), std::make_pair(0, 0));
    EXPECT_EQ(client.file('\x03', "dfB012client", "second-document\n"), std::make_pair(0, 0));
    client.send(std::string()); // the client closes
    auto jobs = printed_jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    std::string text = pdf_text(jobs[0]);
    EXPECT_NE(text.find("first-document"), std::string::npos) << text;
    EXPECT_NE(text.find("second-document"), std::string::npos) << text;
}

TEST_F(LpdServer, PassThruQueuePrintsDataUnchanged) {
    write_settings(default_printer_value(), "PassThru=1\n");
    start();
    std::string data;
    for (int i = 0; i < 3000; ++i) data += char(i * 7 % 256);
    Client client(port);
    client.send("\x02lp\n");
    ASSERT_EQ(client.reply(), 0);
    EXPECT_EQ(client.file('\x03', "dfA003client", data), std::make_pair(0, 0));
    EXPECT_EQ(client.file('\x02', "cfA003client", control_file({"dfA003client"}, 'l')),
              std::make_pair(0, 0));
    auto jobs = printed_jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(slurp(jobs[0]), data);
    for (int i = 0; i < 100 && !spool_files().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(spool_files().empty());
}

// A complete job is handed over, acknowledged, and its client given a moment to close: a client
// that goes on instead, with the next job at once, loses none of it, and one that closes sees
// the server's end close too.
TEST_F(LpdServer, JobsOneAfterAnotherOnOneConnectionAllArrive) {
    write_settings(default_printer_value(), "PassThru=1\n");
    start();
    Client client(port);
    client.send("\x02lp\n");
    ASSERT_EQ(client.reply(), 0);
    for (const char* number : {"021", "022"}) {
        std::string data_name = std::string("dfA") + number + "client";
        EXPECT_EQ(client.file('\x02', std::string("cfA") + number + "client",
                              control_file({data_name}, 'l')),
                  std::make_pair(0, 0));
        EXPECT_EQ(client.file('\x03', data_name, std::string("job ") + number),
                  std::make_pair(0, 0));
    }
    client.close_sending();
    EXPECT_EQ(client.rest(5000), "");
    auto jobs = printed_jobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    std::vector<std::string> printed{slurp(jobs[0]), slurp(jobs[1])};
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, (std::vector<std::string>{"job 021", "job 022"}));
}

// Each case: what the client sends after the receive-job command, and the reply bytes expected.
TEST_F(LpdServer, MalformedFilesAreRefusedBeforeAnythingIsStored) {
    start();
    struct Case {
        const char* what;
        std::string subcommand;
        std::vector<int> replies;
    };
    const Case cases[] = {
        {"count with a letter",
         "\x03"
         "12x dfA001host\n",
         {1, 1}},
        {"ten-character count",
         "\x03"
         "1234567890 dfA001host\n",
         {1, -1}},
        {"zero count",
         "\x03"
         "0 dfA001host\n",
         {1, 1}},
        {"path in the name",
         "\x03"
         "5 dfA001../../etc\n",
         {1, 1}},
        {"separator in the name",
         "\x03"
         "5 dfA001a\\b\n",
         {1, 1}},
        {"wrong prefix",
         "\x03"
         "5 cfA001host\n",
         {1, 1}},
        {"letter out of order",
         "\x03"
         "5 dfC001host\n",
         {1, 1}},
        {"no letter",
         "\x02"
         "5 cf\n",
         {1, 1}},
    };
    for (const Case& c : cases) {
        Client client(port);
        client.send("\x02lp\n");
        ASSERT_EQ(client.reply(), 0) << c.what;
        client.send(c.subcommand);
        for (int expected : c.replies) EXPECT_EQ(client.reply(3000), expected) << c.what;
        client.rest(3000);
        EXPECT_TRUE(spool_files().empty()) << c.what;
    }
}

// A header is answered before its spool file is made, as the protocol has it: a file that then
// cannot be made gets the failure reply to its contents, and the job leaves nothing behind.
TEST_F(LpdServer, ASpoolFileThatCannotBeMadeFailsItsContents) {
    start();
    Client client(port);
    client.send("\x02lp\n");
    ASSERT_EQ(client.reply(), 0);
    ASSERT_EQ(client.file('\x02', "cfA007host", control_file({"dfA007host"})),
              std::make_pair(0, 0));
    // The job's files are received under incoming names until it is handed over.
    std::string blocked;
    for (const std::string& name : spool_files())
        if (name.rfind(LPD_INCOMING_MARK "cfa7.", 0) == 0)
            blocked = LPD_INCOMING_MARK "dfa7." + name.substr(6);
    ASSERT_FALSE(blocked.empty());
    // A directory under the data file's name: no one, root included, can make the file.
    ASSERT_EQ(::mkdir((spool + "/" + blocked).c_str(), 0700), 0);
    EXPECT_EQ(client.file('\x03', "dfA007host", "data\n"), std::make_pair(0, 1));
    client.rest(3000);
    EXPECT_EQ(spool_files(), std::vector<std::string>{blocked});
}

TEST_F(LpdServer, FileOverTheQueueLimitIsRefusedWithTwo) {
    write_settings(default_printer_value(), "LimitFile=1\nFileSizeLimit=20\n");
    start();
    Client client(port);
    client.send("\x02lp\n");
    ASSERT_EQ(client.reply(), 0);
    client.send("\x03" + std::to_string(21 * 1024) + " dfA001host\n");
    EXPECT_EQ(client.reply(), 2);
    Client second(port);
    second.send("\x02lp\n");
    ASSERT_EQ(second.reply(), 0);
    EXPECT_EQ(second.file('\x03', "dfA002host", std::string(20 * 1024, 'x')), std::make_pair(0, 0));
    EXPECT_EQ(spool_files().size(), 1u);
}

// The command processor answers its checks from what the worker publishes, and takes each job's
// number ahead: a queue that stops accepting, new limits and the spool's growth must still
// reach the very next job's answers.
TEST_F(LpdServer, TheWorkersChangesReachTheNextJobsAnswers) {
    start();
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0); // the spool keeps what it is given
    auto first_file = [&](const std::string& number, size_t size) {
        Client client(port);
        client.send("\x02lp\n");
        EXPECT_EQ(client.reply(), 0);
        const std::string df = "dfA" + number + "host";
        auto replies = client.file('\x03', df, std::string(size, 'x'));
        if (replies != std::make_pair(0, 0)) return replies.first;
        EXPECT_EQ(client.file('\x02', "cfA" + number + "host", "Hhost\nPbob\nl" + df + "\n"),
                  std::make_pair(0, 0));
        return 0;
    };
    auto reload = [&](const std::string& limits) {
        write_settings(default_printer_value(), limits);
        SendMessageA(worker, LPD_RELOAD_SETTINGS, 0, 0);
    };
    ASSERT_EQ(first_file("101", 10), 0);
    SendMessageA(worker, LPD_STOP_ACCEPTING, 1, 0);
    EXPECT_EQ(first_file("102", 10), 1) << "a stopped queue";
    SendMessageA(worker, LPD_STOP_ACCEPTING, 0, 0);
    EXPECT_EQ(first_file("103", 10), 0) << "accepting again";
    reload("LimitFile=1\nFileSizeLimit=1\n");
    EXPECT_EQ(first_file("104", 2048), 2) << "a file limit set since";
    reload("LimitDirectory=1\nDirectorySizeLimit=1\n");
    EXPECT_EQ(first_file("105", 600 * 1024), 0);
    EXPECT_EQ(first_file("106", 600 * 1024), 2) << "the spool's limit, reached by the last job";
    EXPECT_EQ(spool_files().size(), 6u) << "three jobs of two files";
}

TEST_F(LpdServer, AbortDeletesTheFilesReceived) {
    start();
    Client client(port);
    client.send("\x02lp\n");
    ASSERT_EQ(client.reply(), 0);
    EXPECT_EQ(client.file('\x03', "dfA004host", "data"), std::make_pair(0, 0));
    EXPECT_EQ(spool_files().size(), 1u);
    client.send("\x01\n");
    // A new job can follow on the same connection.
    EXPECT_EQ(client.file('\x03', "dfA005host", "more"), std::make_pair(0, 0));
    EXPECT_EQ(spool_files().size(), 1u);
}

TEST_F(LpdServer, UnknownQueueRefusedHostAndOtherCommands) {
    start();
    {
        Client client(port);
        client.send("\x02nosuch\n");
        EXPECT_EQ(client.rest(), "nosuch : printer unknown\n");
    }
    {
        Client client(port);
        client.send("\x07lp\n");
        EXPECT_EQ(client.rest(), "");
    }
    {
        Client client(port);
        client.send("\x06\n");
        std::string list = client.rest();
        EXPECT_EQ(list.substr(0, 1), std::string(1, '\0'));
        EXPECT_EQ(list.substr(1, 4), "lp:\n");
    }
    {
        Client client(port);
        client.send("\x03lp\n");
        EXPECT_EQ(client.rest(), "no entries\n");
    }
    write_settings(default_printer_value(), "HostRestriction=1\n");
    {
        Client client(port);
        client.send("\x02lp\n");
        EXPECT_EQ(client.reply(), 1);
    }
}

// A client that sends only the command byte, as our own LPR client sends the queue list, is
// answered at once: the server's time limit for silent clients is far longer than the client
// waits here.
TEST_F(LpdServer, CommandsWithoutALineAreServedAtTheirFirstByte) {
    client_timeout = 120;
    write_settings(default_printer_value());
    start();
    const std::pair<char, std::string> cases[] = {
        {'\x06', std::string(1, '\0') + "lp:\n"}, {'\x07', ""}, {'\0', ""}, {'\xff', ""}};
    for (const auto& [command, answer] : cases) {
        Client client(port);
        client.send(std::string(1, command));
        const std::string got = client.rest(10000);
        SCOPED_TRACE(int(static_cast<unsigned char>(command)));
        EXPECT_EQ(got.find("<timeout>"), std::string::npos) << got;
        EXPECT_EQ(got.substr(0, answer.empty() ? got.size() : answer.size()), answer);
    }
}

TEST_F(LpdServer, QueueStateAndRemovalOfHeldJobs) {
    start();
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0); // paused: jobs stay queued
    for (const char* number : {"021", "022"}) {
        Client client(port);
        client.send("\x02lp\n");
        ASSERT_EQ(client.reply(), 0);
        std::string df = std::string("dfA") + number + "host";
        client.file('\x03', df, "some text\n");
        EXPECT_EQ(client.file('\x02', std::string("cfA") + number + "host", control_file({df})),
                  std::make_pair(0, 0));
    }
    {
        Client client(port);
        client.send("\x03lp\n");
        std::string state = client.rest();
        // Paused, nothing prints: no job is "active".
        EXPECT_NE(state.find("lp is Paused\n"), std::string::npos) << state;
        EXPECT_NE(state.find("Rank   Owner      Job  Files"), std::string::npos) << state;
        EXPECT_NE(state.find("1st    bob        21   file1.txt"), std::string::npos) << state;
        EXPECT_NE(state.find("2nd    bob        22   file1.txt"), std::string::npos) << state;
    }
    {
        Client client(port);
        client.send("\x04lp\n");
        std::string state = client.rest();
        EXPECT_NE(state.find("\nbob: 1st"), std::string::npos) << state;
        EXPECT_NE(state.find("        file1.txt"), std::string::npos) << state;
        EXPECT_NE(state.find("10 bytes\n"), std::string::npos) << state;
    }
    {
        Client client(port);
        client.send("\x05lp bob 21 99\n");
        EXPECT_EQ(client.rest(), "Job dequeued. bob - 21Permission denied. bob - 99");
    }
    {
        Client client(port);
        client.send("\x05lp bob alice\n");
        EXPECT_EQ(client.rest(), "Permission denied. alice");
    }
    {
        Client client(port);
        client.send("\x05lp\n"); // no agent: nothing to do
        EXPECT_EQ(client.rest(1000), "");
    }
    {
        Client client(port);
        client.send("\x05lp bob\n");
        EXPECT_EQ(client.rest(), "Job(s) dequeued: bob");
    }
    EXPECT_TRUE(spool_files().empty());
}

// A client that connects and says nothing is given up after the time limit, so the next one
// is served.
TEST_F(LpdServer, SilentClientDoesNotHoldTheServer) {
    start();
    Client silent(port);
    ASSERT_TRUE(silent.connected());
    ASSERT_TRUE(server_has_accepted(silent)) << "the silent client was never taken";
    // Served within the reading's bound, not held until the silent one goes.
    Client client(port);
    client.send("\x03lp\n");
    EXPECT_EQ(client.rest(8000), "no entries\n");
    // Given up at its own time limit, not before the other client was served.
    EXPECT_EQ(silent.rest(8000), "");
}

// Connections that stay silent wait for their first line side by side: with hundreds of them
// open, and a time limit long enough that any one of them would hold a server that served them
// in turn past the bound below, a queue request is answered; then the first of the silent ones
// speaks and is served too.
TEST_F(LpdServer, ManyIdleConnectionsDoNotHoldBackAQueueRequest) {
    client_timeout = 60;
    write_settings(default_printer_value());
    start();
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<Client>(port));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    Client asking(port);
    asking.send("\x03lp\n");
    EXPECT_EQ(asking.rest(20000), "no entries\n");
    idle.front()->send("\x03lp\n");
    EXPECT_EQ(idle.front()->rest(20000), "no entries\n");
}

// A client that trickles a byte at a time is not idle, but it is given up all the same once it
// has sent too little within the time limit.
TEST_F(LpdServer, TricklingClientDoesNotHoldTheServer) {
    start();
    Client slow(port);
    slow.send("\x02lp\n");
    ASSERT_EQ(slow.reply(), 0);
    std::atomic<int> sent{0};
    std::thread trickle([&] {
        std::string header = "\x03"
                             "999999 dfA010host\n";
        // The client's pace: one byte every 200 ms, the behaviour under test.
        for (int i = 0; i < 20; ++i) {
            slow.send(header.substr(size_t(i) % header.size(), 1));
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    for (int i = 0; i < 500 && sent == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Served within the reading's bound while the slow one still trickles.
    Client client(port);
    client.send("\x03lp\n");
    EXPECT_EQ(client.rest(8000), "no entries\n");
    trickle.join();
    EXPECT_TRUE(spool_files().empty());
}

// A stop request reaches the server while it waits for a client in the middle of a job: it ends
// at once and keeps nothing of the unfinished job.
TEST_F(LpdServer, StopDuringAJobEndsTheServerPromptly) {
    client_timeout = 30;
    write_settings(default_printer_value());
    start();
    Client client(port);
    client.send("\x02lp\n");
    ASSERT_EQ(client.reply(), 0);
    EXPECT_EQ(client.file('\x03', "dfA009host", "half a job"), std::make_pair(0, 0));
    EXPECT_EQ(spool_files().size(), 1u);
    auto asked = std::chrono::steady_clock::now();
    SendMessageA(server, LPD_STOP, 1, 0);
    ASSERT_EQ(WaitForSingleObject(processes.back(), 5000), WAIT_OBJECT_0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    EXPECT_TRUE(spool_files().empty());
}

} // namespace
} // namespace lpdtest
