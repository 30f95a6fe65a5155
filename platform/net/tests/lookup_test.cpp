// Name look-ups: the synchronous calls, and WSAAsyncGet* filling the caller's buffer on a
// helper thread and announcing it with WSAMAKEASYNCREPLY. The names used are answered from
// /etc/hosts or rejected by the resolver before it asks any server.
#include "posix_peer.h"
#include "winsock_fixture.h"

using namespace net_test;

namespace {

// A name with an empty label: the resolver refuses it without a query.
constexpr const char* missing_host = "missing..host";

bool lists_loopback(const hostent* host) {
    for (char** address = host->h_addr_list; *address; ++address) {
        in_addr a;
        std::memcpy(&a, *address, 4);
        if (a.s_addr == htonl(INADDR_LOOPBACK)) return true;
    }
    return false;
}

class AsyncLookupTest : public WinsockTest {
  protected:
    void SetUp() override {
        WinsockTest::SetUp();
        window_ = make_recorder_window();
    }
    void TearDown() override {
        DestroyWindow(window_);
        WinsockTest::TearDown();
    }
    // The completion message of one request.
    Notice wait_for(HANDLE task) {
        EXPECT_TRUE(pump_until([&] { return !notices().empty(); }));
        if (notices().empty()) return {};
        EXPECT_EQ(notices().front().wparam, WPARAM(task));
        return notices().front();
    }

    HWND window_ = nullptr;
    alignas(8) char buffer_[MAXGETHOSTSTRUCT] = {};
};

TEST_F(AsyncLookupTest, HostByNameFillsTheBuffer) {
    HANDLE task = WSAAsyncGetHostByName(window_, WM_LOOKUP, "localhost", buffer_, sizeof buffer_);
    ASSERT_NE(task, nullptr);
    Notice done = wait_for(task);
    EXPECT_EQ(done.error, 0);
    EXPECT_GT(done.event, int(sizeof(hostent)));
    auto* host = reinterpret_cast<hostent*>(buffer_);
    EXPECT_STREQ(host->h_name, "localhost");
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    EXPECT_TRUE(lists_loopback(host));
    // Everything the record points at lies inside the caller's buffer.
    EXPECT_GE(host->h_name, buffer_);
    EXPECT_LT(host->h_name, buffer_ + done.event);
}

// Callers take the record from the start of their buffer whatever its alignment (a char array
// inside a record, say); what it points at may be aligned further in.
TEST_F(AsyncLookupTest, RecordStartsTheBufferEvenWhenUnaligned) {
    char* unaligned = buffer_ + 3;
    HANDLE task =
        WSAAsyncGetHostByName(window_, WM_LOOKUP, "localhost", unaligned, sizeof buffer_ - 3);
    ASSERT_NE(task, nullptr);
    Notice done = wait_for(task);
    ASSERT_EQ(done.error, 0);
    hostent host{};
    std::memcpy(&host, unaligned, sizeof host); // the caller's own copy, aligned
    ASSERT_GE(host.h_name, unaligned);
    ASSERT_LT(host.h_name, unaligned + done.event);
    EXPECT_STREQ(host.h_name, "localhost");
    EXPECT_EQ(host.h_length, 4);
}

TEST_F(AsyncLookupTest, MissingHostIsNotFound) {
    HANDLE task = WSAAsyncGetHostByName(window_, WM_LOOKUP, missing_host, buffer_, sizeof buffer_);
    ASSERT_NE(task, nullptr);
    Notice done = wait_for(task);
    EXPECT_EQ(done.error, WSAHOST_NOT_FOUND);
}

TEST_F(AsyncLookupTest, SmallBufferGetsNoBuffersAndTheSizeNeeded) {
    char small[8] = {'k', 'e', 'e', 'p', 'k', 'e', 'e', 'p'};
    HANDLE task = WSAAsyncGetHostByName(window_, WM_LOOKUP, "localhost", small, sizeof small);
    Notice done = wait_for(task);
    EXPECT_EQ(done.error, WSAENOBUFS);
    EXPECT_GT(done.event, int(sizeof small));
    EXPECT_EQ(std::string(small, sizeof small), "keepkeep") << "nothing written";

    // The size reported is enough.
    notices().clear();
    std::vector<char> sized(size_t(done.event) + 8);
    task = WSAAsyncGetHostByName(window_, WM_LOOKUP, "localhost", sized.data(), done.event);
    EXPECT_EQ(wait_for(task).error, 0);
}

TEST_F(AsyncLookupTest, ServiceAndProtocolByName) {
    HANDLE task = WSAAsyncGetProtoByName(window_, WM_LOOKUP, "tcp", buffer_, sizeof buffer_);
    Notice done = wait_for(task);
    if (done.error == WSANO_DATA) GTEST_SKIP() << "no protocol database on this machine";
    ASSERT_EQ(done.error, 0);
    EXPECT_EQ(reinterpret_cast<protoent*>(buffer_)->p_proto, IPPROTO_TCP);
}

TEST_F(AsyncLookupTest, CancelledRequestNeverAnswers) {
    HANDLE task = WSAAsyncGetHostByName(window_, WM_LOOKUP, "localhost", buffer_, sizeof buffer_);
    ASSERT_NE(task, nullptr);
    int result = WSACancelAsyncRequest(task);
    if (result == 0) {
        pump_for(200);
        EXPECT_TRUE(notices().empty());
        EXPECT_EQ(buffer_[0], 0) << "a cancelled request writes nothing";
    } else {
        // It finished first; then its answer is on its way.
        EXPECT_EQ(WSAGetLastError(), WSAEALREADY);
        wait_for(task);
    }
    EXPECT_EQ(WSACancelAsyncRequest(reinterpret_cast<HANDLE>(uintptr_t(0x7fffffff))), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(WinsockTest, SynchronousLookups) {
    hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(lists_loopback(host));

    EXPECT_EQ(gethostbyname(missing_host), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(h_errno, WSAHOST_NOT_FOUND);

    in_addr loopback;
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    hostent* by_address = gethostbyaddr(reinterpret_cast<char*>(&loopback), 4, AF_INET);
    ASSERT_NE(by_address, nullptr);
    EXPECT_NE(by_address->h_name, nullptr);
    EXPECT_EQ(gethostbyaddr(reinterpret_cast<char*>(&loopback), 4, 23), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);

    char name[256];
    ASSERT_EQ(gethostname(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);
    EXPECT_EQ(gethostname(name, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

struct AddressCase {
    const char* text;
    u_long expected; // network order
};

TEST(WinsockAddresses, InetAddrAcceptsWinsockForms) {
    const AddressCase cases[] = {
        {"127.0.0.1", htonl(0x7f000001)},
        {"10.1.2", htonl(0x0a010002)},
        {"10.65535", htonl(0x0a00ffff)},
        {"0x7f.1", htonl(0x7f000001)},
        {"256.1.1.1", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
        {"abc", INADDR_NONE},
        {"", INADDR_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(inet_addr(c.text), c.expected) << c.text;
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
    in_addr a;
    a.s_addr = inet_addr("192.168.0.254");
    EXPECT_STREQ(inet_ntoa(a), "192.168.0.254");
    EXPECT_EQ(a.S_un.S_un_b.s_b1, 192);
    EXPECT_EQ(ntohs(htons(0x1234)), 0x1234);
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(ntohl(htonl(0x01020304)), 0x01020304u);
}

} // namespace
