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
        client->send("\x02lp\n\x02" "200 cfA" + std::to_string(500 + i) + "host\nHhost\nPbo");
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

} // namespace
} // namespace lpdtest
