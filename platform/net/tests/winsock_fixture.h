// Test support: Winsock started for each test, a hidden window that records the socket and
// look-up messages it is sent, and a bounded message pump.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "win/kernel.h"
#include "win/user.h"
// Last: its Winsock names (bind, send, select...) are macros.
#include "win/winsock.h"

namespace net_test {

inline constexpr UINT WM_SOCKET = WM_USER + 1;
inline constexpr UINT WM_LOOKUP = WM_USER + 2;

struct Notice {
    UINT message;
    WPARAM wparam;
    int event; // the low word: FD_* or the buffer length of a look-up
    int error; // the high word
};

inline std::vector<Notice>& notices() {
    static std::vector<Notice> list;
    return list;
}

// Runs when a message is recorded (for tests that act inside the handler).
inline std::function<void(const Notice&)>& on_notice() {
    static std::function<void(const Notice&)> handler;
    return handler;
}

inline LRESULT CALLBACK recorder_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_SOCKET || msg == WM_LOOKUP) {
        Notice notice{msg, wparam, int(LOWORD(lparam)), int(HIWORD(lparam))};
        notices().push_back(notice);
        if (on_notice()) on_notice()(notice);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

inline HWND make_recorder_window() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = recorder_proc;
    wc.lpszClassName = "NetTestRecorder";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "NetTestRecorder", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                           nullptr);
}

// Dispatches messages until done() or the time limit.
inline bool pump_until(const std::function<bool()>& done, int limit_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        // Sleeps until the next message instead of spinning; what done() watches may change
        // without one (another thread), so the wait is a short one.
        if (!done())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::min<long>(left.count(), 10)),
                                      QS_ALLINPUT);
    }
    return true;
}

inline void pump_for(int ms) {
    pump_until([] { return false; }, ms);
}

inline sockaddr_in loopback_address(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

inline const sockaddr* as_sockaddr(const sockaddr_in& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

class WinsockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        notices().clear();
        on_notice() = nullptr;
    }
    void TearDown() override {
        on_notice() = nullptr;
        WSACleanup();
    }
};

} // namespace net_test
