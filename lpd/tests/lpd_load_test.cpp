// The LPD server under load, each test in a network namespace of its own: clients that stall
// in the middle of a job hold back no other client, and a command processor that ran out of
// descriptors serves again once they are free.
#include "lpd_server_fixture.h"

#include <fcntl.h>
#include <linux/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace lpdtest {
namespace {

// Moves this test's process, and so the servers it starts, into a network namespace of its own
// with only loopback up: its many connections meet no other test's. Empty when done, else why.
std::string own_network_namespace() {
    if (::unshare(CLONE_NEWNET) != 0) return std::string("unshare: ") + std::strerror(errno);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &loopback) == 0;
    loopback.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &loopback) == 0;
    if (fd >= 0) ::close(fd);
    return up ? "" : "loopback does not come up";
}

template <typename Done> bool poll_until(int limit_ms, Done&& done) {
    for (int waited = 0; waited < limit_ms; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class LoadedServer : public LpdServer {
  protected:
    void SetUp() override {
        const std::string why = own_network_namespace();
        if (!why.empty()) GTEST_SKIP() << "no network namespace of its own: " << why;
        LpdServer::SetUp();
    }

    // A whole job by a client of its own; whether every step was acknowledged.
    bool send_job(const std::string& number, const std::string& text, int reply_ms = 10000) {
        Client client(port);
        if (!client.connected()) return false;
        client.send("\x02lp\n");
        if (client.reply(reply_ms) != 0) return false;
        const std::string control = "Hhost\nPbob\nldfA" + number + "host\nN" + number + "\n";
        return client.file('\x02', "cfA" + number + "host", control) == std::make_pair(0, 0) &&
               client.file('\x03', "dfA" + number + "host", text) == std::make_pair(0, 0);
    }

    // The worker, then the command processor started with `descriptors` at most, as the panel
    // would start it under a low limit: the limit is the command processor's alone, which
    // inherits it as it starts.
    void start_with_descriptors(rlim_t descriptors) {
        rlimit own{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
        start(false);
        rlimit low = own;
        low.rlim_cur = descriptors;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        const bool launched = launch("LPDCMD32.EXE");
        rlimit raised = own;
        raised.rlim_cur = own.rlim_max;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
        ASSERT_TRUE(launched);
        server = wait_for_window(LPD_SERVER_CLASS, nullptr);
        ASSERT_NE(server, nullptr);
    }

    // The descriptors the command processor holds.
    int server_holds() { return int(files_in("/proc/" + std::to_string(pids[1]) + "/fd").size()); }
};

// Ten clients stall in the middle of a control file; an eleventh is served at once, while the
// server still holds all ten (their time limit is a minute away).
TEST_F(LoadedServer, TenStalledClientsHoldBackNoEleventh) {
    client_timeout = 60;
    write_settings(default_printer_value());
    start();
    std::vector<std::unique_ptr<Client>> stalled;
    for (int i = 0; i < 10; ++i) {
        auto client = std::make_unique<Client>(port);
        ASSERT_TRUE(client->connected());
        client->send("\x02lp\n\x02"
                     "200 cfA" +
                     std::to_string(500 + i) + "host\nHhost\nPbo");
        stalled.push_back(std::move(client));
    }
    ASSERT_TRUE(send_job("611", "the eleventh\n", 20000)) << "the eleventh waited behind them";
    auto jobs = printed_jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(pdf_text(jobs[0]).find("the eleventh"), std::string::npos);
    // Each stalled client had its line and its control file's header answered, and is still
    // held, its bytes awaited.
    int held = 0;
    for (const auto& client : stalled)
        held += client->reply(20000) == 0 && client->reply(20000) == 0 && client->held_open();
    std::printf("%d stalled connections held while the eleventh was served\n", held);
    EXPECT_EQ(held, 10);
}

// Past its bound on open connections, below its descriptor limit, the command processor
// refuses a connection at once rather than leaving it to wait behind silent ones; once they
// have gone a job is taken again.
TEST_F(LoadedServer, ConnectionsBeyondTheBoundAreRefusedAtOnce) {
    constexpr rlim_t server_descriptors = 256;
    constexpr int crowd = 400;
    client_timeout = 60;
    write_settings(default_printer_value());
    ASSERT_NO_FATAL_FAILURE(start_with_descriptors(server_descriptors));
    ASSERT_TRUE(poll_until(30000, [&] { return send_job("720", "before the crowd\n"); }));
    {
        std::vector<std::unique_ptr<Client>> silent;
        for (int i = 0; i < crowd; ++i) silent.push_back(std::make_unique<Client>(port, 2));
        // Those past the bound are closed without a word; the others stay open, their time
        // limit a minute away.
        int refused = 0;
        EXPECT_TRUE(poll_until(30000,
                               [&] {
                                   refused = 0;
                                   for (const auto& client : silent)
                                       refused += !client->held_open();
                                   return refused >= crowd - int(server_descriptors);
                               }))
            << refused << " of " << crowd << " refused";
        EXPECT_LT(server_holds(), int(server_descriptors));
        Client late(port, 2);
        EXPECT_EQ(late.rest(10000), "") << "a connection past the bound waits";
        std::printf("%d of %d silent connections refused past the bound, %d descriptors held\n",
                    refused, crowd, server_holds());
    }
    EXPECT_TRUE(poll_until(30000, [&] { return send_job("721", "after the crowd\n", 2000); }))
        << "no job is taken after the crowd";
    EXPECT_EQ(printed_jobs(2).size(), 2u);
}

// The command processor started with few descriptors, as the panel would start it under a low
// limit: a crowd of silent connections takes them all (the crowd's own connections refused or
// dropped beyond them), and once the crowd has gone the server takes jobs and answers listings
// again, both processes still the ones started.
TEST_F(LoadedServer, AServerOutOfDescriptorsServesAgainOnceTheyAreFree) {
    constexpr rlim_t server_descriptors = 1024;
    constexpr int crowd = 1500;
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max < rlim_t(2 * crowd) + 256)
        GTEST_SKIP() << "the test itself may open only " << own.rlim_max << " descriptors";
    ASSERT_NO_FATAL_FAILURE(start_with_descriptors(server_descriptors));
    ASSERT_TRUE(poll_until(30000, [&] { return send_job("700", "before the crowd\n"); }));
    constexpr int in_crowd = 5;
    int taken_in_crowd = 0;
    {
        // On a loaded machine a connection the server has not yet taken may give up: the crowd
        // goes on (to a bound) until the server has taken what it can.
        std::vector<std::unique_ptr<Client>> silent;
        for (int i = 0; i < 2 * crowd; ++i) {
            if (i >= crowd && i % 100 == 0 && server_holds() >= int(server_descriptors) - 80) break;
            silent.push_back(std::make_unique<Client>(port, 2));
            // Half of them start a job and stall in it.
            if (i % 2)
                silent.back()->send("\x02lp\n\x02"
                                    "100 cfA" +
                                    std::to_string(i % 1000) + "host\nHho");
        }
        ASSERT_TRUE(
            poll_until(30000, [&] { return server_holds() >= int(server_descriptors) - 80; }))
            << server_holds() << " descriptors";
        // Jobs and listings that come meanwhile are refused, or wait and are served.
        for (int i = 0; i < in_crowd; ++i) {
            taken_in_crowd += send_job(std::to_string(710 + i), "in the crowd\n", 2000);
            Client listing(port, 2);
            listing.send("\x03lp\n");
            listing.rest(2000);
        }
    }
    // The crowd has gone: a job and a listing are served again.
    EXPECT_TRUE(poll_until(30000, [&] { return send_job("701", "after the crowd\n", 2000); }))
        << "no job is taken after the crowd";
    std::string listing;
    EXPECT_TRUE(poll_until(10000, [&] {
        Client client(port);
        client.send("\x03lp\n");
        listing = client.rest(2000);
        return listing.find("lp is ready") != std::string::npos ||
               listing.find("no entries") != std::string::npos;
    })) << listing;
    EXPECT_EQ(WaitForSingleObject(processes[1], 0), WAIT_TIMEOUT) << "the command processor ended";
    EXPECT_EQ(WaitForSingleObject(processes[0], 0), WAIT_TIMEOUT) << "the worker ended";
    // Every job acknowledged is printed; one whose client gave up on a late answer may be too.
    const size_t printed = printed_jobs(size_t(2 + taken_in_crowd)).size();
    EXPECT_GE(printed, size_t(2 + taken_in_crowd));
    EXPECT_LE(printed, size_t(2 + in_crowd));
}

} // namespace
} // namespace lpdtest
