// Accelerators: which key messages match which table entries (virtual keys with their exact
// modifiers, characters with Alt), WM_COMMAND with 1 in the high word, WM_INITMENU and
// WM_INITMENUPOPUP first and nothing sent for a grayed item, and the table functions with their
// errors.
#include "recorder.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include <gtest/gtest.h>

using namespace kvt::user::tests;

namespace {

// Each id is distinct, so the WM_COMMAND parameter alone tells which table entry matched.
constexpr WORD cmd_refresh = 301, cmd_shift_refresh = 302, cmd_alt_go = 303, cmd_char = 304,
               cmd_alt_char = 305, cmd_save = 306;

// Gives each test a fresh recording window and a six-entry table. The tests hand
// TranslateAcceleratorA messages they build themselves and then compare what the window recorded.
class Accelerators : public ::testing::Test {
  protected:
    void SetUp() override {
        register_recording_class();
        hwnd = CreateWindowExA(0, "Recording", "acc", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                               150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // Entries with FVIRTKEY compare key codes, the others characters. The order matters to the
        // copy test, which expects the Shift+F5 entry at index 1.
        ACCEL entries[] = {
            {FVIRTKEY, VK_F5, cmd_refresh},     {FVIRTKEY | FSHIFT, VK_F5, cmd_shift_refresh},
            {FVIRTKEY | FALT, 'G', cmd_alt_go}, {0, 'x', cmd_char},
            {FALT, 'y', cmd_alt_char},          {FVIRTKEY, VK_F2, cmd_save},
        };
        table = CreateAcceleratorTableA(entries, 6);
        ASSERT_NE(table, nullptr);
        // Creating a visible window brings messages of its own. They are drained and forgotten
        // here, so a test counts just what it causes.
        kvt::testing::pump_messages();
        recorder().seen.clear();
    }

    // Keeps order and duplicates, so comparing the whole list also catches a command sent twice.
    std::vector<WPARAM> commands() {
        std::vector<WPARAM> out;
        for (const Seen& s : recorder().seen)
            if (s.message == WM_COMMAND) out.push_back(s.wparam);
        return out;
    }

    HWND hwnd = nullptr;
    HACCEL table = nullptr;
};

TEST_F(Accelerators, KeyMessagesMatchTheirEntries) {
    // Bit 29 of a key message's lParam, the context code, which is set while Alt is held.
    constexpr LPARAM alt_context = 0x20000000;
    struct Case {
        const char* what;
        UINT message;
        WPARAM key;
        LPARAM lparam;
        int expected_command; // 0: no match
    } cases[] = {
        {"virtual key", WM_KEYDOWN, VK_F5, 0, cmd_refresh},
        {"virtual key with Alt is another chord", WM_SYSKEYDOWN, VK_F5, alt_context, 0},
        {"Alt chord", WM_SYSKEYDOWN, 'G', alt_context, cmd_alt_go},
        {"Alt chord without Alt", WM_KEYDOWN, 'G', 0, 0},
        {"character", WM_CHAR, 'x', 0, cmd_char},
        {"character with the other case", WM_CHAR, 'X', 0, 0},
        {"Alt character", WM_SYSCHAR, 'y', alt_context, cmd_alt_char},
        {"Alt character without Alt", WM_CHAR, 'y', 0, 0},
        {"a character is no virtual key", WM_KEYDOWN, 'x', 0, 0},
        {"key up", WM_KEYUP, VK_F5, 0, 0},
    };
    for (const Case& c : cases) {
        recorder().seen.clear();
        MSG msg{hwnd, c.message, c.key, c.lparam, 0, {}};
        int translated = TranslateAcceleratorA(hwnd, table, &msg);
        // Just zero or nonzero is compared, as the function promises no particular value for a
        // match.
        EXPECT_EQ(translated != 0, c.expected_command != 0) << c.what;
        std::vector<WPARAM> expected;
        // The high word 1 marks an accelerator, where a menu choice has 0: command 301 arrives as
        // 65536 + 301 = 65837. A case without a match expects an empty list.
        if (c.expected_command) expected.push_back(MAKEWPARAM(c.expected_command, 1));
        EXPECT_EQ(commands(), expected) << c.what;
    }
}

TEST_F(Accelerators, ShiftComesFromTheKeyboardState) {
    // Shift is read as the retrieved messages left it.
    ASSERT_TRUE(kvt::testing::inject_key(kvt::testing::x_key_left_shift, true));
    // Key state follows messages as they are retrieved, so the injected press counts only after
    // this pump.
    kvt::testing::pump_messages();
    // GetKeyState sets the top bit of its SHORT for a key that is down, which makes the value
    // negative.
    ASSERT_LT(GetKeyState(VK_SHIFT), 0);
    recorder().seen.clear();
    // The same message as the plain F5 case above, so the Shift state alone must select the other
    // entry.
    MSG msg{hwnd, WM_KEYDOWN, VK_F5, 0, 0, {}};
    EXPECT_TRUE(TranslateAcceleratorA(hwnd, table, &msg));
    EXPECT_EQ(commands(), std::vector<WPARAM>{MAKEWPARAM(cmd_shift_refresh, 1)});
    // Keyboard state outlives the fixture, so Shift is released and the release pumped before
    // another test runs.
    kvt::testing::inject_key(kvt::testing::x_key_left_shift, false);
    kvt::testing::pump_messages();
}

TEST_F(Accelerators, AGrayedMenuItemTakesTheKeyButSendsNoCommand) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING | MF_GRAYED, cmd_save, "&Save\tF2");
    AppendMenuA(file, MF_STRING, cmd_refresh, "&Refresh\tF5");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ASSERT_TRUE(SetMenu(hwnd, bar));
    recorder().seen.clear();

    MSG save{hwnd, WM_KEYDOWN, VK_F2, 0, 0, {}};
    // A nonzero result with no command means the key was consumed, so a message loop would not go
    // on to dispatch it as ordinary input.
    EXPECT_TRUE(TranslateAcceleratorA(hwnd, table, &save));
    EXPECT_TRUE(commands().empty());
    ASSERT_EQ(recorder().windows_for(WM_INITMENU).size(), 1u);

    // WM_INITMENU may enable the item just in time.
    recorder().seen.clear();
    // The hook acts while TranslateAcceleratorA is still running, so the item's state has to be
    // read after WM_INITMENU returns. MF_BYCOMMAND searches submenus too, which is how the bar's
    // handle reaches an item in the popup.
    recorder().hook = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_INITMENU) EnableMenuItem(bar, cmd_save, MF_BYCOMMAND | MF_ENABLED);
        return std::nullopt;
    };
    EXPECT_TRUE(TranslateAcceleratorA(hwnd, table, &save));
    EXPECT_EQ(commands(), std::vector<WPARAM>{MAKEWPARAM(cmd_save, 1)});
}

TEST_F(Accelerators, ThePopupHoldingTheItemHearsOfItAsIfItWereOpening) {
    // Programs keep an item's state in step where its popup opens (Paste enabled while the
    // clipboard holds text): the key must see that state, as a click on the item would.
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    // Two popups are needed to show that the message goes to the one holding the item and not
    // simply to the first.
    HMENU edit = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, cmd_refresh, "&Refresh\tF5");
    AppendMenuA(edit, MF_STRING | MF_GRAYED, cmd_save, "&Save\tF2");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    ASSERT_TRUE(SetMenu(hwnd, bar));
    recorder().seen.clear();
    recorder().hook = [&](HWND, UINT message, WPARAM wparam,
                          LPARAM lparam) -> std::optional<LRESULT> {
        // The low word of lParam is the popup's position in the bar, 1 for Edit after File at 0;
        // the high word 0 says it is not the window menu. If either parameter were wrong, the item
        // would stay grayed and the command check below would fail.
        if (message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wparam) == edit &&
            lparam == MAKELPARAM(1, 0))
            EnableMenuItem(edit, cmd_save, MF_BYCOMMAND | MF_ENABLED);
        return std::nullopt;
    };

    MSG save{hwnd, WM_KEYDOWN, VK_F2, 0, 0, {}};
    EXPECT_TRUE(TranslateAcceleratorA(hwnd, table, &save));
    EXPECT_EQ(commands(), std::vector<WPARAM>{MAKEWPARAM(cmd_save, 1)});
    ASSERT_EQ(recorder().windows_for(WM_INITMENU).size(), 1u);
    // Exactly one: the File popup, which does not hold the item, must not be announced.
    ASSERT_EQ(recorder().windows_for(WM_INITMENUPOPUP).size(), 1u);
    // WM_INITMENU comes first, as when the menu opens.
    std::vector<UINT> order;
    for (const Seen& s : recorder().seen)
        if (s.message == WM_INITMENU || s.message == WM_INITMENUPOPUP) order.push_back(s.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP}));
}

TEST_F(Accelerators, TableFunctionsAndTheirErrors) {
    ACCEL copy[8] = {};
    // With no buffer the call returns the table's size; with one, the number of entries copied,
    // here cut to the 2 asked for.
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 6);
    EXPECT_EQ(CopyAcceleratorTableA(table, copy, 2), 2);
    EXPECT_EQ(copy[1].cmd, cmd_shift_refresh);
    EXPECT_EQ(copy[1].fVirt, BYTE(FVIRTKEY | FSHIFT));

    // The array is valid here, so the zero count alone must cause the failure.
    EXPECT_EQ(CreateAcceleratorTableA(copy, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateAcceleratorTableA(nullptr, 3), nullptr);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, "NOSUCHTABLE"), nullptr);

    MSG msg{hwnd, WM_KEYDOWN, VK_F5, 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(hwnd, table, nullptr), 0);
    ASSERT_TRUE(DestroyAcceleratorTable(table));
    // The first destroy ended the handle, so a second one must fail with the accelerator-specific
    // error.
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ACCEL_HANDLE));
    // This F5 message matched while the table existed, so the zero comes from the dead handle.
    EXPECT_EQ(TranslateAcceleratorA(hwnd, table, &msg), 0);
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 0);
    // Covers the whole test: neither the null message nor the destroyed table may have sent a
    // command.
    EXPECT_TRUE(commands().empty());
}

} // namespace
