// The wizard's own controls on the headless desktop: the spinner's steps at and past its
// ends, its 150 ms auto-repeat on the fake clock, keyboard and notifications, and the
// StaticText frames and grey disabled text read back from the pixels. Expected values are
// the control rules worked by hand for a range of 0 to 10.
#include "controls/box_3d.h"
#include "controls/spin_control.h"
#include "controls/static_text.h"

#include "testing/user_input.h"
#include "win/gdi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace regwiz;
using kvt::testing::Button;
using std::chrono::milliseconds;

namespace {

// Drives the spinner and the static text as real child windows of a white popup and checks what
// they report, send and draw. The fixture registers the classes, opens the parent and puts time on
// the fake clock, so nothing repeats until a test advances it. Input is injected or sent, the
// queue is pumped, and only then are values or pixels read. WM_COMMAND messages reaching the
// parent collect in this shared list, which is emptied whenever a spinner is made.
std::vector<std::pair<WORD, WORD>> notifications; // (id, code)

LRESULT CALLBACK parent_proc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) notifications.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return DefWindowProcA(w, msg, wParam, lParam);
}

class WizardControls : public ::testing::Test {
  protected:
    void SetUp() override {
        kvt::testing::use_fake_clock();
        ASSERT_TRUE(RegisterSpinCtrlClass(nullptr));
        ASSERT_TRUE(RegisterStaticTextClass(nullptr));
        EXPECT_TRUE(RegisterSpinCtrlClass(nullptr)) << "a second registration is no failure";
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.lpszClassName = "SpinParent";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        ASSERT_TRUE(RegisterClassA(&wc));
        parent = CreateWindowExA(0, "SpinParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        notifications.clear();
    }
    // Makes a spinner with range 0 to 10 and child id 42, the id the notification count looks for.
    // Any other style bits, such as wrapping, come from the caller.
    HWND spinner(DWORD style, int value) {
        HWND s = CreateWindowExA(0, "SpinCtrl", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 16, 30,
                                 parent, reinterpret_cast<HMENU>(42), nullptr, nullptr);
        SendMessageA(s, SPM_SETRANGE, 0, MAKELONG(0, 10));
        SendMessageA(s, SPM_SETVALUE, WPARAM(value), 0);
        kvt::testing::pump_messages();
        // Setting the value notifies the parent too, so the messages caused by this set-up are
        // dropped before a test starts counting.
        notifications.clear();
        return s;
    }
    static int value(HWND s) { return int(SendMessageA(s, SPM_GETVALUE, 0, 0)); }
    // A point on a half, in the parent's client coordinates turned to the screen's.
    static POINT on_half(HWND s, bool upper) {
        // The spinner is 16 wide and 30 high, so y = 5 falls in its upper half and y = 25 in its
        // lower one. Injected mouse input needs screen coordinates.
        POINT p{8, upper ? 5 : 25};
        ClientToScreen(s, &p);
        return p;
    }
    HWND parent = nullptr;
};

} // namespace

TEST_F(WizardControls, StepsStopOrWrapAtTheEnds) {
    // The left button steps by 1 and the right by 5. From 8 a right click up would reach 13 and is
    // held at 10 even with wrapping on; from 3 a right click down would reach -2 and is held at 0.
    // Only the single step wraps, from 10 to 0 or from 0 to 10.
    struct Case {
        int start;
        DWORD style;
        Button button;
        bool upper;
        int expected;
    } cases[] = {
        {10, 0, Button::left, true, 10},
        {10, spin_style_wrap, Button::left, true, 0},
        {8, spin_style_wrap, Button::right, true, 10}, // a step of 5 never wraps
        {0, spin_style_wrap, Button::left, false, 10},
        {3, 0, Button::right, false, 0},
        {4, 0, Button::left, true, 5},
    };
    for (const auto& c : cases) {
        HWND s = spinner(c.style, c.start);
        POINT p = on_half(s, c.upper);
        kvt::testing::inject_mouse_button(c.button, true, p);
        kvt::testing::inject_mouse_button(c.button, false, p);
        kvt::testing::pump_messages();
        EXPECT_EQ(value(s), c.expected) << "from " << c.start;
        // Every case puts its spinner in the same place, so the old one must go before the next
        // click is aimed there.
        DestroyWindow(s);
    }
}

TEST_F(WizardControls, AHeldButtonRepeatsEvery150MsAndStopsAtTheMinimum) {
    HWND s = spinner(0, 5);
    POINT p = on_half(s, false);
    kvt::testing::inject_mouse_button(Button::left, true, p);
    kvt::testing::pump_messages();
    EXPECT_EQ(value(s), 4) << "the first step comes at once";
    // One millisecond short of the repeat time, so the value must still be 4. The first advance in
    // the loop below brings the clock to 299 ms, past the repeat at 150 and short of the one at
    // 300, which gives exactly one step.
    kvt::testing::advance_clock(milliseconds(149));
    kvt::testing::pump_messages();
    EXPECT_EQ(value(s), 4);
    // The value reaches 0 on the fourth repeat, and the two further repeats must leave it there.
    for (int expected : {3, 2, 1, 0, 0, 0}) {
        kvt::testing::advance_clock(milliseconds(spin_repeat_ms));
        kvt::testing::pump_messages();
        EXPECT_EQ(value(s), expected);
    }
    kvt::testing::inject_mouse_button(Button::left, false, p);
    kvt::testing::pump_messages();
    EXPECT_EQ(GetCapture(), nullptr);
    // Back to 5 so that a timer still running would show: 600 ms is time for four more steps down.
    SendMessageA(s, SPM_SETVALUE, 5, 0);
    kvt::testing::advance_clock(milliseconds(600));
    kvt::testing::pump_messages();
    EXPECT_EQ(value(s), 5) << "no repeat after the release";
}

TEST_F(WizardControls, KeysAndValuesNotifyTheParent) {
    HWND s = spinner(0, 5);
    SetFocus(s);
    kvt::testing::pump_messages();
    struct Key {
        WPARAM key;
        // Starting from 5: up gives 6, page down takes 5 off, page up puts them back, End and Home
        // go to the limits. Left at 0 changes nothing and so sends no notification, which is why
        // six keys count as five below.
        int expected;
    } keys[] = {{VK_UP, 6}, {VK_NEXT, 1}, {VK_PRIOR, 6}, {VK_END, 10}, {VK_HOME, 0}, {VK_LEFT, 0}};
    for (const auto& k : keys) {
        SendMessageA(s, WM_KEYDOWN, k.key, 0);
        EXPECT_EQ(value(s), k.expected) << "key " << k.key;
    }
    EXPECT_EQ(SendMessageA(s, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
    // A value outside the range is kept as given.
    SendMessageA(s, SPM_SETVALUE, 99, 0);
    EXPECT_EQ(value(s), 99);
    EXPECT_EQ(SendMessageA(s, SPM_GETRANGE, 0, 0), MAKELONG(0, 10));
    // Moves the focus away before the counting, since the spinner reports its loss only then.
    SetFocus(parent);
    auto count = [](WORD code) {
        int n = 0;
        for (const auto& [id, c] : notifications) n += id == 42 && c == code;
        return n;
    };
    EXPECT_EQ(count(spin_focus_gained), 1);
    EXPECT_EQ(count(spin_focus_lost), 1);
    EXPECT_EQ(count(spin_value_set), 6) << "five keys and the value out of range";
}

TEST_F(WizardControls, StaticTextFramesAndGreyDisabledText) {
    auto make = [&](DWORD style, int y) {
        return CreateWindowExA(0, "StaticText", "8888", WS_CHILD | WS_VISIBLE | SS_CENTER | style,
                               10, y, 60, 20, parent, nullptr, nullptr, nullptr);
    };
    // Three boxes of 60 by 20 at x = 10, one below another. The sunken one covers x 10 to 69 and y
    // 55 to 74, so (69, 74) is its last pixel at the bottom right.
    HWND plain = make(0, 5), raised = make(static_text_raised, 30),
         sunken = make(static_text_sunken, 55);
    kvt::testing::pump_messages();
    HDC dc = GetDC(parent);
    auto at = [&](int x, int y) { return GetPixel(dc, x, y); };
    // Top edges one pixel in from the left: the outer box, then the inner one.
    EXPECT_EQ(at(11, 5), shadow_colour) << "plain: sunken outside";
    EXPECT_EQ(at(12, 6), highlight_colour) << "plain: raised inside";
    EXPECT_EQ(at(11, 30), highlight_colour);
    EXPECT_EQ(at(12, 31), face_colour) << "raised: one box only";
    EXPECT_EQ(at(11, 55), shadow_colour);
    EXPECT_EQ(at(69, 74), highlight_colour) << "sunken: light bottom-right";
    // Finds the lowest red value inside the box, keeping clear of the frame lines. With black or
    // grey text on a lighter face, that is the colour of the text's darkest pixel.
    auto darkest = [&](int top) {
        int least = 255;
        for (int y = top + 3; y < top + 17; ++y)
            for (int x = 14; x < 66; ++x) least = std::min(least, int(GetRValue(at(x, y))));
        return least;
    };
    EXPECT_LT(darkest(5), 0x40) << "black text";
    // Disabling only asks for a repaint; the pump lets it happen before the pixels are read again.
    // The two limits then bracket grey: below 0x70 the text would still be too dark, at 0xC0 or
    // above it would have vanished into the face.
    EnableWindow(plain, FALSE);
    kvt::testing::pump_messages();
    EXPECT_GE(darkest(5), 0x70) << "grey text when disabled";
    EXPECT_LT(darkest(5), 0xC0) << "the text is still drawn";
    ReleaseDC(parent, dc);
    DestroyWindow(raised);
    DestroyWindow(sunken);
}
