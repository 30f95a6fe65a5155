// Start-up and version checks, errors and their numbers, socket options, names, datagrams,
// privileged ports, and binding WSOCK32 by name and ordinal as the suite's utility library does.
#include <fstream>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "posix_peer.h"
#include "winsock_fixture.h"
// After the public header: the test sees the tables with Winsock's names as macros.
#include "winsock_errors.h"

using namespace net_test;

namespace {

// One WSAStartup call and its outcome. granted is compared only when result is 0, so its value in
// a refused row has no effect.
struct VersionCase {
    WORD requested;
    int result;
    WORD granted;
};

// A request above 1.1 is granted 1.1, a request for 1.0 is granted as asked, and one below 1.0 is
// refused.
TEST(WinsockStartup, NegotiatesVersionOneOne) {
    const VersionCase cases[] = {
        {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(1, 0), 0, MAKEWORD(1, 0)},
        {MAKEWORD(2, 2), 0, MAKEWORD(1, 1)}, // the caller decides whether 1.1 will do
        {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, MAKEWORD(1, 1)},
    };
    for (const auto& c : cases) {
        WSADATA data{};
        EXPECT_EQ(WSAStartup(c.requested, &data), c.result) << std::hex << c.requested;
        // Checked for the refused version too, so WSAStartup has to fill in the highest supported
        // version even when it fails.
        EXPECT_EQ(data.wHighVersion, MAKEWORD(1, 1));
        if (c.result == 0) {
            EXPECT_EQ(data.wVersion, c.granted);
            EXPECT_GT(std::strlen(data.szDescription), 0u);
            // Start-ups are counted per process, so each success is undone here. A count left
            // above zero would break the next test, which expects Winsock not to be started.
            WSACleanup();
        }
    }
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), nullptr), WSAEFAULT);
}

// Needs a start-up count of zero on entry. The count then goes 0, 2, 1, 0, and back to 1 for the
// final check before the last cleanup returns it to 0.
TEST(WinsockStartup, CallsBeforeStartupAndAfterLastCleanupFail) {
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(WSACleanup(), 0);
    // This socket's number is not kept; the cleanup that brings the count to zero has to close it
    // along with s.
    EXPECT_NE(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET) << "still started once";
    EXPECT_EQ(WSACleanup(), 0);
    // The last cleanup closed the sockets.
    WSAStartup(MAKEWORD(1, 1), &data);
    // Winsock is started again first, so that the failure is about the stale socket number
    // (WSAENOTSOCK) and not about a missing start-up (WSANOTINITIALISED).
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    WSACleanup();
}

// The expected numbers are written out rather than taken from the WSAE names, so a wrong constant
// in the header cannot hide a wrong mapping. EINPROGRESS shares 10035 with EWOULDBLOCK because a
// non-blocking connect under way reports EINPROGRESS on POSIX but WSAEWOULDBLOCK on Winsock.
TEST(WinsockErrors, EveryErrnoMapsToItsWinsockNumber) {
    using kvt::net::wsa_error_from_errno;
    const std::pair<int, int> cases[] = {
        {EINTR, 10004},        {EACCES, 10013},          {EFAULT, 10014},
        {EINVAL, 10022},       {EMFILE, 10024},          {EWOULDBLOCK, 10035},
        {EINPROGRESS, 10035},  {EALREADY, 10037},        {ENOTSOCK, 10038},
        {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
        {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
        {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
        {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
        {ENETUNREACH, 10051},  {ENETRESET, 10052},       {ECONNABORTED, 10053},
        {ECONNRESET, 10054},   {ENOBUFS, 10055},         {EISCONN, 10056},
        {ENOTCONN, 10057},     {ESHUTDOWN, 10058},       {ETOOMANYREFS, 10059},
        {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},    {ELOOP, 10062},
        {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},
        {ENOTEMPTY, 10066},    {EUSERS, 10068},          {EDQUOT, 10069},
    };
    for (const auto& [error, expected] : cases)
        EXPECT_EQ(wsa_error_from_errno(error), expected) << error;
    // Resolver failures come in two number sets, h_errno values and getaddrinfo's EAI codes. An
    // unknown name must give 11001 and a temporary failure 11002 through either one.
    EXPECT_EQ(kvt::net::wsa_error_from_resolver(HOST_NOT_FOUND), 11001);
    EXPECT_EQ(kvt::net::wsa_error_from_resolver(TRY_AGAIN), 11002);
    EXPECT_EQ(kvt::net::wsa_error_from_resolver(NO_RECOVERY), 11003);
    EXPECT_EQ(kvt::net::wsa_error_from_resolver(NO_DATA), 11004);
    EXPECT_EQ(kvt::net::wsa_error_from_addrinfo(EAI_NONAME), 11001);
    EXPECT_EQ(kvt::net::wsa_error_from_addrinfo(EAI_AGAIN), 11002);
}

TEST_F(WinsockTest, ErrorsProvokedForReal) {
    // A refused blocking connect, a second bind of one port, a send on an unconnected socket.
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in refused = loopback_address(peer::refused_port());
    EXPECT_EQ(connect(s, as_sockaddr(refused), sizeof refused), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(s);

    SOCKET a = socket(AF_INET, SOCK_STREAM, 0);
    SOCKET b = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local = loopback_address(0);
    ASSERT_EQ(bind(a, as_sockaddr(local), sizeof local), 0);
    int len = sizeof local;
    // local now holds the port the kernel chose for a. Without this step the bind of b would ask
    // for port 0 again and get a free port instead of a clash.
    ASSERT_EQ(getsockname(a, reinterpret_cast<sockaddr*>(&local), &len), 0);
    ASSERT_EQ(listen(a, 5), 0);
    EXPECT_EQ(bind(b, as_sockaddr(local), sizeof local), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    // The failed bind left b without an address or a peer, and the checks on b down to listen rely
    // on that.
    EXPECT_EQ(send(b, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    // A length of 4 is shorter than a sockaddr_in. Winsock calls this WSAEFAULT, while POSIX bind
    // reports EINVAL.
    EXPECT_EQ(bind(b, as_sockaddr(local), 4), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    // Linux would give an unbound socket a port of its own here and succeed, so the Winsock rule
    // has to be enforced on top of the system call.
    EXPECT_EQ(listen(b, 5), SOCKET_ERROR) << "listen needs an address";
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(socket(AF_UNIX, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    // The null buffer and zero length must not matter: the unknown socket number decides the
    // error.
    EXPECT_EQ(recv(SOCKET(12345), nullptr, 0, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    closesocket(a);
    closesocket(b);
}

// SIGPIPE ends a process by default, so a send that raised it would take down the whole test
// program rather than fail one check.
TEST_F(WinsockTest, SendToAClosedPeerNeverRaisesSigpipe) {
    uint16_t port = 0;
    int listener = peer::listen_loopback(port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in remote = loopback_address(port);
    ASSERT_EQ(connect(s, as_sockaddr(remote), sizeof remote), 0);
    peer::reset(peer::accept_within(listener, 5000));
    std::string block(65536, 'x');
    int result = 0;
    // The first sends may still succeed if the reset has not been seen yet, so the loop repeats
    // until one fails. The limit of 100 blocks, about 6.5 MB, keeps a send that never fails from
    // looping for ever.
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i)
        result = send(s, block.data(), int(block.size()), 0);
    // Still alive: the failure is an error code.
    EXPECT_EQ(result, SOCKET_ERROR);
    // Which code comes back depends on which send meets the reset: Linux reports ECONNRESET once
    // and EPIPE after that.
    EXPECT_TRUE(WSAGetLastError() == WSAECONNRESET || WSAGetLastError() == WSAESHUTDOWN)
        << WSAGetLastError();
    closesocket(s);
    ::close(listener);
}

// Each option is set and read back through Winsock's own record layouts, then the malformed and
// unknown requests are checked for their separate error codes.
TEST_F(WinsockTest, OptionsUseWinsockNumbersAndRecords) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    for (int option : {SO_REUSEADDR, SO_KEEPALIVE, SO_OOBINLINE, SO_BROADCAST}) {
        BOOL on = TRUE;
        ASSERT_EQ(setsockopt(s, SOL_SOCKET, option, reinterpret_cast<char*>(&on), sizeof on), 0)
            << option;
        BOOL value = FALSE;
        int len = sizeof value;
        ASSERT_EQ(getsockopt(s, SOL_SOCKET, option, reinterpret_cast<char*>(&value), &len), 0);
        // Compared with TRUE itself, so a different non-zero value from the system would fail.
        EXPECT_EQ(value, TRUE) << option;
    }
    BOOL nodelay = TRUE;
    EXPECT_EQ(
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&nodelay), sizeof nodelay),
        0);

    linger lingering{1, 7};
    ASSERT_EQ(
        setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&lingering), sizeof lingering),
        0);
    linger read_back{};
    int len = sizeof read_back;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&read_back), &len), 0);
    // Winsock's linger is two 16-bit fields, 4 bytes in all, while the POSIX record is two ints. A
    // length of 8 here would mean the system's record had leaked through.
    EXPECT_EQ(len, 4);
    EXPECT_EQ(read_back.l_onoff, 1);
    EXPECT_EQ(read_back.l_linger, 7);
    // SO_DONTLINGER is the inverse of SO_LINGER: setting it to TRUE must switch off the linger of
    // 7 seconds set above, which the next read sees as l_onoff 0.
    BOOL dont = TRUE;
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_DONTLINGER, reinterpret_cast<char*>(&dont), sizeof dont),
              0);
    // getsockopt writes the length it used into len, so len is set again before each read.
    len = sizeof read_back;
    getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&read_back), &len);
    EXPECT_EQ(read_back.l_onoff, 0);

    int type = 0;
    len = sizeof type;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len), 0);
    EXPECT_EQ(type, SOCK_STREAM);
    char tiny = 0;
    // One byte cannot hold the int result. Linux would cut the value to fit and succeed; Winsock
    // fails the call with WSAEFAULT.
    len = 1;
    EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, &tiny, &len), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    // An unknown option at a known level gives WSAENOPROTOOPT, whereas an unknown level, tried
    // next, gives WSAEINVAL even though the option itself is a valid one.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<char*>(&dont), sizeof dont),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    EXPECT_EQ(setsockopt(s, 0x1234, SO_REUSEADDR, reinterpret_cast<char*>(&dont), sizeof dont),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    u_long arg = 0;
    EXPECT_EQ(ioctlsocket(s, 0x1234, &arg), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    closesocket(s);
}

// b is never bound by hand. Its first sendto makes the system pick a port, and the test checks
// that the sender address a receives carries that same port.
TEST_F(WinsockTest, DatagramsCarryTheirSender) {
    SOCKET a = socket(AF_INET, SOCK_DGRAM, 0);
    SOCKET b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = loopback_address(0);
    ASSERT_EQ(bind(a, as_sockaddr(address), sizeof address), 0);
    int len = sizeof address;
    ASSERT_EQ(getsockname(a, reinterpret_cast<sockaddr*>(&address), &len), 0);
    ASSERT_EQ(sendto(b, "ping", 4, 0, as_sockaddr(address), sizeof address), 4);
    // Zero-filled and longer than the four bytes sent, so the received text is terminated for the
    // string comparison.
    char buffer[8] = {};
    sockaddr_in from{};
    int from_len = sizeof from;
    ASSERT_EQ(recvfrom(a, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_len),
              4);
    EXPECT_STREQ(buffer, "ping");
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    sockaddr_in b_name{};
    len = sizeof b_name;
    ASSERT_EQ(getsockname(b, reinterpret_cast<sockaddr*>(&b_name), &len), 0);
    EXPECT_EQ(from.sin_port, b_name.sin_port);
    closesocket(a);
    closesocket(b);
}

// A datagram larger than the buffer fails the call with WSAEMSGSIZE: the first part is kept, the
// rest is lost (the next read sees the next datagram), and the sender is still reported.
TEST_F(WinsockTest, CutDatagramFailsWithMessageSize) {
    SOCKET a = socket(AF_INET, SOCK_DGRAM, 0);
    SOCKET b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = loopback_address(0);
    ASSERT_EQ(bind(a, as_sockaddr(address), sizeof address), 0);
    int len = sizeof address;
    ASSERT_EQ(getsockname(a, reinterpret_cast<sockaddr*>(&address), &len), 0);
    // Connecting a datagram socket only fixes its destination, which lets the plain send calls
    // below go without an address.
    ASSERT_EQ(connect(b, as_sockaddr(address), sizeof address), 0);
    // Three datagrams are queued before any read, so the reads below can show which one each call
    // takes: the first is cut, the second shows that the rest of the first is gone, the third fits
    // exactly.
    ASSERT_EQ(send(b, "0123456789", 10, 0), 10);
    ASSERT_EQ(send(b, "next", 4, 0), 4);
    ASSERT_EQ(send(b, "exact", 5, 0), 5);

    char buffer[8] = {};
    sockaddr_in from{};
    int from_len = sizeof from;
    // A peek at a cut datagram fails too, and leaves it waiting.
    EXPECT_EQ(recv(a, buffer, 4, MSG_PEEK), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    // The peek left the ten-byte datagram in place, so this read meets it again. It keeps "0123",
    // drops the other six bytes, and must fill in from although the call fails.
    EXPECT_EQ(recvfrom(a, buffer, 4, 0, reinterpret_cast<sockaddr*>(&from), &from_len),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(recv(a, buffer, sizeof buffer, 0), 4);
    EXPECT_STREQ(buffer, "next");
    // A buffer of exactly the datagram's size is not a cut.
    EXPECT_EQ(recv(a, buffer, 5, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "exact");
    closesocket(a);
    closesocket(b);
}

// Root, the capability, or a lowered start of the unprivileged ports.
bool may_bind_port(uint16_t port) {
    // Root is taken as allowed without looking at capabilities or the port range.
    if (::geteuid() == 0) return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the capability interface spreads 64 bits over two records, so an array of two
    // is required. CAP_NET_BIND_SERVICE is 10, which the test below finds in record 10 / 32 = 0
    // under the mask 1 << 10.
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) == 0 &&
        (data[CAP_NET_BIND_SERVICE / 32].effective & (1u << (CAP_NET_BIND_SERVICE % 32))))
        return true;
    // 1024 is the kernel's default and stays in place when the file cannot be opened. With a start
    // of 1024 port 1023 is refused; with a start of 0 every port is allowed.
    int first_unprivileged = 1024;
    std::ifstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") >> first_unprivileged;
    return port >= first_unprivileged;
}

// Passes with or without the privilege: may_bind_port works out from the system's state which
// result is right, and the bind must agree with it.
TEST_F(WinsockTest, PrivilegedPortNeedsThePrivilege) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in low = loopback_address(0);
    // Walk down the reserved range: clients of the suite's tests running in parallel (print and
    // remote shell clients bind reserved source ports) may hold any one of them.
    int result = SOCKET_ERROR;
    // Starts as "in use" so that the loop makes its first attempt.
    int error = WSAEADDRINUSE;
    uint16_t port = 0;
    // Only a port in use moves on to the next candidate; success or any other error ends the walk.
    // If 1023 is held and 1022 is free, the second bind succeeds and port stays 1022. A failed
    // bind leaves s unbound, so the same socket can be tried again.
    for (uint16_t candidate = 1023; candidate >= 600 && error == WSAEADDRINUSE; --candidate) {
        port = candidate;
        low.sin_port = htons(port);
        result = bind(s, as_sockaddr(low), sizeof low);
        error = result == 0 ? 0 : WSAGetLastError();
    }
    if (error == WSAEADDRINUSE) {
        closesocket(s);
        GTEST_SKIP() << "every reserved port from 600 to 1023 is in use";
    }
    // Asks about the last port tried, the one that result and error belong to.
    if (may_bind_port(port)) {
        EXPECT_EQ(result, 0) << error;
    } else {
        EXPECT_EQ(result, SOCKET_ERROR);
        EXPECT_EQ(error, WSAEACCES);
    }
    closesocket(s);
}

// The suite's utility library binds Winsock at run time by name and by standard ordinal.
TEST(WinsockModule, LoadsByNameAndBindsByOrdinal) {
    HMODULE module = LoadLibraryA("WSOCK32.DLL");
    ASSERT_NE(module, nullptr);
    // These ordinals are part of Winsock's binary interface, since programs import by number
    // alone. Changing one breaks such callers even when the name still resolves.
    const std::pair<const char*, int> exports[] = {
        {"accept", 1},
        {"bind", 2},
        {"closesocket", 3},
        {"connect", 4},
        {"htons", 9},
        {"inet_addr", 10},
        {"recv", 16},
        {"select", 18},
        {"send", 19},
        {"socket", 23},
        {"gethostbyname", 52},
        {"gethostname", 57},
        {"WSAAsyncSelect", 101},
        {"WSAAsyncGetHostByName", 103},
        {"WSASetBlockingHook", 109},
        {"WSAGetLastError", 111},
        {"WSAStartup", 115},
        {"WSACleanup", 116},
        {"__WSAFDIsSet", 151},
    };
    for (const auto& [name, ordinal] : exports) {
        FARPROC by_name = GetProcAddress(module, name);
        // GetProcAddress takes a small integer in place of the name pointer as an ordinal, which
        // is why the number is cast and not turned into text.
        FARPROC by_ordinal = GetProcAddress(module, reinterpret_cast<LPCSTR>(uintptr_t(ordinal)));
        ASSERT_NE(by_name, nullptr) << name;
        // Both routes must give the same address, which also catches an ordinal assigned to the
        // wrong function.
        EXPECT_EQ(by_name, by_ordinal) << name;
    }
    // Winsock's connect, not the C library's, answers to the Winsock name.
    EXPECT_EQ(GetProcAddress(module, "connect"), reinterpret_cast<FARPROC>(&WSock_connect));
    using Startup = int(WINAPI*)(WORD, LPWSADATA);
    // 115 is WSAStartup's ordinal in the table above. The pointer type has to carry WINAPI,
    // because a call through a mismatched calling convention is undefined.
    auto startup = reinterpret_cast<Startup>(GetProcAddress(module, reinterpret_cast<LPCSTR>(115)));
    WSADATA data;
    EXPECT_EQ(startup(MAKEWORD(1, 1), &data), 0);
    WSACleanup();
    FreeLibrary(module);
}

} // namespace
