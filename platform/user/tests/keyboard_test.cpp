// Keyboard and mouse input: the X keycode table, key messages' lParam, TranslateMessage,
// the key state with lock toggling, and double clicks.
#include "recorder.h"
#include "testing/testing.h"
#include "user/input.h"
#include "user/keycode_table.h"
#include "testing/user_input.h"

#include <gtest/gtest.h>

using namespace kvt::user::tests;

namespace {

// Several keys share a scan code and differ only in the extended bit, so the table holds such
// pairs: Return and keypad Enter are both 0x1C, Home and keypad 7 both 0x47, Pause and Num Lock
// both 0x45. In the main block the scan code is the X keycode less 8: 38 gives 30, which is 0x1E,
// the A key.
TEST(KeycodeTable, MapsXKeycodesToScanCodesExtendedBitAndVirtualKeys) {
    struct Case {
        unsigned x_keycode;
        BYTE scan;
        bool extended;
        BYTE vk;
    } cases[] = {
        {9, 0x01, false, VK_ESCAPE},   {10, 0x02, false, '1'},        {38, 0x1E, false, 'A'},
        {36, 0x1C, false, VK_RETURN},  {104, 0x1C, true, VK_RETURN},  {37, 0x1D, false, VK_CONTROL},
        {105, 0x1D, true, VK_CONTROL}, {64, 0x38, false, VK_MENU},    {108, 0x38, true, VK_MENU},
        {110, 0x47, true, VK_HOME},    {79, 0x47, false, VK_NUMPAD7}, {111, 0x48, true, VK_UP},
        {119, 0x53, true, VK_DELETE},  {106, 0x35, true, VK_DIVIDE},  {77, 0x45, true, VK_NUMLOCK},
        {127, 0x45, false, VK_PAUSE},  {67, 0x3B, false, VK_F1},      {96, 0x58, false, VK_F12},
        {133, 0x5B, true, VK_LWIN},    {94, 0x56, false, VK_OEM_102}, {49, 0x29, false, VK_OEM_3},
    };
    for (const Case& c : cases) {
        auto key = kvt::user::key_from_x_keycode(c.x_keycode);
        // Stops the test on a missing entry, since the lines below dereference the result.
        ASSERT_TRUE(key) << c.x_keycode;
        EXPECT_EQ(key->scan, c.scan) << c.x_keycode;
        EXPECT_EQ(key->extended, c.extended) << c.x_keycode;
        EXPECT_EQ(key->vk, c.vk) << c.x_keycode;
    }
    // X keycodes start at 8, so 0 and 7 lie below the range; 255 is inside it but must have no
    // key.
    EXPECT_FALSE(kvt::user::key_from_x_keycode(0));
    EXPECT_FALSE(kvt::user::key_from_x_keycode(7));
    EXPECT_FALSE(kvt::user::key_from_x_keycode(255));
    EXPECT_EQ(MapVirtualKeyA(VK_HOME, MAPVK_VK_TO_VSC), 0x47u);
    EXPECT_EQ(MapVirtualKeyA(0x1E, MAPVK_VSC_TO_VK), UINT('A'));
}

// A visible top-level window that has the focus and records its messages, made anew for each test.
class Typing : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without CS_DBLCLKS a window gets a second plain press in place of WM_LBUTTONDBLCLK.
        register_recording_class(CS_DBLCLKS);
        hwnd = CreateWindowExA(0, "Recording", "k", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                               100, nullptr, nullptr, nullptr, nullptr);
        // Keys go to the focus window, so the tests mean nothing without it. A failure here keeps
        // the test body from running.
        ASSERT_EQ(GetFocus(), hwnd);
        // Drops the messages that came from creating and showing the window.
        recorder().seen.clear();
    }
    // Pumps, and gives the key and character messages that arrived.
    std::vector<Seen> typed() {
        kvt::testing::pump_messages();
        std::vector<Seen> out;
        // Mouse messages are kept too, for the double click tests; the rest, such as paint and
        // focus messages, is left out.
        for (const Seen& s : recorder().seen)
            if ((s.message >= WM_KEYFIRST && s.message <= WM_KEYLAST) ||
                (s.message >= WM_MOUSEFIRST && s.message <= WM_MOUSELAST))
                out.push_back(s);
        // Emptied so that the next call returns only what arrives after this one.
        recorder().seen.clear();
        return out;
    }
    HWND hwnd = nullptr;
};

TEST_F(Typing, KeyMessagesCarryScanCodeExtendedAndTransitionBits) {
    kvt::testing::inject_key(kvt::testing::x_key_home, true);
    kvt::testing::inject_key(kvt::testing::x_key_home, true); // auto-repeat
    kvt::testing::inject_key(kvt::testing::x_key_home, false);
    auto seen = typed();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(seen[0].wparam, WPARAM(VK_HOME));
    // From the low end: repeat count 1, scan code 0x47 in bits 16 to 23, and bit 24 for an
    // extended key.
    EXPECT_EQ(DWORD(seen[0].lparam), 0x01470001u);
    // The repeat adds bit 30, the key was already down. The release below has bit 31 as well,
    // which makes the top digit C.
    EXPECT_EQ(DWORD(seen[1].lparam), 0x41470001u);
    EXPECT_EQ(seen[2].message, UINT(WM_KEYUP));
    EXPECT_EQ(DWORD(seen[2].lparam), 0xC1470001u);
}

// Keys typed ahead go to the window that has the focus when each is taken: a key that moves
// the focus sends the ones behind it to the new focus, as a Tab in a dialog must.
TEST_F(Typing, KeysTypedAheadGoToTheFocusOfTheMomentTheyAreTaken) {
    HWND other = CreateWindowExA(0, "Recording", "o", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, hwnd,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    kvt::testing::tap_key(kvt::testing::x_key_a);
    kvt::testing::tap_key(kvt::testing::x_key_1);
    MSG msg{};
    // The filter takes only key-downs, so the release of A stays queued while the press of 1 is
    // taken next. Nothing here calls TranslateMessage, so no character messages get in between.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM('A'));
    EXPECT_EQ(msg.hwnd, hwnd);
    SetFocus(other);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM('1'));
    EXPECT_EQ(msg.hwnd, other);
    // With no focus window the active one takes them, as system keys.
    SetFocus(nullptr);
    // The range covers both kinds of key-up because the kind is settled only now: the waiting
    // release of A was typed while a window had the focus, yet comes out as WM_SYSKEYUP.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYUP, WM_SYSKEYUP, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, UINT(WM_SYSKEYUP));
    DestroyWindow(other);
}

// Each case holds its modifiers, taps one key and expects exactly one character message. Control
// with A gives character 1, the letter's place in the alphabet, and Alt turns WM_CHAR into
// WM_SYSCHAR.
TEST_F(Typing, TranslateMessageMakesCharactersWithShiftCapsControlAndAlt) {
    using namespace kvt::testing;
    struct Case {
        std::vector<unsigned> held;
        unsigned key;
        UINT message;
        WPARAM character;
    } cases[] = {
        {{}, x_key_a, WM_CHAR, 'a'},
        {{x_key_left_shift}, x_key_a, WM_CHAR, 'A'},
        {{x_key_left_shift}, x_key_1, WM_CHAR, '!'},
        {{x_key_left_ctrl}, x_key_a, WM_CHAR, 1},
        {{x_key_left_alt}, x_key_a, WM_SYSCHAR, 'a'},
    };
    for (const Case& c : cases) {
        for (unsigned k : c.held) inject_key(k, true);
        tap_key(c.key);
        // The modifiers are released before typed() reads anything. The character must still be
        // the shifted one, because translation goes by the key state as of the message being
        // retrieved, not by the latest input.
        for (unsigned k : c.held) inject_key(k, false);
        std::vector<Seen> chars;
        for (const Seen& s : typed())
            if (s.message == WM_CHAR || s.message == WM_SYSCHAR) chars.push_back(s);
        ASSERT_EQ(chars.size(), 1u) << c.key;
        EXPECT_EQ(chars[0].message, c.message) << c.key;
        EXPECT_EQ(chars[0].wparam, c.character) << c.key;
    }
    // Caps Lock toggles: upper case while on, and GetKeyState's low bit says so.
    tap_key(x_key_caps_lock);
    tap_key(x_key_a);
    std::vector<WPARAM> letters;
    for (const Seen& s : typed())
        if (s.message == WM_CHAR) letters.push_back(s.wparam);
    EXPECT_EQ(letters, std::vector<WPARAM>{'A'});
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    tap_key(x_key_caps_lock);
    // The result is not needed, but the call is: the toggle changes only when the key's message is
    // retrieved.
    typed();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

// GetKeyState changes as messages are taken from the queue, not as keys are pressed, so each
// change here needs a typed() before it can be seen.
TEST_F(Typing, KeyStateFollowsRetrievedMessagesAndNumLockChangesTheKeypad) {
    using namespace kvt::testing;
    inject_key(x_key_right_ctrl, true);
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000); // not retrieved yet
    typed();
    // The right Control key sets both its own entry and the general one, and leaves the left one
    // alone.
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    EXPECT_TRUE(GetKeyState(VK_RCONTROL) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_LCONTROL) & 0x8000);
    inject_key(x_key_right_ctrl, false);
    typed();
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);

    tap_key(x_key_keypad_7);
    auto off = typed();
    ASSERT_FALSE(off.empty());
    // With Num Lock off, the keypad's 7 is Home. After the Num Lock tap below, the same key types
    // the character 7.
    EXPECT_EQ(off[0].wparam, WPARAM(VK_HOME));
    tap_key(x_key_num_lock);
    tap_key(x_key_keypad_7);
    std::vector<WPARAM> chars;
    for (const Seen& s : typed())
        if (s.message == WM_CHAR) chars.push_back(s.wparam);
    EXPECT_EQ(chars, std::vector<WPARAM>{'7'});

    BYTE state[256] = {};
    // The high bit of a byte means down, and GetKeyState returns it as the sign bit. The call
    // replaces all 256 entries, so the zeros release every other key and clear the toggles, Num
    // Lock among them.
    state[VK_SHIFT] = 0x80;
    EXPECT_TRUE(SetKeyboardState(state));
    EXPECT_TRUE(GetKeyState(VK_SHIFT) < 0);
}

TEST_F(Typing, DoubleClicksOnlyForDblClkClassesWithinTheTime) {
    // Time stands still unless the test moves it, so the first two clicks are made at the same
    // moment however slowly the test runs.
    kvt::testing::use_fake_clock();
    POINT at{20, 20};
    kvt::testing::click(hwnd, at);
    kvt::testing::click(hwnd, at);
    // One millisecond more than the double click time, so the third click starts afresh.
    kvt::testing::advance_clock(std::chrono::milliseconds(GetDoubleClickTime() + 1));
    kvt::testing::click(hwnd, at);
    std::vector<UINT> presses;
    for (const Seen& s : typed())
        if (s.message != WM_LBUTTONUP && s.message != WM_MOUSEMOVE) presses.push_back(s.message);
    EXPECT_EQ(presses, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

// A busy program reads the second press of a quick double click late; the display's times of
// the presses decide, not when they were read. Two slow presses read together stay two.
TEST_F(Typing, DoubleClicksGoByWhenThePressesWereMade) {
    kvt::testing::use_fake_clock();
    POINT at{20, 20};
    // mouse_button_event is given screen coordinates here, so the client point is converted first.
    ClientToScreen(hwnd, &at);
    auto press_and_release = [&](uint32_t made_at) {
        kvt::user::mouse_button_event(kvt::user::MouseButton::left, true, at, nullptr, made_at);
        kvt::user::mouse_button_event(kvt::user::MouseButton::left, false, at, nullptr, made_at);
    };
    // Longer than the double click time, so two presses this far apart are always separate.
    const uint32_t late = GetDoubleClickTime() + 100;
    press_and_release(5000);
    kvt::testing::advance_clock(std::chrono::milliseconds(late));
    // The clock has moved on by more than the double click time, but the stamps are only 80 ms
    // apart, so this is a double click.
    press_and_release(5000 + 80);
    press_and_release(5000 + 80 + late);
    // No clock time passes between this press and the one before, but their stamps are `late`
    // apart, so both stay single.
    press_and_release(5000 + 80 + 2 * late);
    // Across the display clock's wrap.
    press_and_release(0xFFFFFFF0u);
    // From 0xFFFFFFF0 to 0x20 is 0x30, or 48 ms, when subtracted as unsigned 32-bit numbers, so
    // the pair is a double click.
    press_and_release(0x20u);
    std::vector<UINT> presses;
    for (const Seen& s : typed())
        if (s.message != WM_LBUTTONUP && s.message != WM_MOUSEMOVE) presses.push_back(s.message);
    EXPECT_EQ(presses, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN,
                                          WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
}

} // namespace
