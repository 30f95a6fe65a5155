// The function-list window driven headless through the library as the terminal loads it: its
// lists, selection moves, performing in Active mode, dragging onto the keyboard window in Config
// mode, mode changes, help and closing.
#include "list_window_fixture.h"

#include "testing/dialog_answer.h"
#include "testing/snapshot.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace list_window_test;

namespace {

// Drives function-list windows by message and judges them by what the terminal window is sent, by
// captions, beeps and help requests, and by the key map they edit. A list opens on the record and
// terminal held by the base fixture, in mode 0 for Active or 1 for Config. In Active mode the
// selection is read by performing it, so the received messages must be emptied before a new
// measurement; in Config mode a drag writes into the shared record instead. Tests address VT cells
// by position, counting the empty ones, whereas function codes skip them.
constexpr int create_list_ordinal = 9;

constexpr KEYMAPENTRY function(int code) {
    return KME_MAKE(KMK_FUNCTION, code);
}

struct FunctionList : ListWindowTest {
    FunctionList() : ListWindowTest(create_list_ordinal) {}

    // The family goes into the record first, since that record is what the new list is given. The
    // caption shows the session plus one: session 0 gives (01) and session 9 gives (10).
    HWND open(int family, int mode, int session = 0) {
        record.family = WORD(family);
        HWND list = create_window(&record, session, terminal, terminal, mode);
        EXPECT_NE(list, nullptr);
        return list;
    }
    static void key(HWND list, WPARAM vk) { SendMessageA(list, WM_KEYDOWN, vk, 0); }
    // Enter performs the selection; the entry the terminal was asked to perform.
    WPARAM selection(HWND list) {
        // Keys performed in earlier steps would otherwise be counted too. Any number of performed
        // keys other than one gives -1, so a Config list, where Enter performs nothing, cannot be
        // read this way.
        received.clear();
        key(list, VK_RETURN);
        const auto keys = performed();
        return keys.size() == 1 ? keys[0] : WPARAM(-1);
    }
};

// Client point inside item i of a list with the given cell size and items per column.
LPARAM item_point(int item, int per_column, int width, int height) {
    // Cells run down a column before the next column starts. With 15 to a column and cells of 46
    // by 14, item 16 is column 1, row 1, so x = 46 + 6 = 52 and y = 14 + 5 = 19.
    return MAKELPARAM((item / per_column) * width + 6, (item % per_column) * height + 5);
}
LPARAM vt_item(int item) {
    return item_point(item, 15, 46, 14);
}

TEST_F(FunctionList, VtSelectionSkipsEmptyCellsAndWraps) {
    HWND list = open(KM_FAMILY_VT, 0);
    EXPECT_EQ(text_of(list), "(01) - Active Function List");
    EXPECT_EQ(selection(list), function(1)) << "F6 first";
    key(list, VK_UP);
    EXPECT_EQ(selection(list), function(68)) << "Up from F6 wraps to AnsBk";
    key(list, VK_UP);
    EXPECT_EQ(selection(list), function(66)) << "HoldScr; Break is not listed";
    key(list, VK_DOWN);
    EXPECT_EQ(selection(list), function(68));
    key(list, VK_DOWN);
    EXPECT_EQ(selection(list), function(1)) << "Down from AnsBk wraps to F6";

    // Before the empty cell 44 the code is the position plus one, as with cell 31 and
    // function(32); just past it the two agree, so cell 45 holds function(45).
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, vt_item(45)); // Num0, below the empty cell
    SendMessageA(list, WM_LBUTTONUP, 0, vt_item(45));
    EXPECT_EQ(selection(list), function(45));
    key(list, VK_UP);
    EXPECT_EQ(selection(list), function(44)) << "the empty cell after PF4 is skipped";
    // Cell 59 ends the fourth column: 59 / 15 = 3 and 59 % 15 = 14. The earlier selection has to
    // survive the click, so Enter still performs function(44).
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, vt_item(59)); // the empty cell after Enter
    EXPECT_EQ(selection(list), function(44)) << "clicking an empty cell selects nothing";
    DestroyWindow(list);
}

TEST_F(FunctionList, ActiveClickSelectsAndDoubleClickPerforms) {
    HWND list = open(KM_FAMILY_VT, 0);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, vt_item(16)); // SftF7
    SendMessageA(list, WM_LBUTTONUP, 0, vt_item(16));
    EXPECT_TRUE(performed().empty()) << "a single click only selects";
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, vt_item(31)); // Insert
    EXPECT_EQ(performed(), std::vector<WPARAM>{function(32)});

    // Emptied here so that the check after the mode change covers Q, Backspace, both F1 presses
    // and Enter.
    received.clear();
    key(list, 'Q');
    key(list, VK_BACK);
    EXPECT_EQ(kvt::testing::beeps().size(), 2u);
    key(list, VK_F1);
    // The open window takes its new mode from wParam, so caption and help topic change without a
    // new window: F1 asks for 416 before this message and 701 after it.
    SendMessageA(list, KM_FNLISTMODE, 1, 0);
    EXPECT_EQ(text_of(list), "(01) - Config Function List");
    key(list, VK_F1);
    key(list, VK_RETURN);
    EXPECT_TRUE(performed().empty()) << "Enter performs only in Active mode";
    const auto help = kvt::testing::help_requests();
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].data, 416u);
    EXPECT_EQ(help[1].data, 701u);
    kvt::testing::pump_messages();
    const std::string png = std::string(KBDLAY32_TEST_OUTPUT_DIR) + "/fnlist_window.png";
    EXPECT_TRUE(kvt::testing::snapshot(list, png));
    DestroyWindow(list);
}

// Alt and a letter over the Active list, which has no menu, open the terminal's menu; over the
// Config list, which edits for Setup, they stay the list's own (a beep).
TEST_F(FunctionList, AltAndALetterOpenTheTerminalsMenuInActiveModeOnly) {
    // The system uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
    // before the comparison. For SC_KEYMENU the lParam carries the character typed.
    const auto menu_keys = [] {
        std::vector<LPARAM> keys;
        for (const Received& r : received)
            if (r.message == WM_SYSCOMMAND && (r.wParam & 0xFFF0) == SC_KEYMENU)
                keys.push_back(r.lParam);
        return keys;
    };
    // KF_ALTDOWN belongs to the high word of lParam; shifted by 16 it becomes bit 29, which marks
    // a WM_SYSCHAR as typed with Alt down.
    const LPARAM alt_held = LPARAM(KF_ALTDOWN) << 16;
    for (const int mode : {0, 1}) {
        // Records are emptied on each pass, so the single beep expected of the Config list cannot
        // be left over from the Active one.
        received.clear();
        kvt::testing::clear_stand_in_records();
        HWND list = open(KM_FAMILY_VT, mode);
        SendMessageA(list, WM_SYSCHAR, 'f', alt_held);
        if (mode == 0) {
            EXPECT_EQ(menu_keys(), std::vector<LPARAM>{'f'});
        } else {
            EXPECT_TRUE(menu_keys().empty()) << "the Config list gave its menu key away";
            EXPECT_EQ(kvt::testing::beeps().size(), 1u);
        }
        DestroyWindow(list);
    }
}

TEST_F(FunctionList, PcAnsiListHasSixtyItemsInColumnsOfTwelve) {
    HWND list = open(KM_FAMILY_PCANSI, 0, 9);
    EXPECT_EQ(text_of(list), "(10) - Active Function List");
    RECT frame{};
    GetWindowRect(list, &frame);
    // Sixty items at 12 to a column fill five columns, so a cell is a fifth of the window width
    // less 22.
    const int cell_width = (frame.right - frame.left - 22) / 5;
    ASSERT_GT(cell_width, 0);
    EXPECT_EQ(selection(list), function(1));
    key(list, VK_UP);
    EXPECT_EQ(selection(list), function(60)) << "Insert is the last of 60";
    key(list, VK_DOWN);
    EXPECT_EQ(selection(list), function(1));
    received.clear();
    // Items 12 and 48 head the second and fifth columns, so their row is 0 and the cell height of
    // 1 passed here has no effect. The code is again the position plus one: 13 and 49.
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, item_point(12, 12, cell_width, 1));
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, item_point(48, 12, cell_width, 1));
    EXPECT_EQ(performed(), (std::vector<WPARAM>{function(13), function(49)})) << "S-F1, Home";
    DestroyWindow(list);
}

TEST_F(FunctionList, OnlyTheUsersCloseOfAnActiveListNotifies) {
    struct Case {
        int mode;
        UINT close;
        bool notice;
    };
    // A close that arrives as KM_FNLISTCLOSE sends no notice back, and neither does closing a
    // Config list.
    const Case cases[] = {{0, WM_CLOSE, true}, {1, WM_CLOSE, false}, {0, KM_FNLISTCLOSE, false}};
    for (const Case& c : cases) {
        HWND list = open(KM_FAMILY_VT, c.mode);
        received.clear();
        SendMessageA(list, c.close, 0, 0);
        kvt::testing::pump_messages();
        EXPECT_FALSE(IsWindow(list));
        // The notice has to be the first message the terminal gets after the clear, which is why
        // the clear comes once the window is open.
        const bool noticed = !received.empty() && received[0].message == KM_FNLISTCLOSE;
        EXPECT_EQ(noticed, c.notice) << c.mode << " " << c.close;
    }
    // The rectangle saved at the close places the next list.
    HWND list = open(KM_FAMILY_VT, 1);
    SetWindowPos(list, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(list, WM_CLOSE, 0, 0);
    list = open(KM_FAMILY_VT, 1);
    RECT at{};
    GetWindowRect(list, &at);
    EXPECT_EQ(at.left, 300);
    EXPECT_EQ(at.top, 200);
    SendMessageA(list, WM_CLOSE, 0, 0);
}

TEST_F(FunctionList, ConfigDragBindsTheFunctionToAKeyOfTheKeyboard) {
    // copy_file does not create the target folder, so a file is written there first.
    kvt::testing::write_root_file("c/CFG/placeholder", "");
    std::filesystem::copy_file(std::string(KBDLAY32_MAP_DIR) + "/US101.KQV",
                               kvt::testing::root_dir() + "/c/CFG/US101.KQV",
                               std::filesystem::copy_options::overwrite_existing);
    char path[KM_NAME_SIZE] = "C:\\CFG\\US101.KQV";
    ASSERT_EQ(setup_map(nullptr, &record, path), 1);
    HWND keyboard = create_keyboard(&record, 0, terminal, terminal, 1);
    ASSERT_NE(keyboard, nullptr);
    HWND client = FindWindowExA(keyboard, nullptr, "QVKeyClient", nullptr);
    ASSERT_NE(client, nullptr);
    // Keys are child controls of the client window, found here by caption. The scan code of this
    // one, 0x1E, is also its index among the unshifted entries of key_map.
    HWND a_key = nullptr;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (text_of(child) == "a") a_key = child;
    ASSERT_NE(a_key, nullptr);
    ASSERT_EQ(record.key_map[0x1E], KME_MAKE(KMK_CHARACTER, 'a') | KME_CAPS);

    HWND list = open(KM_FAMILY_VT, 1);
    // Releases the button at the centre of the target. The message goes to the list, not the
    // target, because the list holds the capture, so the point is converted to the list's client
    // coordinates and may be negative.
    auto release_over = [&](HWND target) {
        RECT key_rect{};
        GetWindowRect(target, &key_rect);
        POINT drop{(key_rect.left + key_rect.right) / 2, (key_rect.top + key_rect.bottom) / 2};
        ScreenToClient(list, &drop);
        SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(WORD(drop.x), WORD(drop.y)));
        kvt::testing::pump_messages();
    };
    // Released over the desktop: nothing is bound.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, vt_item(2)); // F8
    EXPECT_EQ(GetCapture(), list);
    // A negative coordinate travels as its low 16 bits: -400 becomes 0xFE70.
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(WORD(-400), WORD(-400)));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(record.key_map[0x1E], KME_MAKE(KMK_CHARACTER, 'a') | KME_CAPS);
    // Released over the list itself, above the a key of the keyboard behind it: no drop.
    RECT list_rect{}, a_rect{};
    GetWindowRect(list, &list_rect);
    GetWindowRect(a_key, &a_rect);
    // Puts the list's corner 20 pixels above and left of the key, so the key's centre lies under
    // the list.
    SetWindowPos(list, nullptr, a_rect.left - 20, a_rect.top - 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, vt_item(2));
    release_over(a_key);
    EXPECT_EQ(record.key_map[0x1E], KME_MAKE(KMK_CHARACTER, 'a') | KME_CAPS);
    // The list must be moved off the key again, or the next release would land on the list itself.
    SetWindowPos(list, nullptr, list_rect.left, list_rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Released over the a key: the key now performs F8.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, vt_item(2));
    release_over(a_key);
    EXPECT_EQ(record.key_map[0x1E], function(3));
    EXPECT_EQ(text_of(a_key), "F8");
    EXPECT_TRUE(performed().empty()) << "dragging performs nothing";
    SendMessageA(list, KM_FNLISTCLOSE, 0, 0);
    // The answer must be in place before the close is sent, because SendMessage does not return
    // until the close has been handled.
    kvt::testing::answer_with_button("(01) - Keyboard File", IDNO);
    SendMessageA(keyboard, KM_KEYBOARDCLOSE, 0, 0);
}

} // namespace
