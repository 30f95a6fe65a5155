// ICMP echo to 127.0.0.1 through the library the ping program loads: one reply with our data,
// matched to our request; and the errors of a bad handle and a short reply buffer.
#include "testing/testing.h"
#include "win/icmp.h"
#include "win/kernel.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// Sends nine bytes, the eight letters and the terminating zero. The tests are joined by &&, so the
// reply's fields are read only if a reply was counted, and its data is compared only if the length
// matches.
bool echo_once(HANDLE handle) {
    char data[] = "datagram";
    std::vector<char> reply(sizeof(ICMP_ECHO_REPLY) + sizeof data + 8);
    DWORD count = IcmpSendEcho(handle, htonl(INADDR_LOOPBACK), data, sizeof data, nullptr,
                               reply.data(), DWORD(reply.size()), 5000);
    auto* echo = reinterpret_cast<ICMP_ECHO_REPLY*>(reply.data());
    return count == 1 && echo->Status == IP_SUCCESS && echo->DataSize == sizeof data &&
           std::memcmp(echo->Data, data, sizeof data) == 0;
}

// Differs from the child's other results (0 answered, 1 no handle, 2 no answer), so the parent can
// tell a skip from a failure.
constexpr int child_cannot_isolate = 77;

// In a network namespace of its own (so the machine's settings stay untouched): loopback up,
// unprivileged ICMP sockets allowed, raw sockets forbidden; only the datagram kind can answer.
KVT_CHILD_MAIN(datagram_echo) {
    // A new network namespace needs privileges this process may lack; then the test is skipped.
    if (::unshare(CLONE_NEWNET) != 0) return child_cannot_isolate;
    // A plain datagram socket that sends nothing; the interface ioctls just need some socket to
    // act on.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq loopback{};
    std::strcpy(loopback.ifr_name, "lo");
    ::ioctl(fd, SIOCGIFFLAGS, &loopback);
    // Adds the flag to those just read, so the interface's other flags stay as they were.
    loopback.ifr_flags |= IFF_UP;
    bool up = ::ioctl(fd, SIOCSIFFLAGS, &loopback) == 0;
    ::close(fd);
    // The temporary stream is destroyed at the end of the statement, so the range is written out
    // before an ICMP socket is opened.
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "0 2147483647";
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 capability sets span two 32-bit words. CAP_NET_RAW is 13, so the line below clears
    // bit 13 of word 0.
    __user_cap_data_struct caps[2] = {};
    ::syscall(SYS_capget, &header, caps);
    caps[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    bool dropped = ::syscall(SYS_capset, &header, caps) == 0;
    // Checks that raw sockets are really refused. If one opened, the library might use it too, and
    // an echo would prove nothing about the datagram kind.
    int raw = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (!up || !dropped || raw >= 0) return child_cannot_isolate;
    HANDLE handle = IcmpCreateFile();
    if (handle == INVALID_HANDLE_VALUE) return 1;
    bool answered = echo_once(handle);
    IcmpCloseHandle(handle);
    return answered ? 0 : 2;
}

class IcmpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        handle_ = IcmpCreateFile();
        if (handle_ == INVALID_HANDLE_VALUE)
            GTEST_SKIP() << "this process may open neither kind of ICMP socket";
    }
    // Also runs after SetUp has skipped the test, when there is no handle to close.
    void TearDown() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(IcmpCloseHandle(handle_));
        }
    }
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

TEST_F(IcmpTest, EchoFromLoopbackCarriesOurData) {
    std::string payload = "kvt echo payload";
    std::vector<char> reply(sizeof(ICMP_ECHO_REPLY) + payload.size() + 8);
    // Several requests in a row: each reply must be matched to its own request.
    for (int round = 0; round < 3; ++round) {
        // Overwrites the last letter, giving "kvt echo payloa0", then 1 and 2, so a late reply to
        // an earlier round fails the comparison.
        payload.back() = char('0' + round);
        IP_OPTION_INFORMATION options{64, 0, 0, 0, nullptr};
        DWORD count =
            IcmpSendEcho(handle_, htonl(INADDR_LOOPBACK), payload.data(), WORD(payload.size()),
                         &options, reply.data(), DWORD(reply.size()), 5000);
        ASSERT_EQ(count, 1u) << "status " << GetLastError();
        auto* echo = reinterpret_cast<ICMP_ECHO_REPLY*>(reply.data());
        EXPECT_EQ(echo->Status, ULONG(IP_SUCCESS));
        // Both sides are in network byte order, as the address was passed in.
        EXPECT_EQ(echo->Address, htonl(INADDR_LOOPBACK));
        ASSERT_EQ(echo->DataSize, payload.size());
        EXPECT_EQ(std::string(static_cast<char*>(echo->Data), echo->DataSize), payload);
        EXPECT_GT(echo->Options.Ttl, 0);
    }
}

TEST_F(IcmpTest, ShortReplyBufferIsRefused) {
    char data[32] = {};
    // Four bytes beyond the header cannot hold the 32 bytes of data the reply would carry.
    std::vector<char> reply(sizeof(ICMP_ECHO_REPLY) + 4);
    EXPECT_EQ(IcmpSendEcho(handle_, htonl(INADDR_LOOPBACK), data, sizeof data, nullptr,
                           reply.data(), DWORD(reply.size()), 1000),
              0u);
    EXPECT_EQ(GetLastError(), DWORD(IP_BUF_TOO_SMALL));
}

TEST(IcmpSockets, DatagramKindEchoesWithoutRawSockets) {
    // Runs in a child process because the new namespace and the dropped capability would otherwise
    // stay in force for the tests that follow.
    int result = kvt::testing::run_child("datagram_echo");
    if (result == child_cannot_isolate) GTEST_SKIP() << "no private network namespace here";
    EXPECT_EQ(result, 0);
}

TEST(IcmpHandles, BadHandleIsRefused) {
    char reply[256];
    // A made-up value that did not come from IcmpCreateFile. The test does without the fixture, so
    // it runs even where no ICMP socket may be opened.
    EXPECT_EQ(IcmpSendEcho(reinterpret_cast<HANDLE>(uintptr_t(0x4321)), htonl(INADDR_LOOPBACK),
                           nullptr, 0, nullptr, reply, sizeof reply, 100),
              0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(IcmpCloseHandle(reinterpret_cast<HANDLE>(uintptr_t(0x4321))));
}

} // namespace
