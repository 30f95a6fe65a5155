// A parent window that records what its controls tell it, for the control tests.
#pragma once

#include "recorder.h"

#include <gtest/gtest.h>
#include <vector>

namespace kvt::user::tests {

// A fresh visible parent window is made for each test; the test puts its controls in it by make()
// and reads back from the recorder what the parent was sent. Setup does not call forget(), so a
// test calls it just before the step whose notices it checks.
class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        register_recording_class();
        parent = CreateWindowExA(0, "Recording", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        // The hook goes before the window, since destroying the parent sends messages and a test's
        // hook may hold references to locals that no longer exist.
        recorder().hook = nullptr;
        DestroyWindow(parent);
    }
    HWND make(const char* cls, const char* text, DWORD style, int id = 100, int w = 200,
              int h = 24) {
        HWND hwnd =
            CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent,
                            reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr) << cls;
        return hwnd;
    }
    // The notification codes that reached the parent through WM_COMMAND, in order.
    std::vector<int> notices(HWND from = nullptr) const {
        std::vector<int> out;
        for (const Seen& s : recorder().seen)
            if (s.hwnd == parent && s.message == WM_COMMAND &&
                (!from || reinterpret_cast<HWND>(s.lparam) == from))
                out.push_back(HIWORD(s.wparam));
        return out;
    }
    size_t count_of(UINT message) const {
        size_t n = 0;
        for (const Seen& s : recorder().seen)
            if (s.hwnd == parent && s.message == message) ++n;
        return n;
    }
    void forget() { recorder().seen.clear(); }

    HWND parent = nullptr;
};

} // namespace kvt::user::tests
