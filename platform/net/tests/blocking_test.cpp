// Blocking calls as loops around the blocking hook: the hook runs while a call waits, a cancel
// ends the call with WSAEINTR, a second blocking call inside the hook is refused; and select
// over Winsock's fd_sets, with a refused non-blocking connect in the exception set.
#include <atomic>
#include <thread>
#include <unistd.h>

#include "posix_peer.h"
#include "winsock_fixture.h"

using namespace net_test;

namespace {

// Carries orders to counting_hook and its findings back. A blocking hook takes no arguments, so
// the two sides can meet only in shared state.
struct HookState {
    int calls = 0;
    bool cancel = false;
    bool was_blocking = false;
    int nested_error = 0;
    SOCKET nested_socket = INVALID_SOCKET;
};

HookState& hook_state() {
    static HookState state;
    return state;
}

// Runs on the thread that is inside the blocking call, once for each round of its wait. Returning
// FALSE says there is no more work for the hook in this round.
BOOL WINAPI counting_hook() {
    HookState& state = hook_state();
    ++state.calls;
    state.was_blocking = WSAIsBlocking() != FALSE;
    // Tries a blocking recv from within the hook until one attempt has failed, and keeps that
    // first error; later rounds then skip it.
    if (state.nested_socket != INVALID_SOCKET && state.nested_error == 0) {
        char byte;
        if (recv(state.nested_socket, &byte, 1, 0) == SOCKET_ERROR)
            state.nested_error = WSAGetLastError();
    }
    // The thread is still inside its blocking call here, so there is a call to cancel.
    if (state.cancel) WSACancelBlockingCall();
    return FALSE;
}

class BlockingTest : public WinsockTest {
  protected:
    void SetUp() override {
        WinsockTest::SetUp();
        // The state is static and outlives a test, so orders left by the previous one, such as
        // cancel, must be cleared.
        hook_state() = HookState{};
        listener_ = peer::listen_loopback(port_);
        socket_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in remote = loopback_address(port_);
        // The listener already exists, so the system completes the connection from its backlog and
        // this blocking connect returns before accept_within is called.
        ASSERT_EQ(connect(socket_, as_sockaddr(remote), sizeof remote), 0) << WSAGetLastError();
        far_ = peer::accept_within(listener_, 5000);
        ASSERT_GE(far_, 0);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when far_ may still be -1.
        if (far_ >= 0) ::close(far_);
        ::close(listener_);
        WinsockTest::TearDown();
    }

    uint16_t port_ = 0;
    int listener_ = -1;
    int far_ = -1;
    SOCKET socket_ = INVALID_SOCKET;
};

TEST_F(BlockingTest, HookRunsWhileRecvWaits) {
    FARPROC previous = WSASetBlockingHook(reinterpret_cast<FARPROC>(&counting_hook));
    EXPECT_NE(previous, nullptr) << "the default hook";
    // The delay makes recv find nothing at first, so it has to wait and run the hook. The
    // descriptor is captured by value, so the thread does not touch the fixture.
    std::thread sender([fd = far_] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer::send_text(fd, "late");
    });
    char buffer[8] = {};
    int n = recv(socket_, buffer, sizeof buffer, 0);
    // Joined before the ASSERT below, which returns on failure: destroying a thread that is still
    // joinable ends the whole process.
    sender.join();
    ASSERT_EQ(n, 4) << WSAGetLastError();
    EXPECT_STREQ(buffer, "late");
    EXPECT_GT(hook_state().calls, 0);
    EXPECT_TRUE(hook_state().was_blocking);
    EXPECT_FALSE(WSAIsBlocking());
    EXPECT_EQ(WSAUnhookBlockingHook(), 0);
}

TEST_F(BlockingTest, CancelEndsTheCallWithInterrupted) {
    WSASetBlockingHook(reinterpret_cast<FARPROC>(&counting_hook));
    hook_state().cancel = true;
    char buffer[8];
    // Nothing is ever sent before this call, so only the hook's cancel can end it.
    EXPECT_EQ(recv(socket_, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_FALSE(WSAIsBlocking());
    // Nothing is blocking now: there is nothing to cancel.
    EXPECT_EQ(WSACancelBlockingCall(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    // The socket is still usable.
    hook_state().cancel = false;
    // cancel is off by now, so if the recv has to wait for the bytes, the hook lets it.
    peer::send_text(far_, "ok");
    EXPECT_EQ(recv(socket_, buffer, sizeof buffer, 0), 2);
}

TEST_F(BlockingTest, SecondBlockingCallInsideHookIsRefused) {
    WSASetBlockingHook(reinterpret_cast<FARPROC>(&counting_hook));
    // The hook reads from the same socket the outer recv is waiting on. The nested call must fail
    // at once, and the outer one must still receive the "x".
    hook_state().nested_socket = socket_;
    std::thread sender([fd = far_] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer::send_text(fd, "x");
    });
    char byte;
    EXPECT_EQ(recv(socket_, &byte, 1, 0), 1);
    sender.join();
    EXPECT_EQ(hook_state().nested_error, WSAEINPROGRESS);
}

// The default hook runs the thread's message pump: a message posted before the call is
// dispatched while it waits, and its handler can cancel the call.
TEST_F(BlockingTest, DefaultHookDispatchesMessages) {
    HWND window = make_recorder_window();
    // The handler runs inside the recv below, when the hook dispatches the posted message. No data
    // is sent, so without this cancel the recv would not return.
    on_notice() = [](const Notice&) { WSACancelBlockingCall(); };
    PostMessageA(window, WM_SOCKET, 0, 0);
    char buffer[8];
    EXPECT_EQ(recv(socket_, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_EQ(notices().size(), 1u);
    DestroyWindow(window);
}

TEST_F(BlockingTest, NonBlockingSocketReportsWouldBlock) {
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(socket_, FIONBIO, &on), 0);
    char buffer[8];
    EXPECT_EQ(recv(socket_, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    peer::send_text(far_, "abc");
    u_long waiting = 0;
    // Arrival over loopback is not instant, so the count is polled until all three bytes of "abc"
    // are there.
    ASSERT_TRUE(
        pump_until([&] { return ioctlsocket(socket_, FIONREAD, &waiting) == 0 && waiting == 3; }));
}

TEST_F(BlockingTest, ShutdownClosesOneDirectionAtATime) {
    // 7 is none of SD_RECEIVE, SD_SEND and SD_BOTH, which are 0, 1 and 2.
    EXPECT_EQ(shutdown(socket_, 7), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    ASSERT_EQ(shutdown(socket_, SD_SEND), 0);
    EXPECT_EQ(peer::receive(far_, 1, 5000), "") << "the peer sees the end of the stream";
    EXPECT_EQ(send(socket_, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
    // Only our sending side is shut, so the peer can still send and all five bytes must arrive.
    peer::send_text(far_, "still");
    char buffer[8] = {};
    ASSERT_EQ(recv(socket_, buffer, sizeof buffer, 0), 5);
    ASSERT_EQ(shutdown(socket_, SD_RECEIVE), 0);
    // After SD_RECEIVE a read must fail with an error; a return of 0 would look like the peer's
    // normal end of stream.
    EXPECT_EQ(recv(socket_, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
}

TEST_F(WinsockTest, RefusedNonBlockingConnectIsExceptional) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    sockaddr_in remote = loopback_address(peer::refused_port());
    ASSERT_EQ(connect(s, as_sockaddr(remote), sizeof remote), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    fd_set writable, exceptional;
    FD_ZERO(&writable);
    FD_ZERO(&exceptional);
    FD_SET(s, &writable);
    FD_SET(s, &exceptional);
    timeval wait{5, 0};
    // The result counts sockets over all sets, so 1 means the socket is in just one of the two. A
    // POSIX poll reports a failed connect as writable too, while Winsock puts it only in the
    // exception set.
    ASSERT_EQ(select(0, nullptr, &writable, &exceptional, &wait), 1);
    EXPECT_FALSE(FD_ISSET(s, &writable));
    EXPECT_TRUE(FD_ISSET(s, &exceptional));
    int error = 0;
    int len = sizeof error;
    // Asked after select has already reported the failure: the error must still be there to fetch.
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len), 0);
    EXPECT_EQ(error, WSAECONNREFUSED);
    closesocket(s);
}

TEST_F(BlockingTest, SelectReportsReadableAndTimesOut) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    // A zero timeout makes select look once and return without waiting.
    timeval none{0, 0};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &none), 0);
    EXPECT_EQ(readable.fd_count, 0u);

    peer::send_text(far_, "x");
    // The select that timed out emptied the set, so the socket has to be put in again.
    FD_SET(socket_, &readable);
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(socket_, &writable);
    FD_SET(socket_, &writable); // a second FD_SET of the same socket adds nothing
    EXPECT_EQ(writable.fd_count, 1u);
    timeval wait{5, 0};
    // The one socket is ready in both sets and is counted once for each, hence 2.
    EXPECT_EQ(select(0, &readable, &writable, nullptr, &wait), 2);
    EXPECT_TRUE(FD_ISSET(socket_, &readable));
    EXPECT_TRUE(FD_ISSET(socket_, &writable));
    FD_CLR(socket_, &writable);
    EXPECT_EQ(writable.fd_count, 0u);
}

TEST_F(WinsockTest, SelectRejectsEmptySetsAndStrangers) {
    timeval none{0, 0};
    fd_set empty;
    FD_ZERO(&empty);
    // With no socket in any set there is nothing to wait for, and Winsock reports an error where a
    // POSIX select would just time out.
    EXPECT_EQ(select(0, &empty, nullptr, nullptr, &none), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    fd_set stranger;
    FD_ZERO(&stranger);
    FD_SET(SOCKET(0), &stranger); // standard input is no socket of ours
    EXPECT_EQ(select(0, &stranger, nullptr, nullptr, &none), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

} // namespace
