// The parts the utilities' main windows share: which input the read-only pane lets through,
// the form-over-pane layout, the place a window leaves to the settings, and the request loops'
// one message step.
#include "form_over_pane.h"
#include "main_window.h"
#include "message_step.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

namespace {

// Tests the shared window parts, the pane filter as a plain table of inputs and the rest on real
// windows. The Windows fixture makes a new top-level window for each test and destroys it
// afterwards. Its window procedure counts one private message in `dispatched`, which is how the
// message-step tests see whether a message got through.
struct PaneInput {
    const char* what;
    UINT msg;
    WPARAM wparam;
    bool swallowed;
};

// Navigation (arrows, page keys, Home and End, Shift and Control for selecting) scrolls the
// pane; anything that would change its text goes no further.
TEST(PaneFilter, OnlyNavigationReachesThePane) {
    // The filter is called directly, without a window. It must go by the message as well as the
    // key: pressing the left arrow passes, releasing it does not. `what` names the failing row.
    const PaneInput cases[] = {
        {"left arrow", WM_KEYDOWN, VK_LEFT, false},
        {"page up", WM_KEYDOWN, VK_PRIOR, false},
        {"down arrow", WM_KEYDOWN, VK_DOWN, false},
        {"shift", WM_KEYDOWN, VK_SHIFT, false},
        {"control", WM_KEYDOWN, VK_CONTROL, false},
        {"a letter", WM_KEYDOWN, 'A', true},
        {"delete", WM_KEYDOWN, VK_DELETE, true},
        {"return", WM_KEYDOWN, VK_RETURN, true},
        {"a key released", WM_KEYUP, VK_LEFT, true},
        {"a character", WM_CHAR, 'a', true},
        {"a double-click", WM_LBUTTONDBLCLK, 0, true},
        {"a click", WM_LBUTTONDOWN, 0, false},
        {"a paint", WM_PAINT, 0, false},
    };
    for (const PaneInput& c : cases)
        EXPECT_EQ(netutil::pane_swallows(c.msg, c.wparam), c.swallowed) << c.what;
}

// Shared by the whole file, so SetUp sets it back to zero before each test that uses the fixture.
int dispatched = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Only this private message counts; those the system sends by itself, such as on creation,
    // would spoil the numbers.
    if (msg == WM_USER + 1) ++dispatched;
    return DefWindowProcA(window, msg, wparam, lparam);
}

HWND make_window(const char* window_class, DWORD style, int x, int y, int width, int height,
                 HWND parent, int id = 0) {
    // For a child window the menu argument carries the control number, by which a parent finds it;
    // for a top-level window the default 0 means no menu.
    return CreateWindowExA(0, window_class, "", style, x, y, width, height, parent,
                           HMENU(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
}

class Windows : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "FormOverPaneTest";
        // The result is not checked: when several tests run in one process, the class is already
        // registered from the second on and stays usable.
        RegisterClassA(&wc);
        window_ = make_window("FormOverPaneTest", WS_OVERLAPPEDWINDOW, 10, 10, 500, 400, nullptr);
        ASSERT_NE(window_, nullptr);
        dispatched = 0;
    }
    // Destroying the window takes the children that a test made with it.
    void TearDown() override { DestroyWindow(window_); }

    // Where a child stands in its parent's client area.
    static RECT placed(HWND child) {
        RECT r{};
        GetWindowRect(child, &r);
        // A RECT has the layout of two points, so mapping two converts both corners from screen to
        // client coordinates in one call.
        MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND window_ = nullptr;
};

TEST_F(Windows, FormKeepsItsHeightAcrossTheTopAndThePaneTakesTheRest) {
    constexpr int separator_id = 506;
    // The starting place and width are wrong on purpose, so that the layout has to correct them;
    // only the height of 80 should survive.
    HWND form = make_window("FormOverPaneTest", WS_CHILD | WS_VISIBLE, 7, 9, 120, 80, window_);
    HWND separator =
        make_window("FormOverPaneTest", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, form, separator_id);
    HWND pane = make_window("FormOverPaneTest", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, window_);
    netutil::lay_out_form_over_pane(window_, form, separator_id, pane);

    RECT client{};
    GetClientRect(window_, &client);
    const RECT f = placed(form), s = placed(separator), p = placed(pane);
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    EXPECT_EQ(f.right, client.right);
    EXPECT_EQ(f.bottom, 80);
    EXPECT_EQ(s.left, 0);
    // The separator is a child of the form, so its place is in form coordinates: the bottom two of
    // 80 rows, 78 to 80.
    EXPECT_EQ(s.top, 78);
    EXPECT_EQ(s.right, client.right);
    EXPECT_EQ(s.bottom, 80);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 80);
    EXPECT_EQ(p.right, client.right);
    EXPECT_EQ(p.bottom, client.bottom);
}

// Only a normal window's place is kept; minimised or maximised, the last normal one stays.
TEST_F(Windows, PlaceIsRememberedOnlyWhileTheWindowIsNormal) {
    ShowWindow(window_, SW_SHOWNORMAL);
    const auto normal = netutil::place_to_remember(window_);
    ASSERT_TRUE(normal.has_value());
    EXPECT_EQ(normal->left, 10);
    EXPECT_EQ(normal->top, 10);
    // The outer rectangle is expected, frame included: 10 + 500 = 510 across and 10 + 400 = 410
    // down.
    EXPECT_EQ(normal->right, 510);
    EXPECT_EQ(normal->bottom, 410);
    ShowWindow(window_, SW_MINIMIZE);
    EXPECT_FALSE(netutil::place_to_remember(window_).has_value());
    ShowWindow(window_, SW_SHOWMAXIMIZED);
    EXPECT_FALSE(netutil::place_to_remember(window_).has_value());
}

TEST_F(Windows, QuitIsLeftForTheMainLoopAndCancels) {
    PostQuitMessage(3);
    bool cancelled = false;
    netutil::dispatch_one_message(cancelled, [](MSG&) { return false; });
    EXPECT_TRUE(cancelled);
    MSG msg{};
    // The quit must still be in the queue with its exit code 3, or the main loop would never learn
    // of it and the program would not end.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(3));
}

TEST_F(Windows, OneMessageAStepAndNoneThatTheProgramTook) {
    bool cancelled = false;
    PostMessageA(window_, WM_USER + 1, 0, 0);
    PostMessageA(window_, WM_USER + 1, 0, 0);
    // Returning true claims the message: it is used up but not dispatched. The second step then
    // delivers the other one, and the third finds no counted message left, hence 0, 1, 1.
    netutil::dispatch_one_message(cancelled, [](MSG&) { return true; });
    EXPECT_EQ(dispatched, 0);
    netutil::dispatch_one_message(cancelled, [](MSG&) { return false; });
    EXPECT_EQ(dispatched, 1);
    netutil::dispatch_one_message(cancelled, [](MSG&) { return false; });
    EXPECT_EQ(dispatched, 1);
    EXPECT_FALSE(cancelled);
}

} // namespace
