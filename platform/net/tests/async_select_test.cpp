// WSAAsyncSelect sequences against loopback POSIX peers: which FD_* messages arrive, with
// which errors, and when Winsock's re-enabling rules let them arrive again.
#include <thread>
#include <unistd.h>

#include "posix_peer.h"
#include "winsock_fixture.h"

using namespace net_test;

namespace {

// The peer_* steps act on the last descriptor in peer_fds_, except peer_connect, which adds a new
// one there. The recv_*, accept_one and fill_send steps call Winsock on socket_ itself.
enum class Act {
    expect,       // the next message is (event, error)
    expect_quiet, // no message for a while
    peer_send,    // the peer sends text
    peer_send_urgent,
    peer_close,
    peer_reset,
    peer_connect, // a new peer connects to our listening socket
    peer_drain,   // the peer reads everything we sent
    recv_text,    // recv(count) returns text
    recv_error,   // recv fails with error
    accept_one,   // accept returns a socket (which joins the registration)
    fill_send,    // send until WSAEWOULDBLOCK
};

// One entry of a sequence; act decides which other members run() reads. The helpers below fill it
// by position, so the order act, event, error, text, count must stay as it is.
struct Step {
    Act act;
    long event = 0;
    int error = 0;
    std::string text = {};
    int count = 0;
};

enum class Start { connect_to_peer, connect_refused, listen };

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits or underscores. The events mask goes to WSAAsyncSelect unchanged.
struct Sequence {
    const char* name;
    Start start;
    long events;
    std::vector<Step> steps;
};

Step expect(long event, int error = 0) {
    return {Act::expect, event, error};
}
Step quiet() {
    return {Act::expect_quiet};
}
// Also builds the argument-free steps of our own side, accept_one and fill_send, which need only
// the act.
Step peer(Act act, std::string text = {}) {
    return {act, 0, 0, std::move(text)};
}
// count is the size of the buffer offered to recv and text is all that this one call must return.
// A text shorter than count means the queue ran dry; an empty text means recv must return 0, the
// end of the stream.
Step recv_text(int count, std::string text) {
    return {Act::recv_text, 0, 0, std::move(text), count};
}
Step recv_error(int error) {
    return {Act::recv_error, 0, error};
}

constexpr long all_events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// Each sequence ends with quiet(), because expect() looks only at the next message and would not
// notice a surplus one after it. In DataInPieces five bytes wait: recv(2) leaves three and brings
// FD_READ, the next recv(2) leaves one and brings another, and recv(10) takes the last byte, after
// which nothing may come until "fg" is sent.
const std::vector<Sequence> sequences = {
    {"ConnectAccepted",
     Start::connect_to_peer,
     all_events,
     {expect(FD_CONNECT), expect(FD_WRITE), quiet()}},
    {"ConnectRefused",
     Start::connect_refused,
     all_events,
     {expect(FD_CONNECT, WSAECONNREFUSED), quiet()}},
    {"ConnectWithoutConnectEventStillWrites",
     Start::connect_to_peer,
     FD_WRITE,
     {expect(FD_WRITE), quiet()}},
    {"DataInPieces",
     Start::connect_to_peer,
     FD_CONNECT | FD_READ | FD_CLOSE,
     {expect(FD_CONNECT), peer(Act::peer_send, "abcde"), expect(FD_READ),
      // No second FD_READ until recv, however long the data waits.
      quiet(), recv_text(2, "ab"), expect(FD_READ), recv_text(2, "cd"), expect(FD_READ),
      recv_text(10, "e"), quiet(), peer(Act::peer_send, "fg"), expect(FD_READ), recv_text(10, "fg"),
      quiet()}},
    {"FilledReadThatEmptiesWaitsForNewData",
     Start::connect_to_peer,
     FD_CONNECT | FD_READ | FD_CLOSE,
     {expect(FD_CONNECT), peer(Act::peer_send, "abcd"), expect(FD_READ), recv_text(2, "ab"),
      expect(FD_READ),
      // This recv fills its buffer and empties the socket: nothing more until new data.
      recv_text(2, "cd"), quiet(), peer(Act::peer_send, "ef"), expect(FD_READ), recv_text(2, "ef"),
      quiet(), peer(Act::peer_close), expect(FD_CLOSE, 0), quiet()}},
    {"DataArrivingWhileEarlierDataIsRead",
     Start::connect_to_peer,
     FD_CONNECT | FD_READ | FD_CLOSE,
     {expect(FD_CONNECT), peer(Act::peer_send, "abcd"), expect(FD_READ),
      peer(Act::peer_send, "efgh"),
      // More than was waiting when FD_READ came, and still some left after.
      recv_text(6, "abcdef"), expect(FD_READ), recv_text(2, "gh"), quiet(),
      peer(Act::peer_send, "ij"), expect(FD_READ), recv_text(10, "ij"), quiet()}},
    {"GracefulCloseAfterData",
     Start::connect_to_peer,
     FD_CONNECT | FD_READ | FD_CLOSE,
     {expect(FD_CONNECT), peer(Act::peer_send, "bye"), peer(Act::peer_close), expect(FD_READ),
      // FD_CLOSE waits until the data has been read.
      quiet(), recv_text(10, "bye"), expect(FD_CLOSE, 0), recv_text(10, ""), quiet()}},
    {"CloseOnly",
     Start::connect_to_peer,
     FD_CLOSE,
     {peer(Act::peer_close), expect(FD_CLOSE, 0), quiet()}},
    {"Reset",
     Start::connect_to_peer,
     FD_CONNECT | FD_READ | FD_CLOSE,
     {expect(FD_CONNECT), peer(Act::peer_reset), expect(FD_CLOSE, WSAECONNRESET),
      recv_error(WSAECONNRESET), quiet()}},
    {"Accept",
     Start::listen,
     FD_ACCEPT | FD_WRITE | FD_READ,
     {peer(Act::peer_connect), expect(FD_ACCEPT), peer(Act::peer_connect),
      // The second connection waits for accept to re-enable FD_ACCEPT.
      quiet(), peer(Act::accept_one), expect(FD_ACCEPT), expect(FD_WRITE), quiet()}},
    {"WouldBlockWrite",
     Start::connect_to_peer,
     FD_CONNECT | FD_WRITE,
     // Writable all along, but one FD_WRITE only, until a send would block; the space freed
     // by the peer's reading then brings the next.
     {expect(FD_CONNECT), expect(FD_WRITE), quiet(), peer(Act::fill_send), peer(Act::peer_drain),
      expect(FD_WRITE), quiet()}},
    {"UrgentData",
     Start::connect_to_peer,
     FD_CONNECT | FD_OOB,
     {expect(FD_CONNECT), peer(Act::peer_send_urgent, "!"), expect(FD_OOB), quiet()}},
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

// Plays one Sequence: start() registers the socket and opens the connection or the listener, then
// run() is called once per step. The steps share peer_fds_ and seen_, so their order matters and a
// step cannot be run alone.
class AsyncSelectSequence : public WinsockTest, public ::testing::WithParamInterface<Sequence> {
  protected:
    void SetUp() override {
        WinsockTest::SetUp();
        window_ = make_recorder_window();
        ASSERT_NE(window_, nullptr);
        socket_ = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_NE(socket_, INVALID_SOCKET);
    }
    void TearDown() override {
        // run() takes a descriptor off the list when it hands it to peer::close_gracefully or
        // peer::reset, so this loop meets only those still left.
        for (int fd : peer_fds_) ::close(fd);
        if (peer_listener_ >= 0) ::close(peer_listener_);
        DestroyWindow(window_);
        WinsockTest::TearDown();
    }

    // Registers before connecting or listening, so that no event can come before the registration,
    // and so that the connect is made on a socket that is already non-blocking.
    void start(const Sequence& sequence) {
        ASSERT_EQ(WSAAsyncSelect(socket_, window_, WM_SOCKET, sequence.events), 0);
        if (sequence.start == Start::listen) {
            // Port 0 lets the system pick a free port; getsockname then reads back which one, and
            // peer_connect steps use it.
            sockaddr_in local = loopback_address(0);
            ASSERT_EQ(bind(socket_, as_sockaddr(local), sizeof local), 0);
            ASSERT_EQ(listen(socket_, 5), 0);
            int len = sizeof local;
            ASSERT_EQ(getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &len), 0);
            listen_port_ = ntohs(local.sin_port);
            return;
        }
        uint16_t port = 0;
        if (sequence.start == Start::connect_to_peer) {
            peer_listener_ = peer::listen_loopback(port);
        } else {
            port = peer::refused_port();
        }
        sockaddr_in remote = loopback_address(port);
        // A registered socket is non-blocking: connect reports would-block, not 10036.
        ASSERT_EQ(connect(socket_, as_sockaddr(remote), sizeof remote), SOCKET_ERROR);
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        // Only connect_to_peer made a listener; for connect_refused it is still -1 and there is no
        // far end to accept. After this block peer_fds_.back() is the other end of socket_.
        if (peer_listener_ >= 0) {
            int fd = peer::accept_within(peer_listener_, 5000);
            ASSERT_GE(fd, 0);
            peer_fds_.push_back(fd);
        }
    }

    // Carries out one step. A failed ASSERT returns only from this method, so the caller has to
    // check for fatal failures itself.
    void run(const Step& step) {
        switch (step.act) {
        case Act::expect: {
            // seen_ counts the notices already checked, so the condition also holds for a message
            // recorded during an earlier step. With seen_ at 1 and two notices recorded, the step
            // goes on to check notices()[1].
            ASSERT_TRUE(pump_until([&] { return notices().size() > seen_; }))
                << "no message; expected event " << step.event;
            const Notice& n = notices()[seen_++];
            EXPECT_EQ(n.message, WM_SOCKET);
            EXPECT_EQ(n.event, step.event);
            EXPECT_EQ(n.error, step.error);
            // An accepted socket takes over the listener's registration, so after accept_one a
            // message can carry its handle instead of socket_. The FD_WRITE in the Accept sequence
            // is such a message.
            if (step.event != FD_ACCEPT && !accepted_) {
                EXPECT_EQ(n.wparam, WPARAM(socket_));
            }
            break;
        }
        case Act::expect_quiet:
            // The wait has to pump messages rather than sleep, since a posted message reaches the
            // recorder window only when this thread dispatches it.
            pump_for(150);
            // The streamed text is evaluated only if the check fails; an unexpected notice has
            // then been recorded, so back() has an element to return.
            EXPECT_EQ(notices().size(), seen_) << "unexpected event " << notices().back().event;
            // Steps over surplus notices. The failed EXPECT does not end the test, and the next
            // expect step would otherwise compare itself with an old message.
            seen_ = notices().size();
            break;
        case Act::peer_send:
            peer::send_text(peer_fds_.back(), step.text);
            break;
        case Act::peer_send_urgent:
            peer::send_text(peer_fds_.back(), step.text, true);
            break;
        case Act::peer_close:
            peer::close_gracefully(peer_fds_.back());
            // With this one gone, back() is the peer that connected before it, if there is one.
            peer_fds_.pop_back();
            break;
        case Act::peer_reset:
            peer::reset(peer_fds_.back());
            peer_fds_.pop_back();
            break;
        case Act::peer_connect: {
            int fd = peer::connect_loopback(listen_port_);
            ASSERT_GE(fd, 0);
            peer_fds_.push_back(fd);
            break;
        }
        case Act::peer_drain:
            // Reading on the far side frees space for socket_ to send again, which is what brings
            // the second FD_WRITE in WouldBlockWrite.
            peer::drain(peer_fds_.back(), 100);
            break;
        case Act::recv_text: {
            // The buffer is exactly count bytes, so a recv can fill it and leave data behind, the
            // case on which the re-posting of FD_READ depends. At the end of the stream n is 0 and
            // the substring is empty, as GracefulCloseAfterData expects.
            std::string buffer(size_t(step.count), '\0');
            int n = recv(socket_, buffer.data(), step.count, 0);
            ASSERT_GE(n, 0) << "error " << WSAGetLastError();
            EXPECT_EQ(buffer.substr(0, size_t(n)), step.text);
            break;
        }
        case Act::recv_error: {
            char buffer[16];
            EXPECT_EQ(recv(socket_, buffer, sizeof buffer, 0), SOCKET_ERROR);
            EXPECT_EQ(WSAGetLastError(), step.error);
            break;
        }
        case Act::accept_one: {
            // The call matters for its effect on the listener: it re-enables FD_ACCEPT, so the
            // connection still waiting can be announced. The new handle is not kept, only the fact
            // that there is one.
            SOCKET accepted = accept(socket_, nullptr, nullptr);
            ASSERT_NE(accepted, INVALID_SOCKET) << WSAGetLastError();
            accepted_ = true;
            break;
        }
        case Act::fill_send: {
            // The socket is non-blocking, so send takes what fits until the buffers are full and
            // then fails. The loop's limit bounds the total at 10000 * 65536 = 655,360,000 bytes,
            // which still fits in the int that counts them.
            std::string block(65536, 'x');
            int sent = 0;
            for (int i = 0; i < 10000; ++i) {
                int n = send(socket_, block.data(), int(block.size()), 0);
                if (n == SOCKET_ERROR) break;
                sent += n;
            }
            ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
            EXPECT_GT(sent, 0);
            break;
        }
        }
    }

    HWND window_ = nullptr;
    SOCKET socket_ = INVALID_SOCKET;
    int peer_listener_ = -1;
    // Far ends in the order they connected; the peer steps use the last.
    std::vector<int> peer_fds_;
    uint16_t listen_port_ = 0;
    // How many entries of notices() the steps have checked so far; it is also the index of the
    // next one to check.
    size_t seen_ = 0;
    bool accepted_ = false;
};

// ASSERT_NO_FATAL_FAILURE ends the test when a helper's ASSERT fails; later steps would otherwise
// run from a state they do not expect. The trace names the failing step, counted from 0.
TEST_P(AsyncSelectSequence, PostsWinsockEvents) {
    const Sequence& sequence = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(sequence));
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(run(sequence.steps[i]));
    }
}

// The lambda replaces the numeric suffix with the sequence's name, as in
// WinsockEvents/AsyncSelectSequence.PostsWinsockEvents/Reset.
INSTANTIATE_TEST_SUITE_P(WinsockEvents, AsyncSelectSequence, ::testing::ValuesIn(sequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinsockTest, AsyncSelectArgumentsAndBlockingMode) {
    HWND window = make_recorder_window();
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // 0x4000 is not among the six event bits in all_events, so the mask is refused although the
    // socket and the window are good.
    EXPECT_EQ(WSAAsyncSelect(s, window, WM_SOCKET, 0x4000), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(WSAAsyncSelect(SOCKET(9999), window, WM_SOCKET, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    ASSERT_EQ(WSAAsyncSelect(s, window, WM_SOCKET, FD_READ), 0);
    // A registered socket cannot be made blocking until the registration is cancelled.
    u_long blocking = 0;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &blocking), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    // An event mask of 0 cancels the registration. The socket does not become blocking by that
    // alone; the ioctlsocket call that follows asks for it, and is now accepted.
    ASSERT_EQ(WSAAsyncSelect(s, window, 0, 0), 0);
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &blocking), 0);
    closesocket(s);
    DestroyWindow(window);
}

// The socket is registered from another thread: the events still come through the window's
// own thread, which is the one that waits for its messages.
TEST_F(WinsockTest, EventsReachTheWindowsThread) {
    HWND window = make_recorder_window();
    uint16_t port = 0;
    int listener = peer::listen_loopback(port);
    SOCKET s = INVALID_SOCKET;
    // The thread is joined at once, so s can be read afterwards without a lock, and the
    // registering thread has already ended when the events are awaited. An ASSERT that fails
    // inside the lambda leaves only the lambda.
    std::thread([&] {
        s = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(WSAAsyncSelect(s, window, WM_SOCKET, FD_CONNECT | FD_READ), 0);
        sockaddr_in remote = loopback_address(port);
        // The result is not checked here, because on a registered socket connect returns before
        // the outcome is known; the FD_CONNECT notice below reports it.
        connect(s, as_sockaddr(remote), sizeof remote);
    }).join();
    int far = peer::accept_within(listener, 5000);
    ASSERT_GE(far, 0);
    ASSERT_TRUE(pump_until([] { return !notices().empty(); }));
    EXPECT_EQ(notices()[0].event, FD_CONNECT);
    EXPECT_EQ(notices()[0].wparam, WPARAM(s));
    // Sent only after FD_CONNECT has been recorded, so the second notice can only be about this
    // data.
    peer::send_text(far, "hi");
    ASSERT_TRUE(pump_until([] { return notices().size() >= 2; }));
    EXPECT_EQ(notices()[1].event, FD_READ);
    closesocket(s);
    ::close(far);
    ::close(listener);
    DestroyWindow(window);
}

// Urgent data: FD_OOB, SIOCATMARK before and after, and the byte read apart from the stream.
TEST_F(WinsockTest, UrgentDataIsReadApartAndMarked) {
    uint16_t port = 0;
    int listener = peer::listen_loopback(port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in remote = loopback_address(port);
    // This socket has no registration and is still blocking, so connect waits for the outcome and
    // returns 0.
    ASSERT_EQ(connect(s, as_sockaddr(remote), sizeof remote), 0);
    int far = peer::accept_within(listener, 5000);
    ASSERT_GE(far, 0);
    peer::send_text(far, "ab");
    peer::send_text(far, "!", true);

    fd_set exceptional;
    FD_ZERO(&exceptional);
    FD_SET(s, &exceptional);
    timeval wait{5, 0};
    // Waits up to five seconds for the urgent byte to arrive, since the SIOCATMARK check below
    // means something only once it has. Winsock ignores the first argument of select.
    ASSERT_EQ(select(0, nullptr, nullptr, &exceptional, &wait), 1);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    u_long at_mark = 1;
    ASSERT_EQ(ioctlsocket(s, SIOCATMARK, &at_mark), 0);
    EXPECT_EQ(at_mark, 0u) << "urgent data is waiting";
    char byte = 0;
    ASSERT_EQ(recv(s, &byte, 1, MSG_OOB), 1);
    EXPECT_EQ(byte, '!');
    ASSERT_EQ(ioctlsocket(s, SIOCATMARK, &at_mark), 0);
    EXPECT_EQ(at_mark, 1u);
    char normal[8] = {};
    // The urgent byte was taken separately, so just the two ordinary bytes are left. The zeroed
    // buffer ends the string for the comparison.
    ASSERT_EQ(recv(s, normal, sizeof normal, 0), 2);
    EXPECT_STREQ(normal, "ab");

    closesocket(s);
    ::close(far);

    // In line, the urgent byte stays in the stream and MSG_OOB is refused.
    s = socket(AF_INET, SOCK_STREAM, 0);
    BOOL on = TRUE;
    // Set before connecting, so that the option is already in force when the urgent byte arrives.
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<char*>(&on), sizeof on), 0);
    ASSERT_EQ(connect(s, as_sockaddr(remote), sizeof remote), 0);
    far = peer::accept_within(listener, 5000);
    ASSERT_GE(far, 0);
    peer::send_text(far, "a");
    peer::send_text(far, "#", true);
    char in_line[4] = {};
    // The two sends may arrive separately, so this waits until both bytes are queued. FIONREAD
    // reaches 2 because the urgent byte now counts as part of the stream.
    ASSERT_TRUE(pump_until([&] {
        u_long waiting = 0;
        return ioctlsocket(s, FIONREAD, &waiting) == 0 && waiting == 2;
    }));
    EXPECT_EQ(recv(s, in_line, 1, MSG_OOB), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    // Read one byte at a time, because a POSIX recv stops at the urgent mark and a single larger
    // read could return only "a". That both bytes come also shows that the refused MSG_OOB read
    // took nothing.
    ASSERT_EQ(recv(s, in_line, 1, 0), 1);
    ASSERT_EQ(recv(s, in_line + 1, 1, 0), 1);
    EXPECT_STREQ(in_line, "a#");
    closesocket(s);
    ::close(far);
    ::close(listener);
}

} // namespace
