// Windows of another process: finding them, sends that nest back into the waiting sender,
// posts and broadcasts, forwarded moves and text, timeouts, a peer that dies mid-send, and
// messages whose addresses are carried or refused.
#include "desktop/desktop_channel.h"
#include "remote_wire.h"
#include "testing/testing.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

constexpr UINT msg_call_back = WM_USER + 1; // child: send msg_add_one to the window in lParam
constexpr UINT msg_add_one = WM_USER + 2;   // parent: answers wParam * 10 + 1
constexpr UINT msg_die = WM_USER + 3;       // child: the process ends without answering
constexpr UINT msg_ping = WM_USER + 4;      // child: answers 77
constexpr UINT msg_double = WM_USER + 5;    // child: answers wParam * 2
constexpr char child_class[] = "RemoteChildClass";
constexpr char child_title[] = "child window";
constexpr char broadcast_name[] = "kvt remote test broadcast";

HANDLE named_event(const char* name) {
    return CreateEventA(nullptr, TRUE, FALSE, name);
}

LRESULT CALLBACK child_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    static UINT broadcast = RegisterWindowMessageA(broadcast_name);
    if (msg == broadcast) {
        if (wparam == 7) SetEvent(named_event("broadcast seen"));
        return 0;
    }
    switch (msg) {
    case msg_call_back:
        // The parent is waiting in its own send to us: this nested send must reach it.
        return SendMessageA(reinterpret_cast<HWND>(lparam), msg_add_one, wparam, 0) + 1000;
    case msg_die:
        ::_exit(3);
    case msg_ping:
        return 77;
    case msg_double:
        return LRESULT(wparam) * 2;
    case LB_GETTEXT:
        // As a list box would: the text goes where lParam points.
        std::strcpy(reinterpret_cast<char*>(lparam), "item");
        return 4;
    case WM_WININICHANGE:
        if (lparam && std::strcmp(reinterpret_cast<const char*>(lparam), "intl") == 0)
            SetEvent(named_event("section seen"));
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

HWND create_child_window() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = child_proc;
    wc.lpszClassName = child_class;
    RegisterClassA(&wc);
    return CreateWindowExA(0, child_class, child_title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                           nullptr, nullptr, nullptr, nullptr);
}

int pump_until_quit() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}

// A window that answers and pumps until it is closed.
KVT_CHILD_MAIN(serving_window) {
    if (!create_child_window()) return 10;
    SetEvent(named_event("child ready"));
    return pump_until_quit();
}

// A window whose thread does not look at its queue until told to.
KVT_CHILD_MAIN(busy_window) {
    if (!create_child_window()) return 10;
    HANDLE release = named_event("release child");
    SetEvent(named_event("child ready"));
    if (WaitForSingleObject(release, 30000) != WAIT_OBJECT_0) return 11;
    return pump_until_quit();
}

LRESULT CALLBACK parent_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == msg_add_one) return LRESULT(wparam) * 10 + 1;
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class RemoteWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.lpszClassName = "RemoteParentClass";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "RemoteParentClass", "parent window", WS_OVERLAPPEDWINDOW, 0, 0,
                                 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        ready = named_event("child ready");
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            kvt::testing::wait_child(pid);
        }
    }
    HWND start(const char* entry) {
        pid = kvt::testing::spawn_child(entry);
        if (WaitForSingleObject(ready, 20000) != WAIT_OBJECT_0) return nullptr;
        return FindWindowA(child_class, nullptr);
    }
    int finish() {
        int code = kvt::testing::wait_child(pid);
        pid = -1;
        return code;
    }
    HWND parent = nullptr;
    HANDLE ready = nullptr;
    pid_t pid = -1;
};

TEST_F(RemoteWindows, SendWaitsWhileServingASendBackToTheWaitingThread) {
    HWND child = start("serving_window");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(IsWindow(child));
    // Child answers with our answer (4 * 10 + 1) plus 1000, given while we waited.
    EXPECT_EQ(SendMessageA(child, msg_call_back, 4, reinterpret_cast<LPARAM>(parent)), 1041);
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(child, msg_ping, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    EXPECT_EQ(answer, 77u);
    EXPECT_TRUE(PostMessageA(child, WM_CLOSE, 0, 0));
    EXPECT_EQ(finish(), 0);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(RemoteWindows, FindTextAndPlacementThroughTheHandle) {
    HWND child = start("serving_window");
    ASSERT_NE(child, nullptr);
    struct Lookup {
        const char* class_name;
        const char* title;
        bool found;
    };
    // Class and title compare without regard to case; either may be left out.
    for (const Lookup& l :
         {Lookup{child_class, child_title, true}, Lookup{"remotechildclass", "CHILD WINDOW", true},
          Lookup{nullptr, child_title, true}, Lookup{child_class, "child", false},
          Lookup{"NoSuchClass", nullptr, false}})
        EXPECT_EQ(FindWindowA(l.class_name, l.title) == child, l.found)
            << (l.class_name ? l.class_name : "(any)") << " / " << (l.title ? l.title : "(any)");

    char text[64] = "x";
    EXPECT_EQ(GetClassNameA(child, text, sizeof text), int(sizeof child_class - 1));
    EXPECT_STREQ(text, child_class);
    EXPECT_EQ(GetClassNameA(child, text, 7), 6); // cut to the buffer, terminated
    EXPECT_STREQ(text, "Remote");
    EXPECT_EQ(GetWindowTextA(child, text, sizeof text), int(sizeof child_title - 1));
    EXPECT_STREQ(text, child_title);
    EXPECT_EQ(GetWindowTextLengthA(child), int(sizeof child_title - 1));
    EXPECT_EQ(GetWindowTextA(child, text, 6), 5); // cut to the buffer, terminated
    EXPECT_STREQ(text, "child");
    ASSERT_TRUE(SetWindowTextA(child, "renamed"));
    EXPECT_EQ(FindWindowA(nullptr, "Renamed"), child);
    EXPECT_EQ(FindWindowA(nullptr, child_title), nullptr);

    EXPECT_TRUE(MoveWindow(child, 10, 20, 300, 200, TRUE));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_GT(r.right, 0);
    EXPECT_LE(r.right, 300);
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_FALSE(ShowWindow(child, SW_SHOWNA)); // it was hidden
    EXPECT_TRUE(IsWindowVisible(child));

    DWORD owner_pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(child, &owner_pid), 0u);
    EXPECT_EQ(owner_pid, DWORD(pid));
    // Text cannot ride a post; nor can another process's window be destroyed.
    EXPECT_FALSE(PostMessageA(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MESSAGE_SYNC_ONLY));
    EXPECT_FALSE(DestroyWindow(child));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    struct Search {
        HWND wanted;
        bool listed = false;
    } search{child};
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            if (h == s->wanted) s->listed = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    EXPECT_TRUE(search.listed);
    PostMessageA(child, WM_CLOSE, 0, 0);
    EXPECT_EQ(finish(), 0);
}

TEST_F(RemoteWindows, BroadcastReachesEveryProcessWithTheSameRegisteredNumber) {
    HWND child = start("serving_window");
    ASSERT_NE(child, nullptr);
    UINT broadcast = RegisterWindowMessageA(broadcast_name);
    EXPECT_GE(broadcast, 0xC000u);
    HANDLE seen = named_event("broadcast seen");
    EXPECT_TRUE(PostMessageA(HWND_BROADCAST, broadcast, 7, 0));
    EXPECT_EQ(WaitForSingleObject(seen, 20000), WAIT_OBJECT_0);
    // Our own top-level window got it too.
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, parent, broadcast, broadcast, PM_REMOVE));
    PostMessageA(child, WM_CLOSE, 0, 0);
    EXPECT_EQ(finish(), 0);
}

// The child's procedure writes where an LB_GETTEXT points: had one arrived, with an address
// of ours or a made-up one, the child would have died instead of answering the ping.
TEST_F(RemoteWindows, AnAddressThatCannotBeCarriedNeverReachesTheWindow) {
    HWND child = start("serving_window");
    ASSERT_NE(child, nullptr);
    char buffer[64] = {};
    constexpr LPARAM made_up = 0x1234;
    for (LPARAM address : {reinterpret_cast<LPARAM>(buffer), made_up}) {
        SetLastError(0);
        EXPECT_EQ(SendMessageA(child, LB_GETTEXT, 0, address), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        DWORD_PTR answer = 1;
        EXPECT_FALSE(
            SendMessageTimeoutA(child, LB_GETTEXT, 0, address, SMTO_NORMAL, 5000, &answer));
        EXPECT_FALSE(PostMessageA(child, LB_GETTEXT, 0, address));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MESSAGE_SYNC_ONLY));
        EXPECT_FALSE(SendNotifyMessageA(child, LB_GETTEXT, 0, address));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MESSAGE_SYNC_ONLY));
    }
    EXPECT_STREQ(buffer, "");

    // A packet that names such a message anyway is refused by the receiver.
    for (auto mode : {kvt::user::wire::Mode::Post, kvt::user::wire::Mode::Notify}) {
        kvt::user::wire::Request forged{};
        forged.hwnd = uint32_t(reinterpret_cast<uintptr_t>(child));
        forged.message = LB_GETTEXT;
        forged.lparam = made_up;
        forged.mode = uint16_t(mode);
        EXPECT_EQ(kvt::send_packet(pid, kvt::PacketKind::WindowRequest,
                                   std::as_bytes(std::span(&forged, 1))),
                  kvt::SendResult::Sent);
    }
    EXPECT_EQ(SendMessageA(child, msg_ping, 0, 0), 77);
    PostMessageA(child, WM_CLOSE, 0, 0);
    EXPECT_EQ(finish(), 0);
}

TEST_F(RemoteWindows, AStringCrossesWithASendOrANotify) {
    HWND child = start("serving_window");
    ASSERT_NE(child, nullptr);
    HANDLE seen = named_event("section seen");
    EXPECT_TRUE(SendNotifyMessageA(child, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl")));
    EXPECT_EQ(WaitForSingleObject(seen, 10000), WAIT_OBJECT_0);
    ResetEvent(seen);
    SendMessageA(child, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl"));
    EXPECT_EQ(WaitForSingleObject(seen, 0), WAIT_OBJECT_0);
    // A post has nobody to keep the string: only the null form goes.
    EXPECT_FALSE(PostMessageA(child, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl")));
    EXPECT_TRUE(PostMessageA(child, WM_WININICHANGE, 0, 0));
    PostMessageA(child, WM_CLOSE, 0, 0);
    EXPECT_EQ(finish(), 0);
}

// Each thread's answers come back to that thread: threads sending at once each get their own.
TEST_F(RemoteWindows, ThreadsSendingAtOnceEachGetTheirOwnAnswers) {
    HWND child = start("serving_window");
    ASSERT_NE(child, nullptr);
    constexpr int thread_count = 4, sends = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < sends; ++i) {
                WPARAM value = WPARAM(t * 1000 + i);
                if (SendMessageA(child, msg_double, value, 0) != LRESULT(value * 2)) ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    PostMessageA(child, WM_CLOSE, 0, 0);
    EXPECT_EQ(finish(), 0);
}

TEST_F(RemoteWindows, PeerThatDiesDuringTheSendEndsTheWait) {
    HWND child = start("serving_window");
    ASSERT_NE(child, nullptr);
    SetLastError(0);
    EXPECT_EQ(SendMessageA(child, msg_die, 0, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(finish(), 3);
    // Its windows went with it, though it never destroyed them.
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(FindWindowA(child_class, nullptr), nullptr);
    EXPECT_FALSE(PostMessageA(child, msg_ping, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

// A window of another process first looked up while this process has no descriptor to spare
// (a server whose clients took them all): once descriptors are free again the window is still
// found and answers, rather than having been taken for a dead process's and forgotten.
TEST_F(RemoteWindows, AWindowLookedUpWithNoDescriptorToSpareIsNotForgotten) {
    pid = kvt::testing::spawn_child("serving_window");
    ASSERT_EQ(WaitForSingleObject(ready, 20000), DWORD(WAIT_OBJECT_0));
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    rlimit low = own;
    low.rlim_cur = std::min<rlim_t>(own.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) taken.push_back(fd);
    const int exhausted = errno;
    HWND while_exhausted = FindWindowA(child_class, nullptr);
    for (int fd : taken) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
    ASSERT_EQ(exhausted, EMFILE);
    HWND child = FindWindowA(child_class, nullptr);
    ASSERT_NE(child, nullptr) << "the window was forgotten";
    EXPECT_EQ(while_exhausted, child);
    EXPECT_EQ(SendMessageA(child, msg_ping, 0, 0), 77);
    PostMessageA(child, WM_CLOSE, 0, 0);
    EXPECT_EQ(finish(), 0);
}

TEST_F(RemoteWindows, SendToAThreadThatDoesNotPumpTimesOutThenIsServedLater) {
    HWND child = start("busy_window");
    ASSERT_NE(child, nullptr);
    DWORD_PTR answer = 5;
    EXPECT_FALSE(SendMessageTimeoutA(child, msg_ping, 0, 0, SMTO_NORMAL, 100, &answer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    EXPECT_EQ(answer, 0u);
    // SendNotifyMessage does not wait for it at all.
    EXPECT_TRUE(SendNotifyMessageA(child, msg_ping, 0, 0));
    SetEvent(named_event("release child"));
    EXPECT_EQ(SendMessageA(child, msg_ping, 0, 0), 77); // the late reply above was dropped
    PostMessageA(child, WM_CLOSE, 0, 0);
    EXPECT_EQ(finish(), 0);
}

// As on Windows, the caption of another process's top-level window is read without its owner:
// a search through the desktop's windows is never held up by one that is busy.
TEST_F(RemoteWindows, CaptionOfAWindowWhoseThreadDoesNotPumpIsReadAtOnce) {
    HWND child = start("busy_window");
    ASSERT_NE(child, nullptr);
    char text[64] = "x";
    EXPECT_EQ(GetWindowTextA(child, text, sizeof text), int(sizeof child_title - 1));
    EXPECT_STREQ(text, child_title);
    EXPECT_EQ(GetWindowTextLengthA(child), int(sizeof child_title - 1));
    SetEvent(named_event("release child"));
    PostMessageA(child, WM_CLOSE, 0, 0);
    EXPECT_EQ(finish(), 0);
}

} // namespace
