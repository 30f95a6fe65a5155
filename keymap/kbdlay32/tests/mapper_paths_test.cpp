// The keyboard and keypad windows' paths that go through the menu loop and the file dialogs: F1 on
// a menu item, hiding and showing with the terminal, and Open, International and New.
#include "mapper_windows.h"
#include "windows/mapper_ids.h"
#include "windows/mapper_ids_b.h"
#include "windows/session_map_loading.h"

#include <filesystem>
#include <initializer_list>

using namespace mapper_test;
using kvt::testing::answer_dialog;
using kvt::testing::answer_with_button;
using kvt::testing::DialogAnswer;

namespace {

// The X keycode that inject_key takes for the physical F1 key; the window messages in these tests
// carry VK_F1 instead, and the two are not interchangeable.
constexpr unsigned x_key_f1 = 67;

class MapperPaths : public MapperWindowTest {
  protected:
    void SetUp() override {
        MapperWindowTest::SetUp();
        kvt::testing::clear_stand_in_records();
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\MAPS\\\n");
        load_map("US101.KQV");
    }
    void TearDown() override {
        // Function lists, character sets, help windows and whatever else a test opened are
        // destroyed here. The terminal and the two windows held in the fixture's own members are
        // left to the base TearDown, so a test that opens a keypad by menu command must store it
        // in keypad.
        for (HWND w : top_level_of_class(nullptr))
            if (w != terminal && w != keyboard && w != keypad) DestroyWindow(w);
        MapperWindowTest::TearDown();
    }

    // The top-level windows of a class (all of them for none).
    static std::vector<HWND> top_level_of_class(const char* cls) {
        // EnumWindows takes a plain function pointer, so its lambda cannot capture; the class
        // sought and the list being filled travel through LPARAM as a pointer to this struct,
        // which outlives the call.
        struct Search {
            const char* cls;
            std::vector<HWND> found;
        } search{cls, {}};
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(lp);
                char name[64] = {};
                GetClassNameA(w, name, sizeof name);
                // A null class takes every window. Hidden windows are enumerated too, so a count
                // made with this does not depend on visibility.
                if (!s.cls || same_name(name, s.cls)) s.found.push_back(w);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // Gives null both for no window and for more than one, so a caller that asserts the result
    // also catches a companion window opened twice.
    static HWND only_of_class(const char* cls) {
        const auto found = top_level_of_class(cls);
        return found.size() == 1 ? found.front() : nullptr;
    }

    // Opens the window's menu from the keyboard, walks it with the keys given and holds F1
    // while the item is highlighted, as a user asking for help on it does.
    static void f1_on_menu_item(HWND window, std::initializer_list<WPARAM> keys) {
        SetFocus(window);
        // The key has to be down, not just sent as a message, while the menu loop runs; it stays
        // held until the loop has ended.
        ASSERT_TRUE(kvt::testing::inject_key(x_key_f1, true));
        kvt::testing::pump_messages(); // F1 itself reaches the window first
        // Clearing comes after the pump, so any help the window asked for on the F1 press itself
        // is not counted with the menu item's.
        kvt::testing::clear_stand_in_records();
        // The keys are posted before the menu opens because SC_KEYMENU runs a modal loop and the
        // SendMessage below returns only when that loop ends. The loop then takes them from the
        // queue as if typed.
        for (WPARAM key : keys) PostMessageA(window, WM_KEYDOWN, key, 0);
        SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
        kvt::testing::pump_messages();
        kvt::testing::inject_key(x_key_f1, false);
        kvt::testing::pump_messages();
    }
    static std::vector<ULONG_PTR> help_contexts() {
        std::vector<ULONG_PTR> out;
        // A request for the contents is reported as 0 whatever its data, which lets the expected
        // values use one number per request. Any other command, HELP_QUIT included, still adds an
        // entry, so comparing the whole vector also catches extra requests.
        for (const auto& call : kvt::testing::help_requests())
            out.push_back(call.command == HELP_CONTENTS ? 0 : call.data);
        return out;
    }
};

TEST_F(MapperPaths, F1OnAMenuItemOpensItsHelpInsteadOfTheCommand) {
    write_keypad("PAD.DQV", 2, 2);
    std::strcpy(record.pad_file_name, "C:\\MAPS\\PAD.DQV");
    struct Case {
        bool keypad;
        std::initializer_list<WPARAM> keys;
        ULONG_PTR context; // 0: the help contents
    };
    // The menu opens with the first title of the bar highlighted. Left and Right choose a title,
    // the first Down drops its menu on the first item, and each further Down moves one lower. So
    // Right, Right, Down, Down is the second item of the third menu, and Left from the first title
    // wraps round to the last.
    const Case cases[] = {
        {false, {VK_DOWN}, 402},                              // Open
        {false, {VK_DOWN, VK_DOWN}, 401},                     // International
        {false, {VK_RIGHT, VK_DOWN}, 406},                    // Cut
        {false, {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN}, 416}, // Function List
        {false, {VK_LEFT, VK_DOWN}, 0},                       // Using Telnet Termora
        {true, {VK_DOWN}, 400},                               // New
        {true, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, 404},    // Save As
        {true, {VK_LEFT, VK_DOWN, VK_DOWN}, 704},             // Using Help: the default
    };
    ASSERT_NE(open_keyboard(1), nullptr);
    ASSERT_NE(open_keypad(1), nullptr);
    for (const Case& c : cases) {
        HWND window = c.keypad ? keypad : keyboard;
        // Counted afresh for each case, since a help window opened by an earlier case may still be
        // there.
        const size_t before = top_level_of_class(nullptr).size();
        f1_on_menu_item(window, c.keys);
        EXPECT_EQ(help_contexts(), std::vector<ULONG_PTR>{c.context})
            << (c.keypad ? "keypad " : "keyboard ") << c.context;
        EXPECT_TRUE(kvt::testing::shown_dialogs().empty()) << c.context << ": no command ran";
        // The help stand-in's window is the only one that may have come.
        EXPECT_LE(top_level_of_class(nullptr).size(), before + 1) << c.context;
    }
    // F1 outside the menu asks for the last menu item's help in Config mode, and Escape finds
    // nothing pending to close.
    kvt::testing::clear_stand_in_records();
    // The keyboard's last case above was the contents, and the keypad cases after it ended on 704.
    // Expecting 0 therefore also checks that the keypad's menu does not alter what the keyboard
    // remembers. Reordering the table can change this value.
    SendMessageA(keyboard, WM_KEYDOWN, VK_F1, 0);
    SendMessageA(keyboard, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(help_contexts(), std::vector<ULONG_PTR>{0}) << "the contents, chosen last";
    // A wParam of 0 puts the window in Active mode, where F1 gives a fixed context instead of the
    // last menu item's.
    SendMessageA(keyboard, KM_KEYBOARDMODE, 0, 0);
    kvt::testing::clear_stand_in_records();
    SendMessageA(keyboard, WM_KEYDOWN, VK_F1, 0);
    EXPECT_EQ(help_contexts(), std::vector<ULONG_PTR>{702}) << "Active mode";
}

TEST_F(MapperPaths, EscapeWithHelpStillPendingClosesTheHelp) {
    ASSERT_NE(open_keyboard(1), nullptr);
    // A plain popup takes the place of the menu's window, whose handle WM_ENTERIDLE carries in
    // lParam.
    HWND menu_window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       nullptr, nullptr);
    ASSERT_TRUE(kvt::testing::inject_key(x_key_f1, true));
    kvt::testing::pump_messages();
    kvt::testing::clear_stand_in_records();
    // Sent by hand with F1 held, this is the idle notice a menu loop gives its owner. No real loop
    // follows to finish the request, so the help stays pending when Escape arrives.
    SendMessageA(keyboard, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(menu_window));
    kvt::testing::inject_key(x_key_f1, false);
    DestroyWindow(menu_window);
    SendMessageA(keyboard, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageA(keyboard, WM_KEYDOWN, VK_ESCAPE, 0); // nothing pending any more
    const auto calls = kvt::testing::help_requests();
    // Two Escapes must give one request in total: the first closes the help and the second finds
    // nothing to do. The assertion also guards the index below.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, UINT(HELP_QUIT));
    // The flag is gone: the next command runs.
    answer_with_button("(01) - Open Keyboard File", IDCANCEL);
    command(keyboard, IDM_OPEN);
    ASSERT_EQ(kvt::testing::shown_dialogs().size(), 1u);
    EXPECT_EQ(kvt::testing::shown_dialogs()[0].caption, "(01) - Open Keyboard File");
}

TEST_F(MapperPaths, HideAndShowTakeTheConfigCompanionsAlong) {
    write_keypad("PAD.DQV", 2, 2);
    std::strcpy(record.pad_file_name, "C:\\MAPS\\PAD.DQV");
    ASSERT_NE(open_keyboard(1), nullptr);
    // The companions are opened through the keyboard's own menu, so they belong to it in Config
    // mode as they would for a user.
    for (int id : {IDM_KEYPAD, IDM_FUNCTION_LIST, IDM_CHARACTER_SET}) command(keyboard, id);
    HWND pad = only_of_class("QVKeyKeypad");
    HWND list = only_of_class("QVKeyFnList");
    HWND charset = only_of_class("QVKeyCodePage");
    ASSERT_TRUE(pad && list && charset);
    // The order here is the order of the flags in every expected vector below: keyboard, keypad,
    // function list, character set.
    const std::vector<HWND> all{keyboard, pad, list, charset};
    auto visible = [&] {
        std::vector<bool> out;
        for (HWND w : all) out.push_back(IsWindowVisible(w) != FALSE);
        return out;
    };
    using V = std::vector<bool>;
    SendMessageA(keyboard, KM_HIDE, 0, 0);
    EXPECT_EQ(visible(), (V{false, false, false, false}));
    SendMessageA(keyboard, KM_SHOW, 0, 0);
    EXPECT_EQ(visible(), (V{true, true, true, true}));
    // The keypad leaves the keyboard alone when it hides, and brings it back when it shows.
    SendMessageA(pad, KM_HIDE, 0, 0);
    // The function list and character set go with the keypad, although the keyboard that opened
    // them stays in sight.
    EXPECT_EQ(visible(), (V{true, false, false, false}));
    SendMessageA(keyboard, KM_HIDE, 0, 0);
    // Only the keypad is told to show, yet all four must return, including the keyboard hidden by
    // its own message just before.
    SendMessageA(pad, KM_SHOW, 0, 0);
    EXPECT_EQ(visible(), (V{true, true, true, true}));
    // In Active mode each window hides only itself.
    SendMessageA(keyboard, KM_KEYBOARDMODE, 0, 0);
    SendMessageA(pad, KM_KEYPADMODE, 0, 0);
    SendMessageA(keyboard, KM_HIDE, 0, 0);
    EXPECT_EQ(visible(), (V{false, true, true, true}));
    SendMessageA(pad, KM_HIDE, 0, 0);
    EXPECT_EQ(visible(), (V{false, false, true, true}));
    SendMessageA(pad, KM_SHOW, 0, 0);
    SendMessageA(keyboard, KM_SHOW, 0, 0);
    EXPECT_EQ(visible(), (V{true, true, true, true}));
    // Handing the window to the fixture keeps it out of the sweep in TearDown and leaves it to the
    // base class.
    keypad = pad;
}

TEST_F(MapperPaths, OpenReplacesTheMapAndRebuildsTheKeyboardOfTheNewSize) {
    copy_shipped("UK102.KQV");
    ASSERT_NE(open_keyboard(1), nullptr);
    const int key_a = 0x1E, iso_key = 0x56; // 0x56 is only on the 102-key keyboard
    EXPECT_EQ(key(iso_key), nullptr);
    // The drag changes the map, which is what makes Open ask about saving; No lets the change be
    // dropped.
    drag(key(key_a), key(0x30));
    answer_with_button("Map buffer has not been saved, save before change?", IDNO);
    std::string shown_directory;
    answer_dialog("(01) - Open Keyboard File", [&](DialogAnswer& a) {
        // The directory text is read before the name is typed and the dialog closed, and is
        // checked after the command returns.
        shown_directory = a.text(stc1);
        a.set_text(edt1, "UK102.KQV");
        a.press(IDOK);
    });
    command(keyboard, IDM_OPEN);
    EXPECT_NE(shown_directory.find("MAPS"), std::string::npos) << "the map's own directory";
    EXPECT_EQ(record.keyboard_size, 102);
    EXPECT_STREQ(record.key_file_name, "UK102.KQV");
    EXPECT_EQ(text_of(keyboard), "(01) - Config UK102.KQV");
    EXPECT_NE(key(iso_key), nullptr);
    EXPECT_TRUE(GetMenuState(GetMenu(keyboard), IDM_UNDO, MF_BYCOMMAND) & MF_GRAYED)
        << "the history went with the old map";
    // Nothing left to ask at close.
    kvt::testing::clear_dialog_answers();
    // The unsaved drag went with the old map and the new one is untouched, so closing must not
    // raise a message box.
    SendMessageA(keyboard, WM_CLOSE, 0, 0);
    for (const auto& shown : kvt::testing::shown_dialogs())
        EXPECT_FALSE(shown.message_box) << shown.message;
}

TEST_F(MapperPaths, AMapThatCannotBeOpenedLeavesTheWindowWithItsOwnFile) {
    kvt::testing::write_root_file("c/MAPS/BAD.KQV", "not a keyboard map");
    ASSERT_NE(open_keyboard(1), nullptr);
    // A copy of all KM_KEY_COUNT entries, taken before the failed load, so that even a partly
    // overwritten map would show in the comparison.
    const std::vector<KEYMAPENTRY> before(record.key_map, record.key_map + KM_KEY_COUNT);
    answer_dialog("(01) - Open Keyboard File", [](DialogAnswer& a) {
        a.set_text(edt1, "BAD.KQV");
        a.press(IDOK);
    });
    // Both answers are queued before the command, because the file dialog and the error box run
    // inside it and nothing here could reply until it returned.
    answer_dialog("Keyboard Error", [](DialogAnswer& a) { a.press(IDOK); });
    command(keyboard, IDM_OPEN);
    bool boxed = false;
    for (const auto& shown : kvt::testing::shown_dialogs()) boxed |= shown.message_box;
    EXPECT_TRUE(boxed);
    EXPECT_EQ(text_of(keyboard), "(01) - Config US101.KQV");
    EXPECT_EQ(std::vector<KEYMAPENTRY>(record.key_map, record.key_map + KM_KEY_COUNT), before);
    // The record still names the file its map came from, so Save and the terminal use that.
    EXPECT_STREQ(record.key_file_name, "US101.KQV");
    EXPECT_STREQ(record.key_file_path, "C:\\MAPS\\US101.KQV");
    EXPECT_STREQ(record.key_file_directory, "C:\\MAPS");
}

TEST_F(MapperPaths, InternationalLoadsTheChosenLayoutIntoTheWindow) {
    copy_shipped("UK102.KQV");
    copy_shipped("FR84.KQV");
    ASSERT_NE(open_keyboard(1), nullptr);
    // The layout is the index in the dialog's list and is also what the record must hold
    // afterwards. The cases run on one window, so the keyboard goes from 101 keys down to 84 and
    // then up to 102, and the Alt Gr control must be disabled and enabled again.
    struct Case {
        int layout, size_button;
        const char* caption;
        int size;
        bool alt_gr_enabled;
    } cases[] = {
        {6, IDC_NEW_SMALL, "(01) - Config FR84.KQV", 84, false},
        {1, IDC_NEW_ENHANCED, "(01) - Config UK102.KQV", 102, true},
    };
    for (const Case& c : cases) {
        answer_dialog("NEW", [&](DialogAnswer& a) {
            HWND list = GetDlgItem(a.hwnd(), IDC_NEW_LAYOUT);
            SendMessageA(list, CB_SETCURSEL, WPARAM(c.layout), 0);
            // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand as
            // a user's choice would send it.
            SendMessageA(a.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_NEW_LAYOUT, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list));
            a.press(c.size_button);
            a.press(IDOK);
        });
        command(keyboard, IDM_INTERNATIONAL);
        EXPECT_EQ(text_of(keyboard), c.caption);
        EXPECT_EQ(record.keyboard_size, c.size);
        EXPECT_EQ(record.layout, c.layout);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(keyboard, IDC_ALT_GR)) != FALSE, c.alt_gr_enabled)
            << c.caption;
        EXPECT_NE(key(0x1E), nullptr) << c.caption;
    }
    // Cancel changes nothing.
    answer_with_button("NEW", IDCANCEL);
    command(keyboard, IDM_INTERNATIONAL);
    EXPECT_EQ(text_of(keyboard), "(01) - Config UK102.KQV");
}

TEST_F(MapperPaths, KeypadNewAndOpenRebuildTheCells) {
    write_keypad("PAD.DQV", 2, 2);
    write_keypad("WIDE.DQV", 5, 1);
    std::strcpy(record.pad_file_name, "C:\\MAPS\\PAD.DQV");
    ASSERT_NE(open_keypad(1), nullptr);
    answer_dialog("PADNEW", [](DialogAnswer& a) {
        // Three by two gives six cells, numbered 0 to 5, so cell 6 must not exist; all six start
        // without text.
        a.set_text(IDC_PADNEW_SIZE, "3x2");
        a.press(IDOK);
    });
    command(keypad, IDM_NEW);
    EXPECT_EQ(text_of(keypad), "(01) - Config (untitled)");
    ASSERT_NE(record.keypad, nullptr);
    EXPECT_STREQ(record.keypad->pad_file_name, "");
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(cell(i), nullptr) << i;
        EXPECT_EQ(text_of(cell(i)), "") << i;
    }
    EXPECT_EQ(cell(6), nullptr);

    answer_dialog("(01) - Open Keypad File", [](DialogAnswer& a) {
        a.set_text(edt1, "C:\\MAPS\\WIDE.DQV");
        a.press(IDOK);
    });
    command(keypad, IDM_OPEN);
    EXPECT_EQ(text_of(keypad), "(01) - Config WIDE.DQV");
    // WIDE.DQV is five by one, with cells 0 to 4. Cell 5 belonged to the 3x2 pad before it, so
    // finding it here would mean old cells had survived the rebuild.
    EXPECT_EQ(cell(5), nullptr);
    ASSERT_NE(cell(4), nullptr);
    // Emptied before the click so that exactly one KM_DOKEY can be expected. The keypad must be in
    // Active mode for the click to send the cell's key.
    received().clear();
    SendMessageA(keypad, KM_KEYPADMODE, 0, 0);
    kvt::testing::click(cell(4), {3, 3});
    kvt::testing::pump_messages();
    const auto sent = received_of(KM_DOKEY);
    ASSERT_EQ(sent.size(), 1u);
    // The cell's key is its index counted on from 'A', so cell 4 must send 'E'. That ties the
    // click to the right entry of the newly opened file.
    EXPECT_EQ(sent[0].wp, WPARAM(KME_MAKE(KMK_CHARACTER, 'A' + 4)));
}

} // namespace

namespace {

// The shipped maps sit in a directory listed after the user's own in KVT_CFG: what the user saves
// of one goes into the user's directory, where it is found first from then on, and the shipped
// file stays as it was.
class ShippedMapSaves : public MapperWindowTest {
  protected:
    static constexpr int key_a = 0x1E, key_b = 0x30;
    void SetUp() override {
        MapperWindowTest::SetUp();
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      "[Paths]\nKVT_CFG=C:\\USER;C:\\MAPS\\\n");
        std::filesystem::create_directories(user_dir());
        load_map("US101.KQV");
        // The shipped file's bytes as they were before any save, against which the tests compare
        // both the user's copy and the original.
        shipped = kvt::testing::read_file(maps_dir() + "/US101.KQV");
    }
    void TearDown() override {
        // Answers a test queued but never used are dropped, so they cannot reply to a dialog in a
        // later test.
        kvt::testing::clear_dialog_answers();
        MapperWindowTest::TearDown();
    }
    static std::string user_dir() { return kvt::testing::root_dir() + "/c/USER"; }
    std::string shipped;
};

TEST_F(ShippedMapSaves, SaveAsOffersTheUsersDirectory) {
    ASSERT_NE(open_keyboard(1), nullptr);
    answer_dialog("(01) - Save Keyboard File", [](DialogAnswer& a) {
        // Only a bare name is typed, so where the file lands shows which directory the dialog
        // offered.
        a.set_text(edt1, "MINE.KQV");
        a.press(IDOK);
    });
    command(keyboard, IDM_SAVE_AS);
    EXPECT_STREQ(record.key_file_path, "C:\\USER\\MINE.KQV");
    EXPECT_TRUE(std::filesystem::exists(user_dir() + "/MINE.KQV"));
    EXPECT_FALSE(std::filesystem::exists(maps_dir() + "/MINE.KQV"));
}

TEST_F(ShippedMapSaves, SaveWritesTheUsersCopyOfAShippedMap) {
    ASSERT_NE(open_keyboard(1), nullptr);
    // Without a change to the map the saved copy could match the shipped bytes, and the comparison
    // below would prove nothing.
    drag(key(key_a), key(key_b));
    kvt::testing::answer_with_button("US101.KQV is a default keyboard file. Replace it?", IDYES);
    command(keyboard, IDM_SAVE);
    EXPECT_STREQ(record.key_file_path, "C:\\USER\\US101.KQV");
    EXPECT_EQ(text_of(keyboard), "(01) - Config US101.KQV");
    ASSERT_TRUE(std::filesystem::exists(user_dir() + "/US101.KQV"));
    EXPECT_NE(kvt::testing::read_file(user_dir() + "/US101.KQV"), shipped);
    EXPECT_EQ(kvt::testing::read_file(maps_dir() + "/US101.KQV"), shipped);
    // The next session's map is the user's copy.
    kbdlay32::MapFileLocation found;
    // The search follows the order of KVT_CFG, where C:\USER comes before C:\MAPS, so the new copy
    // hides the shipped file of the same name.
    ASSERT_TRUE(kbdlay32::LocateMapFile("US101.KQV", found));
    EXPECT_EQ(found.path, "C:\\USER\\US101.KQV");
}

// Yes to the question at close saves as Save does: into the user's directory, the shipped file
// left as it was.
TEST_F(ShippedMapSaves, YesAtCloseWritesTheUsersCopyOfAShippedMap) {
    ASSERT_NE(open_keyboard(1), nullptr);
    drag(key(key_a), key(key_b));
    kvt::testing::answer_with_button("File US101.KQV has been modified. Save it before exit?",
                                     IDYES);
    SendMessageA(keyboard, WM_CLOSE, 0, 0);
    kvt::testing::pump_messages();
    EXPECT_FALSE(IsWindow(keyboard));
    // The record belongs to the fixture, not the window, so the path written during the close can
    // still be read after the window is gone.
    EXPECT_STREQ(record.key_file_path, "C:\\USER\\US101.KQV");
    ASSERT_TRUE(std::filesystem::exists(user_dir() + "/US101.KQV"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both files.
    EXPECT_TRUE(kvt::testing::read_file(user_dir() + "/US101.KQV") != shipped);
    EXPECT_TRUE(kvt::testing::read_file(maps_dir() + "/US101.KQV") == shipped)
        << "the shipped map was rewritten";
}

} // namespace
