// Message boxes: every button set and its answers, the default button, Esc, captions, icons
// and modality, shown through the answering layer; MessageBeep and FlashWindow.
#include "recorder.h"
#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "user/dialogs/dialog_hooks.h"

#include "win/gdi.h"

#include <gtest/gtest.h>

using namespace kvt::user::tests;
using kvt::testing::DialogAnswer;

namespace {

// Shows real message boxes and answers them from inside their own modal loop. Since MessageBoxA
// returns only once the box is closed, a test first registers a handler under the caption, then
// makes the call, and the handler inspects the box and presses a button or taps a key. What it
// sees travels back through locals captured by reference, which are checked after the call
// returns. The table of button sets is shared by the button test and the Esc test. The key numbers
// are the ones tap_key takes, not VK_ codes.
constexpr unsigned key_return = 36, key_escape = 9;

struct ButtonSetCase {
    UINT type;
    // In the order of the set's name. The Esc test uses the first entry as its fallback button, so
    // no list may be empty.
    std::vector<int> buttons;
    int esc_result; // 0: Esc does nothing
};

const ButtonSetCase button_sets[] = {
    {MB_OK, {IDOK}, IDOK},
    {MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 0},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
    {MB_YESNO, {IDYES, IDNO}, 0},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDCANCEL},
};

class MessageBoxes : public ::testing::Test {
  protected:
    // Answers left over from an earlier test must not meet a later box with the same caption.
    void SetUp() override { kvt::testing::clear_dialog_answers(); }
};

TEST_F(MessageBoxes, EachButtonOfEachSetIsShownAndAnswersWithItsId) {
    for (const ButtonSetCase& c : button_sets) {
        for (int pressed : c.buttons) {
            std::vector<int> present;
            std::string text;
            kvt::testing::answer_dialog("Buttons", [&](DialogAnswer& answer) {
                // Probes the whole id range rather than just the expected ids, so a button that
                // does not belong to the set is noticed too.
                for (int id = IDOK; id <= IDHELP; ++id)
                    if (GetDlgItem(answer.hwnd(), id)) present.push_back(id);
                text = answer.text(kvt::user::message_box_text_id);
                answer.press(pressed);
            });
            EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Buttons", c.type), pressed) << c.type;
            std::vector<int> expected = c.buttons;
            // The scan collects ids in ascending order while the table keeps the set's own order:
            // Yes, No, Cancel is {6, 7, 2} there and is found as {2, 6, 7}.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(present, expected) << c.type;
            EXPECT_EQ(text, "Go on?");
        }
    }
}

TEST_F(MessageBoxes, EnterPressesTheChosenDefaultButton) {
    struct Case {
        UINT type;
        int expected;
    } cases[] = {
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDCANCEL}, // past the last button: the last one
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
    };
    // One registration serves all the cases below. It taps Enter instead of pressing a button by
    // id, so the box itself has to pick its default.
    kvt::testing::answer_dialog("Default",
                                [](DialogAnswer&) { kvt::testing::tap_key(key_return); });
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxA(nullptr, "Which?", "Default", c.type), c.expected) << c.type;
}

// Lives outside the test because the timer callback is converted to a plain function pointer and
// so cannot capture anything.
int button_after_escape = 0;

TEST_F(MessageBoxes, EscapeAnswersOnlyWhereThereIsACancelOrALoneOk) {
    for (const ButtonSetCase& c : button_sets) {
        // Set before the box opens, since the timer callback reads it while MessageBoxA is still
        // running.
        button_after_escape = c.buttons.front();
        kvt::testing::answer_dialog("Escape", [](DialogAnswer& answer) {
            kvt::testing::tap_key(key_escape);
            // Timers come after input: this button is pressed only if Esc did nothing.
            SetTimer(answer.hwnd(), 1, 1, [](HWND hwnd, UINT, UINT_PTR id, DWORD) {
                // A window timer repeats until it is killed, and one click is enough.
                KillTimer(hwnd, id);
                PostMessageA(GetDlgItem(hwnd, button_after_escape), BM_CLICK, 0, 0);
            });
        });
        // MB_YESNO has no answer to Esc, so the timer clicks its first button and IDYES is
        // expected. MB_YESNOCANCEL gives IDCANCEL from Esc itself.
        int expected = c.esc_result ? c.esc_result : c.buttons.front();
        EXPECT_EQ(MessageBoxA(nullptr, "Esc?", "Escape", c.type), expected) << c.type;
    }
}

TEST_F(MessageBoxes, CaptionsAndTextsAsGiven) {
    // A null caption becomes "Error", so the answer for the first box is registered under that
    // word. An empty caption stays empty.
    kvt::testing::answer_with_button("Error", IDOK);
    kvt::testing::answer_with_button("No caption, no text", IDOK); // keyed by the text
    EXPECT_EQ(MessageBoxA(nullptr, "Null caption", nullptr, MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "No caption, no text", "", MB_OK | MB_ICONHAND), IDOK);
    kvt::testing::answer_with_button("Nothing said", IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, "Nothing said", MB_OK), IDOK);
    auto shown = kvt::testing::shown_dialogs();
    // The records follow the order of the calls, so the indexes below stand for the null caption,
    // the empty caption and the null text.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[1].caption, "");
    EXPECT_EQ(shown[1].message_box_type, UINT(MB_OK | MB_ICONHAND));
    EXPECT_TRUE(shown[2].message_box);
    EXPECT_EQ(shown[2].message, "");
}

// Each icon style shows its system icon, drawn as DrawIcon draws it: a flat square of one
// colour with a letter on it reads as no icon at all.
TEST_F(MessageBoxes, EachIconStyleShowsItsSystemIcon) {
    const struct {
        UINT style;
        WORD system_icon;
    } cases[] = {{MB_ICONHAND, 32513},
                 {MB_ICONQUESTION, 32514},
                 {MB_ICONEXCLAMATION, 32515},
                 {MB_ICONASTERISK, 32516}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(c.system_icon));
        ASSERT_NE(icon, nullptr);
        // The icon's own pixels: those that come out the same over black and over white.
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        // One list of pixels for each background, black first and white second, stored row by row:
        // the pixel at x 3, y 2 has index 2 * 32 + 3 = 67.
        std::vector<COLORREF> over[2];
        for (int pass = 0; pass < 2; ++pass) {
            HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32); // in colour
            HGDIOBJ old = SelectObject(memory, bitmap);
            RECT all{0, 0, 32, 32};
            FillRect(memory, &all, HBRUSH(GetStockObject(pass ? WHITE_BRUSH : BLACK_BRUSH)));
            DrawIcon(memory, 0, 0, icon);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) over[pass].push_back(GetPixel(memory, x, y));
            // A bitmap cannot be deleted while it is selected into a device context, so the old
            // one goes back first.
            SelectObject(memory, old);
            DeleteObject(bitmap);
        }
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        int opaque = 0, matching = 0;
        kvt::testing::answer_dialog("Icon", [&](DialogAnswer& box) {
            // Forces any pending paint now, because the pixels are read straight from the window
            // below.
            UpdateWindow(box.hwnd());
            RECT r{7, 7, 27, 27};
            // Turns dialog units into pixels, which depend on the dialog's font. Only the left and
            // top corner is used afterwards, as the icon is read as 32 by 32 pixels.
            MapDialogRect(box.hwnd(), &r);
            HDC dc = GetDC(box.hwnd());
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const COLORREF own = over[0][size_t(y * 32 + x)];
                    // A pixel that differs between the two passes lets the background through, so
                    // the box's own colour would show there and it cannot be compared.
                    if (own != over[1][size_t(y * 32 + x)]) continue;
                    ++opaque;
                    matching += GetPixel(dc, r.left + x, r.top + y) == own;
                }
            ReleaseDC(box.hwnd(), dc);
            box.press(IDOK);
        });
        EXPECT_EQ(MessageBoxA(nullptr, "With an icon", "Icon", MB_OK | c.style), IDOK);
        // Without a lower bound, an icon with no opaque pixels would pass the next check as 0 ==
        // 0. The full square has 1024 pixels.
        EXPECT_GT(opaque, 200);
        EXPECT_EQ(matching, opaque);
    }
}

TEST_F(MessageBoxes, ModalityDisablesTheOwnerOrTheThreadsWindowsAndSystemModalIsTopmost) {
    register_recording_class();
    HWND owner = CreateWindowExA(0, "Recording", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "Recording", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 300, 200, nullptr, nullptr, nullptr, nullptr);
    // What must hold while the box is up. Without an owner, MB_TASKMODAL disables both windows,
    // whereas MB_APPLMODAL leaves both enabled.
    struct Case {
        HWND owner;
        UINT mode;
        bool owner_disabled, other_disabled, topmost;
    } cases[] = {
        {owner, MB_APPLMODAL, true, false, false},
        {nullptr, MB_TASKMODAL, true, true, false},
        {owner, MB_SYSTEMMODAL, true, false, true},
        {nullptr, MB_APPLMODAL, false, false, false},
    };
    for (const Case& c : cases) {
        bool owner_disabled = false, other_disabled = false, topmost = false;
        kvt::testing::answer_dialog("Mode", [&](DialogAnswer& answer) {
            // Has to be read inside the handler, because the windows are enabled again by the time
            // MessageBoxA returns.
            owner_disabled = !IsWindowEnabled(owner);
            other_disabled = !IsWindowEnabled(other);
            topmost = GetWindowLongA(answer.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST;
            answer.press(IDOK);
        });
        EXPECT_EQ(MessageBoxA(c.owner, "Modal", "Mode", MB_OK | c.mode), IDOK);
        EXPECT_EQ(owner_disabled, c.owner_disabled) << c.mode;
        EXPECT_EQ(other_disabled, c.other_disabled) << c.mode;
        EXPECT_EQ(topmost, c.topmost) << c.mode;
        // Checked after every case, since a window left disabled would also spoil the expectations
        // of the next one.
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_TRUE(IsWindowEnabled(other));
    }
    HWND box = nullptr;
    kvt::testing::answer_dialog("Front", [&](DialogAnswer& answer) {
        box = answer.hwnd();
        EXPECT_EQ(GetForegroundWindow(), box);
        answer.press(IDOK);
    });
    EXPECT_EQ(MessageBoxA(owner, "Here", "Front", MB_OK | MB_SETFOREGROUND), IDOK);
    // Shows that the handler ran. If it had not, the foreground check inside it would have been
    // skipped without a failure.
    EXPECT_NE(box, nullptr);
}

TEST_F(MessageBoxes, BadArgumentsFailWithZero) {
    EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(0x7777), "x", "y", MB_OK), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", 7), 0); // no such button set
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Both calls must be refused before a box is recorded as shown. No answer is registered here
    // that could close one.
    EXPECT_TRUE(kvt::testing::shown_dialogs().empty());
}

TEST(MessageBeepAndFlash, BeepsAreRecordedAndFlashingReportsThePreviousState) {
    // This test does not use the MessageBoxes fixture, so it clears the recorded beeps itself
    // before comparing the whole list.
    kvt::testing::clear_stand_in_records();
    EXPECT_TRUE(MessageBeep(MB_ICONHAND));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
    EXPECT_EQ(kvt::testing::beeps(), (std::vector<UINT>{MB_ICONHAND, 0xFFFFFFFF}));

    register_recording_class();
    HWND hwnd = CreateWindowExA(0, "Recording", "Flash", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                300, 200, nullptr, nullptr, nullptr, nullptr);
    // The results below depend on the window starting out active, so the test stops here if it is
    // not.
    ASSERT_EQ(GetActiveWindow(), hwnd);
    // Each call returns the state before it, and TRUE inverts it. The caption goes active,
    // inactive, active, inactive, which gives true, false, true. FALSE then reports the inactive
    // state and restores the real one, so the last call reports active again.
    EXPECT_TRUE(FlashWindow(hwnd, TRUE));  // was drawn active
    EXPECT_FALSE(FlashWindow(hwnd, TRUE)); // now drawn inactive
    EXPECT_TRUE(FlashWindow(hwnd, TRUE));
    EXPECT_FALSE(FlashWindow(hwnd, FALSE)); // inverted once more, put back
    EXPECT_TRUE(FlashWindow(hwnd, FALSE));
    EXPECT_FALSE(FlashWindow(reinterpret_cast<HWND>(0x7777), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

} // namespace
