// The message loop: retrieval order, re-entrant sends, filters, quit, and sends between
// threads that serve each other while they wait.
#include "recorder.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/resource.h>
#include <thread>

using namespace kvt::user::tests;

namespace {

class MessageLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        kvt::testing::use_fake_clock();
        register_recording_class();
        hwnd = CreateWindowExA(0, "Recording", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                               100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ValidateRect(hwnd, nullptr);
        recorder().seen.clear();
    }
    std::vector<UINT> retrieve_all() {
        std::vector<UINT> order;
        MSG msg;
        while (order.size() < 20 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
            order.push_back(msg.message);
            if (msg.message == WM_QUIT) break;
            DispatchMessageA(&msg);
        }
        return order;
    }
    HWND hwnd = nullptr;
};

TEST_F(MessageLoop, PostedBeforeInputThenPaintTimerAndQuitLast) {
    SetTimer(hwnd, 1, 10, nullptr);
    kvt::testing::advance_clock(std::chrono::milliseconds(10));
    InvalidateRect(hwnd, nullptr, FALSE);
    PostQuitMessage(3);
    SetFocus(hwnd);
    kvt::testing::inject_key(kvt::testing::x_key_a, true);
    PostMessageA(hwnd, WM_USER + 1, 0, 0);
    PostMessageA(hwnd, WM_USER + 2, 0, 0);
    // Quit comes once no posted message is left, ahead of input, paint and timers.
    EXPECT_EQ(retrieve_all(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT}));
    EXPECT_EQ(retrieve_all(), (std::vector<UINT>{WM_KEYDOWN, WM_PAINT, WM_TIMER}));
}

TEST_F(MessageLoop, GetMessageReturnsFalseForQuitWithItsCode) {
    PostQuitMessage(7);
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(MessageLoop, InvalidFilterWindowGivesMinusOne) {
    MSG msg;
    HWND bogus = reinterpret_cast<HWND>(uintptr_t(0x7FFFFFF0));
    EXPECT_EQ(GetMessageA(&msg, bogus, 0, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PeekMessageA(&msg, bogus, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, PeekFiltersByWindowAndRangeAndNoRemoveLeavesTheMessage) {
    HWND other = CreateWindowExA(0, "Recording", "o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    PostMessageA(other, WM_USER + 5, 0, 0);
    PostMessageA(hwnd, WM_USER + 9, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 7, 0, 0);
    MSG msg;
    struct Case {
        HWND filter;
        UINT first, last;
        UINT expected; // 0: none
    } cases[] = {
        {hwnd, 0, 0, WM_USER + 9},
        {other, 0, 0, WM_USER + 5},
        {reinterpret_cast<HWND>(-1), 0, 0, WM_USER + 7},
        {nullptr, WM_USER + 6, WM_USER + 8, WM_USER + 7},
        {nullptr, WM_USER + 8, WM_USER + 9, WM_USER + 9},
        {hwnd, WM_USER + 10, WM_USER + 20, 0},
    };
    for (const Case& c : cases) {
        BOOL found = PeekMessageA(&msg, c.filter, c.first, c.last, PM_NOREMOVE | PM_NOYIELD);
        EXPECT_EQ(found, c.expected != 0);
        if (found) {
            EXPECT_EQ(msg.message, c.expected);
        }
    }
    // Nothing was removed: all three are still there, in posting order.
    EXPECT_EQ(retrieve_all(), (std::vector<UINT>{WM_USER + 5, WM_USER + 9, WM_USER + 7}));
}

// Times when the thread gave up the processor of its own accord: every sleep or blocking wait
// counts one, so a loop of peeks that never waits leaves the count where it was.
long voluntary_switches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

TEST_F(MessageLoop, PeekOnAnEmptyQueueNeverWaits) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    constexpr int peeks = 200;
    for (UINT flags : {UINT(PM_REMOVE), UINT(PM_NOREMOVE), UINT(PM_REMOVE | PM_NOYIELD)}) {
        long before = voluntary_switches();
        for (int i = 0; i < peeks; ++i) ASSERT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, flags));
        // A handful of switches may come from elsewhere (a page of the binary read in); a peek
        // that waited would add one for nearly every call.
        EXPECT_LT(voluntary_switches() - before, peeks / 10) << "flags " << flags;
    }
    // What arrives is still seen by the next peek.
    PostMessageA(hwnd, WM_USER + 3, 0, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 3));
}

TEST_F(MessageLoop, SendDuringSendIsReentrant) {
    int depth = 0, deepest = 0;
    recorder().hook = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER) return std::nullopt;
        deepest = std::max(deepest, ++depth);
        LRESULT r = w < 3 ? SendMessageA(h, WM_USER, w + 1, 0) + 1 : 100;
        --depth;
        return r;
    };
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 103);
    EXPECT_EQ(deepest, 4);
}

TEST_F(MessageLoop, SendToAnotherThreadWaitsAndServesSendsBack) {
    HWND main_window = hwnd;
    std::atomic<HWND> worker_window{nullptr};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        HWND w = CreateWindowExA(0, "Recording", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        worker_window = w;
        MSG msg;
        while (!stop) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        }
        DestroyWindow(w);
    });
    while (!worker_window) std::this_thread::yield();
    recorder().hook = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1 && h == worker_window) // on the worker: ask the waiting main thread
            return SendMessageA(main_window, WM_USER + 2, w, 0) * 10;
        if (m == WM_USER + 2) return LRESULT(w + 1);
        return std::nullopt;
    };
    EXPECT_EQ(SendMessageA(worker_window, WM_USER + 1, 4, 0), 50);
    stop = true;
    worker.join();
}

TEST_F(MessageLoop, SendNotifyDoesNotWaitAndPostToDeadWindowFails) {
    EXPECT_TRUE(SendNotifyMessageA(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(recorder().messages(hwnd), std::vector<UINT>{WM_USER});
    DestroyWindow(hwnd);
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 0);
}

TEST_F(MessageLoop, MsgWaitWakesForAnEventAndForPostedInput) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread setter([&] { SetEvent(event); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    ResetEvent(event);
    DWORD self = GetCurrentThreadId();
    std::thread poster([&] { PostThreadMessageA(self, WM_USER, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_POSTMESSAGE),
              WAIT_OBJECT_0 + 1);
    poster.join();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_KEY), DWORD(WAIT_TIMEOUT));
    CloseHandle(event);
    MSG posted; // the thread message stays with this test
    EXPECT_TRUE(PeekMessageA(&posted, nullptr, WM_USER, WM_USER, PM_REMOVE));
}

// A thread's posts to its own queue, from a handler it is dispatching or from a send it serves
// while it waits, need no wake: GetMessage looks again before it sleeps. Another thread's
// post wakes it. Each step waits for the one before, so a missed message shows as such.
TEST_F(MessageLoop, OwnPostsNeedNoWakeAndOtherThreadsPostsWakeTheLoop) {
    constexpr UINT chain = WM_USER + 10, ask = WM_USER + 11, from_send = WM_USER + 12,
                   from_worker = WM_USER + 13, missed = WM_USER + 14;
    std::atomic<bool> chain_done{false}, send_seen{false};
    recorder().hook = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == chain && w < 3) PostMessageA(h, chain, w + 1, 0);
        if (m == chain && w == 3) chain_done = true;
        if (m == ask) PostMessageA(h, from_send, 0, 0);
        return std::nullopt;
    };
    const DWORD self = GetCurrentThreadId();
    std::thread worker([&] {
        auto within_5s = [](const std::atomic<bool>& flag) {
            for (int i = 0; i < 500 && !flag; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return flag.load();
        };
        auto let_the_loop_sleep = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        };
        if (!within_5s(chain_done)) {
            PostThreadMessageA(self, missed, 0, 0);
            return;
        }
        let_the_loop_sleep();
        SendMessageA(hwnd, ask, 0, 0);
        if (!within_5s(send_seen)) {
            PostThreadMessageA(self, missed, 0, 0);
            return;
        }
        let_the_loop_sleep();
        PostThreadMessageA(self, from_worker, 0, 0);
    });
    PostMessageA(hwnd, chain, 0, 0);
    std::vector<UINT> got;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        got.push_back(msg.message);
        if (msg.message == from_send) send_seen = true;
        if (msg.message == from_worker || msg.message == missed) break;
        DispatchMessageA(&msg);
    }
    worker.join();
    recorder().hook = nullptr;
    EXPECT_EQ(got, (std::vector<UINT>{chain, chain, chain, chain, from_send, from_worker}));
}

} // namespace
