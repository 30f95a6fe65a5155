// The talk control protocol and the program's own daemon: the records' byte layout, every
// answer of the daemon's rules, and the daemon window answering a scripted peer on loopback.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "udp_peer.h"

#include "soft_timers.h"
#include "talk_control.h"
#include "talk_daemon.h"
#include "talk_state.h"
#include "testing/testing.h"

#include "kvtut32.h"
#include "win/kernel.h"

using namespace talk;
using namespace std::chrono_literals;

namespace {

// The type is cast, not checked, so a caller can pass MessageType(9) to get an unknown request.
// ctl_addr is the same for each message, loopback port 5000 in network order; addr keeps its
// default unless the caller sets it, as the layout test does.
ControlMessage message(MessageType type, const std::string& from, const std::string& to,
                       uint32_t id, uint32_t pid) {
    ControlMessage m;
    m.type = uint8_t(type);
    m.l_name = from;
    m.r_name = to;
    m.id_num = id;
    m.pid = pid;
    m.ctl_addr = {htons(5000), uint32_t(htonl(INADDR_LOOPBACK))};
    return m;
}

// Offsets checked against the 4.2BSD layout: type 0, l_name 1, r_name 10, id_num 20, pid 24,
// r_tty 28, addr 44, ctl_addr 60; the answer: type 0, answer 1, id_num 4, addr 8.
TEST(TalkRecords, ByteLayout) {
    // The pid has four different bytes, so its first and last on the wire (1 at offset 24, 4 at
    // 27) prove big-endian order. In the same way the port 0x1234 would show swapped bytes.
    ControlMessage m = message(MessageType::Announce, "alice", "bob", 0xFFFFFFFF, 0x01020304);
    m.addr = {htons(0x1234), uint32_t(htonl(0x7F000001))};
    const auto bytes = encode(m);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[1])), "alice");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[10])), "bob");
    EXPECT_EQ(bytes[20], 0xFF);
    EXPECT_EQ(bytes[24], 1);
    EXPECT_EQ(bytes[27], 4);
    EXPECT_EQ(bytes[44], 0);
    EXPECT_EQ(bytes[45], 2); // family 2, network order
    EXPECT_EQ(bytes[46], 0x12);
    EXPECT_EQ(bytes[48], 0x7F);
    EXPECT_EQ(bytes[61], 2);
    // 5000 is 0x1388, so the high byte 0x13 must stand at 60 + 2.
    EXPECT_EQ(bytes[62], 5000 >> 8);
    auto back = decode_message(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->l_name, "alice");
    EXPECT_EQ(back->id_num, 0xFFFFFFFFu);
    EXPECT_EQ(back->addr.port, htons(0x1234));

    ControlResponse r{1, Answer::Success, 7, {htons(99), uint32_t(htonl(0x0A000001))}};
    const auto answer = encode(r);
    EXPECT_EQ(answer[1], 0);
    EXPECT_EQ(answer[7], 7);
    EXPECT_EQ(answer[9], 2);
    EXPECT_EQ(answer[12], 10);
    // Only whole messages with terminated names are read.
    EXPECT_FALSE(decode_message(std::span(bytes.data(), 75)));
    // Nine bytes from offset 1 fill l_name right up to r_name at 10, which leaves no terminator
    // inside the field.
    auto unterminated = bytes;
    std::memset(&unterminated[1], 'x', 9);
    EXPECT_FALSE(decode_message(unterminated));
}

TEST(TalkRules, EveryAnswerOfTheDaemon) {
    DaemonView idle{TalkState::Idle, "bob", "", std::nullopt};
    // One slot serves the whole table, so the steps depend on their order: the first announce
    // fills it with id 1, the re-announcements act on that invitation, and the delete empties it
    // for "delete again".
    InvitationSlot slot;
    struct Step {
        const char* what;
        ControlMessage message;
        TalkState state;
        Answer answer;
        // The id expected in the answer: 1 for a first announce, the caller's own id for an
        // accepted re-announce, and 0 for the other answers. Sending id 2 a second time still
        // succeeds but gives no second notice.
        uint32_t id;
        Notice notice;
    } steps[] = {
        {"leave invite", message(MessageType::LeaveInvite, "alice", "bob", 0, 1), TalkState::Idle,
         Answer::Success, 0, Notice::None},
        {"look up while idle", message(MessageType::LookUp, "alice", "bob", 0, 1), TalkState::Idle,
         Answer::NotHere, 0, Notice::None},
        {"announce for someone else",
         message(MessageType::Announce, "alice", "carol", 0xFFFFFFFF, 1), TalkState::Idle,
         Answer::NotHere, 0, Notice::None},
        {"re-announce while idle", message(MessageType::Announce, "alice", "bob", 2, 1),
         TalkState::Idle, Answer::PermissionDenied, 0, Notice::None},
        {"first announce", message(MessageType::Announce, "alice", "bob", 0xFFFFFFFF, 1),
         TalkState::Idle, Answer::Success, 1, Notice::Invited},
        {"another caller while ringing",
         message(MessageType::Announce, "dave", "bob", 0xFFFFFFFF, 9), TalkState::Ringing,
         Answer::PermissionDenied, 0, Notice::None},
        {"re-announce 2", message(MessageType::Announce, "alice", "bob", 2, 1), TalkState::Ringing,
         Answer::Success, 2, Notice::Reannounced},
        {"re-announce 2 again", message(MessageType::Announce, "alice", "bob", 2, 1),
         TalkState::Ringing, Answer::Success, 2, Notice::None},
        {"announce while talking", message(MessageType::Announce, "alice", "bob", 3, 1),
         TalkState::Talking, Answer::PermissionDenied, 0, Notice::None},
        {"delete by another caller", message(MessageType::Delete, "alice", "bob", 0, 5),
         TalkState::Ringing, Answer::NotHere, 0, Notice::None},
        {"delete", message(MessageType::Delete, "alice", "bob", 0, 1), TalkState::Ringing,
         Answer::Success, 0, Notice::Withdrawn},
        {"delete again", message(MessageType::Delete, "alice", "bob", 0, 1), TalkState::Idle,
         Answer::NotHere, 0, Notice::None},
        {"unknown type", message(MessageType(9), "alice", "bob", 0, 1), TalkState::Idle,
         Answer::UnknownRequest, 0, Notice::None},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The view is rebuilt for each step and its state comes from the table. Only the slot
        // carries anything over from one step to the next.
        DaemonView view = idle;
        view.state = step.state;
        const Answered answered = answer_message(step.message, view, slot);
        // The answer repeats the request's type even when that type is unknown.
        EXPECT_EQ(answered.response.type, step.message.type);
        EXPECT_EQ(answered.response.answer, step.answer);
        EXPECT_EQ(answered.response.id_num, step.id);
        EXPECT_EQ(answered.notice, step.notice);
    }
    // While calling carol, her look-up for us finds where the call waits.
    DaemonView calling{TalkState::Calling, "bob", "carol",
                       WireAddress{htons(4321), uint32_t(htonl(0x0A000002))}};
    auto found = answer_message(message(MessageType::LookUp, "carol", "bob", 0, 3), calling, slot);
    EXPECT_EQ(found.response.answer, Answer::Success);
    EXPECT_EQ(found.response.addr.port, htons(4321));
    EXPECT_EQ(found.response.addr.address, uint32_t(htonl(0x0A000002)));
    // The call waits for carol, so dave's look-up must not learn its address.
    auto other = answer_message(message(MessageType::LookUp, "dave", "bob", 0, 3), calling, slot);
    EXPECT_EQ(other.response.answer, Answer::NotHere);
}

// The window procedure has no way to reach a test's locals, so it records here. Nothing empties
// the list.
std::vector<UINT>& main_messages() {
    static std::vector<UINT> seen;
    return seen;
}

LRESULT CALLBACK main_proc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    // TKM_IGNORE is recorded too, so that one arriving unexpectedly would break the exact
    // comparison at the end of the test.
    if (msg == TKM_INVITED || msg == TKM_IGNORE) main_messages().push_back(msg);
    return DefWindowProcA(window, msg, wparam, lparam);
}

// The daemon drains its port once a second: well-formed messages are answered in order,
// malformed ones are dropped, and the main window hears of the invitation.
TEST(TalkDaemon, AnswersWaitingMessagesInOrder) {
    const uint16_t port = talk_test::free_udp_port();
    // The settings are in place before the daemon window is created, and name the port the peer
    // sends to.
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                  "[Talk]\nDaemonPort=" + std::to_string(port) + "\n");
    ASSERT_TRUE(WinSockStartup());
    WNDCLASSA wc{};
    wc.lpfnWndProc = main_proc;
    wc.lpszClassName = "TalkTestMain";
    RegisterClassA(&wc);
    HWND main_window =
        CreateWindowExA(0, "TalkTestMain", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(create_soft_timer_window(main_window, nullptr));
    ASSERT_TRUE(create_daemon_window(main_window, nullptr));
    // The messages below are addressed to bob; for another name the rules answer NotHere.
    shared_state().local_user = "bob";

    talk_test::UdpPeer peer;
    auto send_bytes = [&](const uint8_t* bytes, size_t size) { peer.send_to(port, bytes, size); };
    const auto announce = encode(message(MessageType::Announce, "alice", "bob", 0xFFFFFFFF, 1));
    const auto look_up = encode(message(MessageType::LookUp, "alice", "bob", 0, 1));
    const auto unknown = encode(message(MessageType(9), "alice", "bob", 0, 1));
    // All five datagrams are sent before the loop below pumps any message, so they are waiting in
    // the port together when the daemon's window gets to run.
    send_bytes(announce.data(), announce.size());
    send_bytes(announce.data(), 40); // short: dropped
    // A whole message is 76 bytes: ctl_addr at 60 plus its 16.
    std::vector<uint8_t> long_one(100, 3);
    send_bytes(long_one.data(), long_one.size()); // too long: dropped
    send_bytes(look_up.data(), look_up.size());
    send_bytes(unknown.data(), unknown.size());

    std::vector<ControlResponse> answers;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The daemon's windows belong to this thread, so the loop must keep dispatching their messages
    // between short waits for an answer. It ends at three answers or after 5 seconds.
    while (answers.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (auto bytes = peer.receive(20ms)) {
            auto response = decode_response(*bytes);
            ASSERT_TRUE(response) << bytes->size();
            answers.push_back(*response);
        }
    }
    // Required, not just expected, since the checks after it index the first three answers.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].type, 3);
    EXPECT_EQ(answers[0].answer, Answer::Success);
    EXPECT_EQ(answers[0].id_num, 1u);
    EXPECT_EQ(answers[1].type, 1);
    EXPECT_EQ(answers[1].answer, Answer::NotHere);
    EXPECT_EQ(answers[2].type, 9);
    EXPECT_EQ(answers[2].answer, Answer::UnknownRequest);
    EXPECT_FALSE(peer.receive(1500ms)) << "the malformed datagrams got no answer";
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Exactly one entry: of the three messages answered, only the announce gives a notice.
    EXPECT_EQ(main_messages(), std::vector<UINT>{TKM_INVITED});
    DestroyWindow(main_window);
}

// Eight slots, taken in order; a stopped slot is the next one taken; a one-shot fires once and
// frees its slot, which the next start takes again.
TEST(TalkSoftTimers, EightSlotsAndOneShots) {
    HWND window =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(create_soft_timer_window(window, nullptr));
    std::vector<int> slots;
    for (int i = 0; i < 8; ++i) slots.push_back(start_soft_timer(window, 1, soft_timer_one_shot));
    EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // With all eight slots taken the start returns 0, which is why slots count from 1.
    EXPECT_EQ(start_soft_timer(window, 1, 0), 0);
    stop_soft_timer(3);
    // Had the second stop freed anything else, the second start below would find a slot instead of
    // returning 0.
    stop_soft_timer(3); // already free: left alone
    EXPECT_EQ(start_soft_timer(window, 1, 0), 3);
    EXPECT_EQ(start_soft_timer(window, 1, 0), 0);
    // One tick fires each one-shot once; slot 3 fires on every tick.
    std::vector<int> fired;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // Seven, because slot 3 was stopped and started again without the one-shot flag. Its ticks are
    // left out of the count, or they could end the wait early.
    while (std::count_if(fired.begin(), fired.end(), [](int s) { return s != 3; }) < 7 &&
           std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // wParam carries the slot number. Each timer message is noted before it is dispatched,
            // and only those for this window count.
            if (msg.message == WM_TIMER && msg.hwnd == window) fired.push_back(int(msg.wParam));
            DispatchMessageA(&msg);
        }
        std::this_thread::sleep_for(10ms);
    }
    std::vector<int> one_shots;
    for (int s : fired)
        if (s != 3) one_shots.push_back(s);
    // The exact list checks two things: the slots fire in order, and no one-shot fires twice.
    EXPECT_EQ(one_shots, (std::vector<int>{1, 2, 4, 5, 6, 7, 8}));
    // Their slots are free again; slot 3 still runs.
    slots.clear();
    // Eight starts for seven free slots: they skip 3, and the last one gets 0.
    for (int i = 0; i < 8; ++i) slots.push_back(start_soft_timer(window, 100, 0));
    EXPECT_EQ(slots, (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 0}));
    DestroyWindow(window);
}

} // namespace
