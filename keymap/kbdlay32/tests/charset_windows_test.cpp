// The character-set window driven headless through the library as the terminal loads it: its
// panes by family and national set, typing cells into the terminal, selection moves, the Ctrl
// Chars menu, dragging a character onto a key of the keyboard window, mode changes and closing.
#include "list_window_fixture.h"
#include "windows/charset_layout.h"
#include "windows/mapper_ids_b.h"

#include "testing/dialog_answer.h"
#include "testing/snapshot.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using kbdlay32::CharSetPane;
using namespace list_window_test;

namespace {

// Each test opens the window through the CharacterSet fixture, sends messages straight to the
// frame or a pane, and checks what reaches the terminal or changes in the record. Pane cells count
// from code 0x20, while the C0 pane covers codes 0 to 31. VT panes translate a cell through the
// session's left or right table, so the expected bytes follow from the tables SetUp fills.
// Received messages pile up in one shared list, which is cleared before a step whose output is
// checked alone.
constexpr int create_charset_ordinal = 7;

constexpr KEYMAPENTRY character(int code) {
    return KME_MAKE(KMK_CHARACTER, code);
}

// A session whose host-to-PC tables are recognisable: the left table turns host code c into
// c ^ 0x80, the right one into 0x40 + c.
struct CharacterSet : ListWindowTest {
    CharacterSet() : ListWindowTest(create_charset_ordinal) {}

    void SetUp() override {
        ListWindowTest::SetUp();
        // Left results lie in 0x80 to 0xFF, so an untranslated code from a left pane cannot pass
        // for a translated one.
        for (int c = 0; c < 128; ++c) {
            left[c] = BYTE(c ^ 0x80);
            right[c] = BYTE(0x40 + c);
        }
    }

    // Mode 0 opens an Active window and mode 1 a Config window. A failed creation is recorded, but
    // the test goes on with null.
    HWND open(int family, int national_set, int mode) {
        record.family = WORD(family);
        record.national_set = WORD(national_set);
        // These three sets ask for the second table, the one behind the right pane.
        record.second_table_wanted = national_set == 0 || national_set == 15 || national_set == 16;
        HWND frame = create_window(&record, 0, terminal, terminal, mode);
        EXPECT_NE(frame, nullptr);
        return frame;
    }
    // Null when the frame has no child of that class, which is how the tests see that a pane is
    // missing.
    static HWND pane(HWND frame, const char* cls) {
        return FindWindowExA(frame, nullptr, cls, nullptr);
    }
    static void key(HWND frame, WPARAM vk) { SendMessageA(frame, WM_KEYDOWN, vk, 0); }
    // Enter on the frame types the active pane's selected cell.
    static std::vector<WPARAM> enter(HWND frame) {
        received.clear();
        key(frame, VK_RETURN);
        return performed();
    }
};

// A point inside cell i of a pane.
LPARAM cell_point(int cell, int width, int height) {
    const RECT r = kbdlay32::CellFrame(cell, width, height);
    return MAKELPARAM(r.left + 3, r.top + 3);
}
LPARAM vt_cell(int cell) {
    return cell_point(cell, 10, 14);
}

TEST_F(CharacterSet, VtPanesTypeTheTableBytesOfTheirHostCodes) {
    HWND frame = open(KM_FAMILY_VT, 6, 0); // German: one host-to-PC table
    EXPECT_EQ(text_of(frame), "(01) - Active CS");
    EXPECT_EQ(text_of(GetDlgItem(frame, 100)), "German Char Set");
    HWND left_pane = pane(frame, "QVKeyLEFTCS");
    ASSERT_NE(left_pane, nullptr);
    EXPECT_EQ(pane(frame, "QVKeyRIGHTCS"), nullptr);

    // Host code 0x5B is cell 59, and the left table turns it into 0xDB.
    SendMessageA(left_pane, WM_LBUTTONDBLCLK, MK_LBUTTON, vt_cell(0x5B - 0x20));
    EXPECT_EQ(performed(), std::vector<WPARAM>{character(0x5B ^ 0x80)});
    EXPECT_EQ(enter(frame), std::vector<WPARAM>{character(0x5B ^ 0x80)}) << "Enter types it too";
    received.clear();
    SendMessageA(left_pane, WM_LBUTTONDOWN, MK_LBUTTON, vt_cell('a' - 0x20));
    EXPECT_TRUE(performed().empty()) << "a single press only selects";
    // Letters carry the Caps mark: a is 0x61, giving 0xE1 with KME_CAPS.
    EXPECT_EQ(enter(frame), std::vector<WPARAM>{character('a' ^ 0x80) | KME_CAPS});
    SendMessageA(left_pane, WM_LBUTTONDOWN, MK_LBUTTON, vt_cell('Z' - 0x20));
    EXPECT_EQ(enter(frame), std::vector<WPARAM>{character('Z' ^ 0x80) | KME_CAPS});
    // Down goes from Z (0x5A) to the next code, [ (0x5B), and the letter's mark must not carry
    // over.
    key(frame, VK_DOWN);
    EXPECT_EQ(enter(frame), std::vector<WPARAM>{character('[' ^ 0x80)}) << "no Caps mark";
    key(frame, 'Q');
    EXPECT_EQ(kvt::testing::beeps().size(), 1u);
    SendMessageA(frame, WM_CLOSE, 0, 0);
}

TEST_F(CharacterSet, ControlCodesWrapAndAreTypedOnlyInActiveMode) {
    HWND frame = open(KM_FAMILY_VT, 1, 0);
    // Selection starts at code 0, so Up wraps to 31 and Down comes back to 0. Control codes are
    // typed as they are, without the table.
    key(frame, VK_UP); // the C0 pane is active first
    EXPECT_EQ(enter(frame), std::vector<WPARAM>{character(31)});
    key(frame, VK_DOWN);
    EXPECT_EQ(enter(frame), std::vector<WPARAM>{character(0)});
    HWND c0_pane = pane(frame, "QVKeyC0CS");
    received.clear();
    SendMessageA(c0_pane, WM_LBUTTONDBLCLK, MK_LBUTTON, cell_point(27, 22, 14));
    EXPECT_EQ(performed(), std::vector<WPARAM>{character(27)});

    // The mode changes on the open window; its caption follows, and Enter on the C0 pane, still
    // active, types nothing.
    SendMessageA(frame, KM_CHARSETMODE, 1, 0);
    EXPECT_EQ(text_of(frame), "(01) - Config CS");
    EXPECT_TRUE(enter(frame).empty()) << "C0 in Config mode";
    SendMessageA(pane(frame, "QVKeyLEFTCS"), WM_LBUTTONDOWN, MK_LBUTTON, vt_cell(1));
    // The press also began a drag; releasing outside ends it over nothing, and the selection stays
    // for Enter: 0x21 gives 0xA1.
    SendMessageA(frame, WM_LBUTTONUP, 0, MAKELPARAM(WORD(-500), WORD(-500)));
    EXPECT_EQ(enter(frame), std::vector<WPARAM>{character(0x21 ^ 0x80)}) << "left pane in Config";

    // One F1 in each mode: 415 is the topic asked for in Config, 700 the one in Active.
    key(frame, VK_F1);
    SendMessageA(frame, KM_CHARSETMODE, 0, 0);
    key(frame, VK_F1);
    const auto help = kvt::testing::help_requests();
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].data, 415u);
    EXPECT_EQ(help[1].data, 700u);
    SendMessageA(frame, WM_CLOSE, 0, 0);
}

TEST_F(CharacterSet, SecondTableAddsTheRightPane) {
    HWND frame = open(KM_FAMILY_VT, 16, 0);
    EXPECT_EQ(text_of(frame), "(01) - Active Char Set");
    EXPECT_EQ(text_of(GetDlgItem(frame, 100)), "ISO-Latin1 Char Set");
    RECT outer{};
    GetWindowRect(frame, &outer);
    EXPECT_EQ(outer.right - outer.left, 2 * 22 + 2 * (3 * 10 + 10) + 20 + 24 + 6 * 10);
    HWND right_pane = pane(frame, "QVKeyRIGHTCS");
    ASSERT_NE(right_pane, nullptr);
    // The first and last cells stand for 0x20 and 0x7F, which the right table turns into 0x60 and
    // 0xBF.
    SendMessageA(right_pane, WM_LBUTTONDBLCLK, MK_LBUTTON, vt_cell(0));
    SendMessageA(right_pane, WM_LBUTTONDBLCLK, MK_LBUTTON, vt_cell(95));
    EXPECT_EQ(performed(), (std::vector<WPARAM>{character(0x40 + 0x20), character(0x40 + 0x7F)}));
    // Lets pending painting finish before the picture is taken.
    kvt::testing::pump_messages();
    const std::string png = std::string(KBDLAY32_TEST_OUTPUT_DIR) + "/charset_window.png";
    EXPECT_TRUE(kvt::testing::snapshot(frame, png));
    SendMessageA(frame, KM_CHARSETCLOSE, 0, 0);
}

TEST_F(CharacterSet, PcAnsiShowsOneFourteenColumnPane) {
    // National set 0 makes open ask for the second table, yet this family must show no right pane.
    HWND frame = open(KM_FAMILY_PCANSI, 0, 0);
    EXPECT_EQ(text_of(GetDlgItem(frame, 100)), "PC ANSI Character Set");
    EXPECT_EQ(pane(frame, "QVKeyRIGHTCS"), nullptr) << "even with a second table";
    HWND left_pane = pane(frame, "QVKeyLEFTCS");
    ASSERT_NE(left_pane, nullptr);
    RECT pane_rect{};
    GetClientRect(left_pane, &pane_rect);
    // Fourteen columns of 16 cells make 224, from 0x20 to 0xFF. The cells used below are multiples
    // of 16, each the top of its column, so a height of 1 is enough to hit them.
    const int width = (pane_rect.right - 4) / 14;
    SendMessageA(left_pane, WM_LBUTTONDOWN, MK_LBUTTON, cell_point(0, width, 1));
    // Up from cell 0 wraps to cell 223, which is 0x20 + 223 = 0xFF.
    key(frame, VK_UP);
    EXPECT_EQ(enter(frame), std::vector<WPARAM>{character(0xFF)}) << "224 cells up to 0xFF";
    received.clear();
    // Codes are typed untranslated here: cell 208 is 0xF0 and cell 32 is 0x40, where the left
    // table would have given 0xC0.
    SendMessageA(left_pane, WM_LBUTTONDBLCLK, MK_LBUTTON, cell_point(13 * 16, width, 1));
    SendMessageA(left_pane, WM_LBUTTONDBLCLK, MK_LBUTTON, cell_point(2 * 16, width, 1));
    SendMessageA(left_pane, WM_LBUTTONDBLCLK, MK_LBUTTON, cell_point(4 * 16, width, 1));
    EXPECT_EQ(performed(),
              (std::vector<WPARAM>{character(0xF0), character(0x40), character(0x60)}));
    kvt::testing::pump_messages();
    EXPECT_TRUE(kvt::testing::snapshot(frame, std::string(KBDLAY32_TEST_OUTPUT_DIR) +
                                                  "/charset_pcansi_window.png"));
    SendMessageA(frame, WM_CLOSE, 0, 0);
}

TEST_F(CharacterSet, CtrlCharsMenuSwitchesTheControlLabels) {
    HWND frame = open(KM_FAMILY_VT, 1, 1);
    HMENU menu = GetMenu(frame);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(GetMenuState(menu, IDM_CS_CTRL_KEYS, MF_BYCOMMAND) & MF_CHECKED);
    SendMessageA(frame, WM_COMMAND, IDM_CS_MNEMONICS, 0);
    EXPECT_EQ(record.ctrl_chars_as_keys, 0);
    EXPECT_TRUE(GetMenuState(menu, IDM_CS_MNEMONICS, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(menu, IDM_CS_CTRL_KEYS, MF_BYCOMMAND) & MF_CHECKED);
    SendMessageA(frame, WM_COMMAND, IDM_CS_CTRL_KEYS, 0);
    EXPECT_EQ(record.ctrl_chars_as_keys, 1);

    // F1 on a highlighted item: the command opens its help instead of acting.
    constexpr unsigned x_key_f1 = 67;
    HWND menu_window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       nullptr, nullptr);
    // F1 is held down while WM_ENTERIDLE arrives, as it would be over an open menu.
    ASSERT_TRUE(kvt::testing::inject_key(x_key_f1, true));
    kvt::testing::pump_messages(); // the key itself reaches the frame too
    // Forgets what the injected F1 itself set off in the frame, so that only the two help requests
    // checked below are counted.
    kvt::testing::clear_stand_in_records();
    SendMessageA(frame, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(menu_window));
    kvt::testing::inject_key(x_key_f1, false);
    SendMessageA(frame, WM_COMMAND, IDM_CS_MNEMONICS, 0);
    EXPECT_EQ(record.ctrl_chars_as_keys, 1);
    key(frame, VK_F1);
    const auto help = kvt::testing::help_requests();
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].data, 421u);
    EXPECT_EQ(help[1].data, 421u) << "Config mode's F1 remembers the last menu help";
    DestroyWindow(menu_window);
    SendMessageA(frame, WM_CLOSE, 0, 0);
}

TEST_F(CharacterSet, OnlyTheUsersCloseOfAnActiveWindowNotifies) {
    struct Case {
        int mode;
        UINT close;
        bool notice;
    };
    // A Config window, or a close asked for with KM_CHARSETCLOSE, goes without notice to the
    // terminal.
    const Case cases[] = {{0, WM_CLOSE, true}, {1, WM_CLOSE, false}, {0, KM_CHARSETCLOSE, false}};
    for (const Case& c : cases) {
        HWND frame = open(KM_FAMILY_VT, 0, c.mode);
        HWND left_pane = pane(frame, "QVKeyLEFTCS");
        received.clear();
        SendMessageA(frame, c.close, 0, 0);
        kvt::testing::pump_messages();
        EXPECT_FALSE(IsWindow(frame));
        EXPECT_FALSE(IsWindow(left_pane));
        const bool noticed = !received.empty() && received[0].message == KM_CHARSETCLOSE;
        EXPECT_EQ(noticed, c.notice) << c.mode << " " << c.close;
    }
}

TEST_F(CharacterSet, ConfigDragBindsTheCharacterWithItsCapsMark) {
    // Writing a file creates the CFG directory, which copy_file needs to exist.
    kvt::testing::write_root_file("c/CFG/placeholder", "");
    std::filesystem::copy_file(std::string(KBDLAY32_MAP_DIR) + "/US101.KQV",
                               kvt::testing::root_dir() + "/c/CFG/US101.KQV",
                               std::filesystem::copy_options::overwrite_existing);
    char path[KM_NAME_SIZE] = "C:\\CFG\\US101.KQV";
    ASSERT_EQ(setup_map(nullptr, &record, path), 1);
    for (int c = 0; c < 128; ++c) left[c] = BYTE(c ^ 0x80); // the map load read real tables
    HWND keyboard = create_keyboard(&record, 0, terminal, terminal, 1);
    ASSERT_NE(keyboard, nullptr);
    HWND client = FindWindowExA(keyboard, nullptr, "QVKeyClient", nullptr);
    // Finds the key by its label; its entry sits at index 0x10 of the key map.
    HWND q_key = nullptr;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (text_of(child) == "q") q_key = child;
    ASSERT_NE(q_key, nullptr);
    const KEYMAPENTRY q_entry = record.key_map[0x10];

    HWND frame = open(KM_FAMILY_VT, 6, 1);
    HWND left_pane = pane(frame, "QVKeyLEFTCS");
    // Released over the desktop: nothing is bound, not even when the pointer later crosses a key.
    SendMessageA(left_pane, WM_LBUTTONDOWN, MK_LBUTTON, vt_cell('a' - 0x20));
    // The press in the pane gives the capture to the frame, so the release goes to the frame in
    // its own client coordinates.
    EXPECT_EQ(GetCapture(), frame);
    SendMessageA(frame, WM_LBUTTONUP, 0, MAKELPARAM(WORD(-600), WORD(-600)));
    EXPECT_EQ(GetCapture(), nullptr);
    // A move over the key would complete a binding left pending by the release.
    SendMessageA(q_key, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(record.key_map[0x10], q_entry);
    // Released over the q key: it now sends the table's byte for a, inverted by Caps Lock.
    SendMessageA(left_pane, WM_LBUTTONDOWN, MK_LBUTTON, vt_cell('a' - 0x20));
    RECT key_rect{};
    GetWindowRect(q_key, &key_rect);
    // The key's centre in screen coordinates is converted for the frame; WORD keeps the low 16
    // bits, so negative offsets survive packing.
    POINT drop{(key_rect.left + key_rect.right) / 2, (key_rect.top + key_rect.bottom) / 2};
    ScreenToClient(frame, &drop);
    SendMessageA(frame, WM_LBUTTONUP, 0, MAKELPARAM(WORD(drop.x), WORD(drop.y)));
    kvt::testing::pump_messages();
    EXPECT_EQ(record.key_map[0x10], character('a' ^ 0x80) | KME_CAPS);
    EXPECT_TRUE(performed().empty());
    SendMessageA(frame, KM_CHARSETCLOSE, 0, 0);
    // The answer has to be set up before the close that brings up the question box.
    kvt::testing::answer_with_button("(01) - Keyboard File", IDNO);
    SendMessageA(keyboard, KM_KEYBOARDCLOSE, 0, 0);
}

} // namespace
