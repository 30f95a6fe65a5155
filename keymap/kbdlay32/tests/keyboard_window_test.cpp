// The keyboard window driven as the terminal and the user drive it: Active keys sent to the
// terminal, the shift boxes, the edit operations with their undo, drag and drop between keys,
// saving and closing.
#include "mapper_windows.h"
#include "win/gdi.h"
#include "windows/mapper_ids.h"

using namespace mapper_test;
using kbdlay32::SlotOfKeyCode;

namespace {

constexpr int key_a = 0x1E, key_b = 0x30, key_caps = 0x3A, key_num = 0x65, key_scroll = 0x46;

class KeyboardWindow : public MapperWindowTest {
  protected:
    void SetUp() override {
        MapperWindowTest::SetUp();
        load_map("US101.KQV");
    }
    bool checked(int id) const {
        return SendMessageA(GetDlgItem(keyboard, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    bool enabled(int id) const { return IsWindowEnabled(GetDlgItem(keyboard, id)) != FALSE; }
    void focus_key(int key_code) {
        // A press in Config mode focuses the key and starts a drag that a release there cancels.
        kvt::testing::click(key(key_code), POINT{4, 4});
        kvt::testing::pump_messages();
    }
};

TEST_F(KeyboardWindow, ActiveKeysAreSentExceptCapsAndNumLock) {
    ASSERT_NE(open_keyboard(0), nullptr);
    EXPECT_EQ(text_of(keyboard), "(01) - Active US101.KQV");
    for (int code : {key_a, key_caps, key_num, key_scroll}) kvt::testing::click(key(code), {4, 4});
    kvt::testing::pump_messages();
    const auto sent = received_of(KM_DOKEY);
    // The VT map's Num Lock key holds PF1, which is sent; the Caps Lock entry is not.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].wp, record.key_map[key_a]);
    EXPECT_EQ(sent[0].lp, 0);
    EXPECT_EQ(sent[1].wp, WPARAM(KME_MAKE(KMK_FUNCTION, 41)));
    EXPECT_EQ(sent[2].wp, WPARAM(KME_MAKE(KMK_LOCK, 2)));
    // With the Num Lock entry on its key, that key sends nothing either.
    record.key_map[key_num] = KME_MAKE(KMK_LOCK, 1);
    received().clear();
    kvt::testing::click(key(key_num), {4, 4});
    kvt::testing::pump_messages();
    EXPECT_TRUE(received_of(KM_DOKEY).empty());
    // Shift relabels the keys: the A key shows its shifted entry.
    EXPECT_EQ(text_of(key(key_a)), "a");
    command(keyboard, IDC_SHIFT);
    EXPECT_EQ(text_of(key(key_a)), "A");
}

// The Active keyboard and keypad have no menu: Alt and a letter typed there open the menu of the
// terminal they type into, and on the keyboard the Alt still ticks its box. The Config keyboard
// opens its own menu (two Escapes queued behind the keys end its loop) and the terminal's stays
// shut.
TEST_F(KeyboardWindow, AltAndALetterInAnActiveWindowOpenTheTerminalsMenu) {
    constexpr unsigned x_key_f = 41, x_key_escape = 9;
    using kvt::testing::inject_key;
    const auto alt_and_f = [&](int escapes_after) {
        received().clear();
        ASSERT_TRUE(inject_key(kvt::testing::x_key_left_alt, true));
        ASSERT_TRUE(inject_key(x_key_f, true));
        ASSERT_TRUE(inject_key(x_key_f, false));
        ASSERT_TRUE(inject_key(kvt::testing::x_key_left_alt, false));
        for (int i = 0; i < escapes_after; ++i) {
            ASSERT_TRUE(inject_key(x_key_escape, true));
            ASSERT_TRUE(inject_key(x_key_escape, false));
        }
        kvt::testing::pump_messages();
    };
    const auto menu_keys = [] {
        std::vector<LPARAM> keys;
        for (const Message& m : received_of(WM_SYSCOMMAND))
            if ((m.wp & 0xFFF0) == SC_KEYMENU) keys.push_back(m.lp);
        return keys;
    };

    ASSERT_NE(open_keyboard(0), nullptr);
    SetFocus(key(key_a));
    alt_and_f(0);
    EXPECT_EQ(menu_keys(), std::vector<LPARAM>{'f'}) << "from the Active keyboard";
    EXPECT_TRUE(checked(IDC_ALT));
    DestroyWindow(keyboard);

    write_keypad("PAD.DQV", 2, 2);
    std::snprintf(record.pad_file_name, KM_NAME_SIZE, "C:\\MAPS\\PAD.DQV");
    ASSERT_NE(open_keypad(0), nullptr);
    SetFocus(cell(0));
    alt_and_f(0);
    EXPECT_EQ(menu_keys(), std::vector<LPARAM>{'f'}) << "from the Active keypad";
    DestroyWindow(keypad);

    ASSERT_NE(open_keyboard(1), nullptr);
    SetFocus(key(key_a));
    alt_and_f(2);
    EXPECT_TRUE(menu_keys().empty()) << "the Config keyboard gave its menu key away";
    EXPECT_TRUE(IsWindow(keyboard));
}

TEST_F(KeyboardWindow, CtrlThenAltGivesAltGrExceptOnTheSmallKeyboard) {
    ASSERT_NE(open_keyboard(1, 9), nullptr);
    EXPECT_EQ(text_of(keyboard), "(10) - Config US101.KQV");
    command(keyboard, IDC_CTRL);
    command(keyboard, IDC_ALT);
    EXPECT_TRUE(checked(IDC_ALT_GR));
    EXPECT_FALSE(checked(IDC_CTRL));
    EXPECT_FALSE(checked(IDC_ALT));
    EXPECT_FALSE(enabled(IDC_CTRL));
    EXPECT_FALSE(enabled(IDC_ALT));
    command(keyboard, IDC_ALT_GR);
    EXPECT_TRUE(enabled(IDC_CTRL) && enabled(IDC_ALT));
    DestroyWindow(keyboard);

    load_map("US84.KQV");
    ASSERT_NE(open_keyboard(1, 31), nullptr);
    EXPECT_EQ(text_of(keyboard).substr(0, 7), "(32) - ");
    command(keyboard, IDC_CTRL);
    command(keyboard, IDC_ALT);
    EXPECT_TRUE(checked(IDC_CTRL) && checked(IDC_ALT));
    EXPECT_FALSE(checked(IDC_ALT_GR));
    EXPECT_FALSE(enabled(IDC_ALT_GR));
}

TEST_F(KeyboardWindow, CutPasteOfAScriptAndUndoRestoreKeysAndBuffer) {
    const char script[] = "C:\\SCRIPTS\\LOGIN.SQV";
    const int index = kbdlay32::AddName(
        names, std::span(reinterpret_cast<const BYTE*>(script), sizeof script), KNK_SCRIPT, 0);
    record.key_map[key_a] = KME_MAKE(KMK_SCRIPT, index);
    const KEYMAPENTRY old_b = record.key_map[key_b];
    ASSERT_NE(open_keyboard(1), nullptr);
    HWND buffer = GetDlgItem(keyboard, IDC_KEY_BUFFER);

    focus_key(key_a);
    command(keyboard, IDM_CUT);
    EXPECT_EQ(record.key_map[key_a], KM_UNASSIGNED_KEY);
    EXPECT_EQ(text_of(key(key_a)), "");
    EXPECT_NE(text_of(buffer), "");
    focus_key(key_b);
    command(keyboard, IDM_PASTE);
    const KEYMAPENTRY pasted = record.key_map[key_b];
    ASSERT_EQ(KME_KIND(pasted), KMK_SCRIPT);
    EXPECT_NE(KME_VALUE(pasted), index); // a record of its own
    char copy[KN_DATA_SIZE] = {};
    ASSERT_EQ(GetName(&names, KME_VALUE(pasted), copy, sizeof copy, nullptr, nullptr),
              int(sizeof script));
    EXPECT_STREQ(copy, script);

    command(keyboard, IDM_UNDO);
    EXPECT_EQ(record.key_map[key_b], old_b);
    command(keyboard, IDM_UNDO);
    EXPECT_EQ(record.key_map[key_a], KME_MAKE(KMK_SCRIPT, index));
    EXPECT_EQ(text_of(buffer), "");
    const UINT undo_state = GetMenuState(GetMenu(keyboard), IDM_UNDO, MF_BYCOMMAND);
    EXPECT_TRUE(undo_state & MF_GRAYED);
}

TEST_F(KeyboardWindow, ProtectedKeysAndTheNumLockRule) {
    ASSERT_NE(open_keyboard(1), nullptr);
    // Restore NumLock puts Num Lock back on its key in the current plane and moves there.
    focus_key(key_a);
    command(keyboard, IDM_RESTORE_NUMLOCK);
    EXPECT_EQ(record.key_map[key_num], KME_MAKE(KMK_LOCK, 1));
    EXPECT_EQ(GetFocus(), key(key_num));
    command(keyboard, IDM_COPY); // the Num Lock entry into the buffer
    const KEYMAPENTRY a = record.key_map[key_a];
    focus_key(key_a);
    command(keyboard, IDM_PASTE); // only the Num Lock key may hold it
    EXPECT_EQ(record.key_map[key_a], a);
    focus_key(key_caps);
    command(keyboard, IDM_CUT);
    EXPECT_EQ(record.key_map[key_caps], KME_MAKE(KMK_LOCK, 0));

    command(keyboard, IDC_SHIFT);
    focus_key(key_a);
    command(keyboard, IDM_RESTORE_NUMLOCK);
    EXPECT_EQ(record.key_map[KMP_SHIFT + key_num], KME_MAKE(KMK_LOCK, 1));
}

TEST_F(KeyboardWindow, ExchangeTradesKeyAndBufferAndRefusesProtectedKeysAndMisplacedNumLock) {
    ASSERT_NE(open_keyboard(1), nullptr);
    HWND buffer = GetDlgItem(keyboard, IDC_KEY_BUFFER);
    const KEYMAPENTRY a = record.key_map[key_a], b = record.key_map[key_b];
    focus_key(key_a);
    command(keyboard, IDM_COPY);
    focus_key(key_b);
    command(keyboard, IDM_EXCHANGE);
    EXPECT_EQ(record.key_map[key_b], a);
    EXPECT_EQ(text_of(key(key_b)), "a");
    EXPECT_EQ(text_of(buffer), "b") << "the key's old entry is in the buffer";
    command(keyboard, IDM_UNDO);
    EXPECT_EQ(record.key_map[key_b], b);
    EXPECT_EQ(text_of(buffer), "a") << "Undo puts the buffer back too";

    const KEYMAPENTRY caps = record.key_map[key_caps];
    focus_key(key_caps);
    command(keyboard, IDM_EXCHANGE);
    EXPECT_EQ(record.key_map[key_caps], caps);
    EXPECT_EQ(text_of(buffer), "a");

    // Num Lock in the buffer goes only onto the Num Lock key.
    command(keyboard, IDM_RESTORE_NUMLOCK); // focuses the Num Lock key
    command(keyboard, IDM_COPY);
    focus_key(key_a);
    command(keyboard, IDM_EXCHANGE);
    EXPECT_EQ(record.key_map[key_a], a);
    EXPECT_EQ(record.key_map[key_num], KME_MAKE(KMK_LOCK, 1));
}

TEST_F(KeyboardWindow, OnlyFifteenStepsCanBeUndoneAndTheOverflowCountsAsAChange) {
    ASSERT_NE(open_keyboard(1), nullptr);
    focus_key(key_a);
    for (int i = 0; i < 16; ++i) command(keyboard, IDM_COPY);
    for (int i = 0; i < 15; ++i) command(keyboard, IDM_UNDO);
    EXPECT_TRUE(GetMenuState(GetMenu(keyboard), IDM_UNDO, MF_BYCOMMAND) & MF_GRAYED);
    kvt::testing::answer_with_button("File US101.KQV has been modified. Save it before exit?",
                                     IDNO);
    SendMessageA(keyboard, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(keyboard));
    bool asked = false;
    for (const auto& shown : kvt::testing::shown_dialogs())
        asked = asked || shown.message.find("has been modified") != std::string::npos;
    EXPECT_TRUE(asked);
}

TEST_F(KeyboardWindow, DraggingAKeyOntoAnotherBindsItThere) {
    ASSERT_NE(open_keyboard(1), nullptr);
    const KEYMAPENTRY a = record.key_map[key_a];
    drag(key(key_a), key(key_b));
    EXPECT_EQ(record.key_map[key_b], a);
    EXPECT_EQ(record.key_map[key_a], a);
    // A drag released where it began binds nothing; one onto the Caps Lock key is refused.
    const KEYMAPENTRY caps = record.key_map[key_caps];
    drag(key(key_b), key(key_b));
    drag(key(key_a), key(key_caps));
    EXPECT_EQ(record.key_map[key_caps], caps);
    command(keyboard, IDM_UNDO);
    EXPECT_NE(record.key_map[key_b], a);
}

TEST_F(KeyboardWindow, TheDragCursorsAreTheLibrarysOwn) {
    // The no-drop sign has its hot spot at its centre, the copy arrow at its tip.
    struct Case {
        const char* name;
        DWORD x_hot, y_hot;
    };
    for (const Case& c : {Case{"QVStopCursor", 15, 15}, Case{"QVCopyCursor", 0, 0}}) {
        HCURSOR cursor = LoadCursorA(library.module, c.name);
        ASSERT_NE(cursor, nullptr) << c.name;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(cursor, &info)) << c.name;
        EXPECT_FALSE(info.fIcon) << c.name;
        EXPECT_EQ(info.xHotspot, c.x_hot) << c.name;
        EXPECT_EQ(info.yHotspot, c.y_hot) << c.name;
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
    }
}

TEST_F(KeyboardWindow, ClosingAChangedMapWithNoReadsTheFileAgain) {
    ASSERT_NE(open_keyboard(1), nullptr);
    const KEYMAPENTRY saved_b = record.key_map[key_b];
    drag(key(key_a), key(key_b));
    ASSERT_NE(record.key_map[key_b], saved_b);
    kvt::testing::answer_with_button("File US101.KQV has been modified. Save it before exit?",
                                     IDNO);
    SendMessageA(keyboard, WM_CLOSE, 0, 0);
    kvt::testing::pump_messages();
    EXPECT_EQ(record.key_map[key_b], saved_b);
    const auto notices = received_of(KM_KEYBOARDCLOSE);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wp, 1u);
}

TEST_F(KeyboardWindow, SavingADefaultFileAsksAndNoGoesToSaveAs) {
    ASSERT_NE(open_keyboard(1), nullptr);
    drag(key(key_a), key(key_b));
    kvt::testing::answer_with_button("US101.KQV is a default keyboard file. Replace it?", IDNO);
    kvt::testing::answer_dialog("(01) - Save Keyboard File", [](kvt::testing::DialogAnswer& a) {
        a.set_text(edt1, "MINE.KQV");
        a.press(IDOK);
    });
    command(keyboard, IDM_SAVE);
    EXPECT_STREQ(record.key_file_name, "MINE.KQV");
    EXPECT_EQ(text_of(keyboard), "(01) - Config MINE.KQV");
    ASSERT_TRUE(std::filesystem::exists(maps_dir() + "/MINE.KQV"));
    const std::string bytes = kvt::testing::read_file(maps_dir() + "/MINE.KQV");
    const auto decoded = kbdlay32::DecodeKeyMapFile(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), KM_FAMILY_VT);
    ASSERT_EQ(decoded.result, kbdlay32::DecodeResult::ok);
    EXPECT_EQ(decoded.contents.entries[key_b], record.key_map[key_a]);
    // Saved: nothing to ask at close.
    kvt::testing::clear_dialog_answers();
    SendMessageA(keyboard, WM_CLOSE, 0, 0);
    for (const auto& shown : kvt::testing::shown_dialogs())
        EXPECT_EQ(shown.message.find("has been modified"), std::string::npos);
}

TEST_F(KeyboardWindow, NationalListChoosesTheSetAndSwissFollowsTheLayout) {
    struct Case {
        int item;
        int layout;
        int national_set;
    };
    const Case cases[] = {{0, 16, 1}, {10, 16, 0}, {7, 16, 16}, {14, 14, 9}, {14, 15, 10}};
    ASSERT_NE(open_keyboard(1), nullptr);
    HWND list = GetDlgItem(keyboard, IDC_NATIONAL_SET);
    ASSERT_NE(list, nullptr);
    for (const Case& c : cases) {
        record.layout = WORD(c.layout);
        SendMessageA(list, CB_SETCURSEL, WPARAM(c.item), 0);
        SendMessageA(keyboard, WM_COMMAND, MAKEWPARAM(IDC_NATIONAL_SET, CBN_SELCHANGE),
                     LPARAM(list));
        EXPECT_EQ(record.national_set, c.national_set) << c.item << " " << c.layout;
    }
}

TEST_F(KeyboardWindow, ArrowsHomeAndEndMoveAlongTheDrawing) {
    ASSERT_NE(open_keyboard(0), nullptr);
    focus_key(key_a);
    received().clear();
    auto press = [&](WPARAM vk) { SendMessageA(GetFocus(), WM_KEYDOWN, vk, 0); };
    press(VK_RIGHT);
    EXPECT_EQ(GetFocus(), key(0x1F)); // S
    press(VK_HOME);
    EXPECT_EQ(GetFocus(), key(0x3A)); // Caps Lock starts the row
    press(VK_UP);
    EXPECT_EQ(GetFocus(), key(0x0F)); // Tab
    press(VK_END);
    EXPECT_EQ(GetFocus(), key(0x4E)); // the row ends in the pad's +
    press(VK_RETURN);
    kvt::testing::pump_messages();
    ASSERT_EQ(received_of(KM_DOKEY).size(), 1u);
}

} // namespace
