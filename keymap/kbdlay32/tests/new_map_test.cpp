// Loading a session's keyboard map and a keypad's map by name or path, and the two new-map
// dialogs (International Keyboard Map, New Keypad) driven headless.
#include "key_map_model.h"
#include "windows/mapper_ids_b.h"
#include "windows/new_map_dialogs.h"
#include "windows/session_map_loading.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace kbdlay32;
using kvt::testing::answer_dialog;
using kvt::testing::answer_with_button;
using kvt::testing::DialogAnswer;

namespace {

// The tests load keyboard and keypad maps from a C:\CFG directory built in the test's root, then
// check what the session record, the keypad record and the caller's path buffer hold afterwards.
// One group calls the loading functions directly; the other takes the dialog procedures from the
// library and runs them on a record that already has US101.KQV loaded. Dialogs and message boxes
// are answered by scripts, which must be registered before the call that opens them. Failure cases
// check both which boxes appeared and that the earlier state survived.
void copy_shipped_map(const char* name) {
    std::filesystem::copy_file(std::string(KBDLAY32_MAP_DIR) + "/" + name,
                               kvt::testing::root_dir() + "/c/CFG/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

// A session record as the terminal makes it, with the configuration directory C:\CFG holding
// a few shipped maps and a host-to-PC table file whose tables are filled with 0x40 + number.
struct SessionMap : ::testing::Test {
    // The record holds pointers to this name table and to the two arrays below, so all of them
    // live in the fixture beside it.
    KEYNAMETABLE names{};
    std::array<BYTE, 128> left{};
    std::array<BYTE, 128> right{};
    KEYMAPRECORD record{};

    void SetUp() override {
        // Answers and records are kept outside the fixture, and some tests count the dialogs
        // shown, so leftovers from an earlier test must go first.
        kvt::testing::clear_dialog_answers();
        kvt::testing::clear_stand_in_records();
        // The directory is stored with a trailing backslash on purpose: the tests expect it to be
        // gone from the record.
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\CFG\\\n");
        std::string tables;
        // Thirty tables of 128 bytes each. Any byte tells which table it came from: 0x45 belongs
        // to table 5.
        for (int n = 0; n < 30; ++n) tables += std::string(128, char(0x40 + n));
        kvt::testing::write_root_file("c/CFG/HOSTTOPC.MAP", tables);
        for (const char* name : {"US101.KQV", "UK102.KQV", "JP106.KQV", "FR84.KQV", "GR102PC.KQV",
                                 "STD.DQV", "STDPC.DQV"})
            copy_shipped_map(name);
        record.names = &names;
        record.host_to_pc_left = left.data();
        record.host_to_pc_right = right.data();
        record.ctrl_chars_as_keys = 1;
    }
    void TearDown() override {
        FreeNames(names);
        FreeLocked(record.key_map);
    }
};

TEST_F(SessionMap, NamesAndPathsGiveNameDirectoryAndPath) {
    struct Case {
        const char* given;
        const char* name;
        const char* directory;
        const char* path;
    };
    // A name with a drive or directory is just split at its last separator, and the root directory
    // comes out as "C:" without a backslash. A bare name is looked up in C:\CFG; when it is not
    // there the call still succeeds, with an empty directory and the name alone as the path.
    const Case cases[] = {
        {"US101.KQV", "US101.KQV", "C:\\CFG", "C:\\CFG\\US101.KQV"},
        {"C:\\MAPS\\DE.KQV", "DE.KQV", "C:\\MAPS", "C:\\MAPS\\DE.KQV"},
        {"C:\\DE.KQV", "DE.KQV", "C:", "C:\\DE.KQV"},
        {"A:DE.KQV", "DE.KQV", "A:", "A:DE.KQV"},
        {"NOWHERE.KQV", "NOWHERE.KQV", "", "NOWHERE.KQV"},
    };
    for (const Case& c : cases) {
        MapFileLocation location;
        ASSERT_TRUE(LocateMapFile(c.given, location)) << c.given;
        EXPECT_EQ(location.name, c.name) << c.given;
        EXPECT_EQ(location.directory, c.directory) << c.given;
        EXPECT_EQ(location.path, c.path) << c.given;
    }
    MapFileLocation location;
    // The path comes to 109 characters, 3 + 100 + 6, and is refused for its length.
    EXPECT_FALSE(LocateMapFile("C:\\" + std::string(100, 'D') + "\\X.KQV", location));
}

TEST_F(SessionMap, BareNameIsFoundInTheConfigurationDirectoryAndLoaded) {
    // The call writes the path it found back into this buffer, so it has the full name size and is
    // not a literal. The lower-case name still finds the upper-case file, and the caller's
    // spelling is kept.
    char path[KM_NAME_SIZE] = "us101.kqv";
    ASSERT_EQ(SetupGUIKeyboardMap(nullptr, &record, path), 1);
    EXPECT_STREQ(record.key_file_name, "us101.kqv");
    EXPECT_STREQ(record.key_file_directory, "C:\\CFG") << "the trailing backslash goes";
    EXPECT_STREQ(record.key_file_path, "C:\\CFG\\us101.kqv");
    EXPECT_STREQ(path, "C:\\CFG\\us101.kqv") << "the caller learns the path read";
    ASSERT_NE(record.key_map, nullptr);
    EXPECT_EQ(record.key_map[0x1E], KME_MAKE(KMK_CHARACTER, 'a') | KME_CAPS);
    EXPECT_EQ(record.layout, 16);
    EXPECT_EQ(record.keyboard_size, 101);
    // Loading the map sets the national set, which in turn picks the table numbers. The first byte
    // of the left table then shows which one was read from HOSTTOPC.MAP.
    const HostToPcTables tables = HostToPcTableNumbers(record.national_set);
    EXPECT_EQ(left[0], 0x40 + tables.first) << "host-to-PC tables follow the map";

    // A full path is taken as spelled, so the record now gets c:\cfg where the bare name got
    // C:\CFG from the INI file.
    char same[KM_NAME_SIZE] = "c:\\cfg\\US101.KQV";
    ASSERT_EQ(SetupGUIKeyboardMap(nullptr, &record, same), 1);
    EXPECT_STREQ(same, "c:\\cfg\\US101.KQV") << "only a different path is handed back";
    EXPECT_STREQ(record.key_file_directory, "c:\\cfg");
}

TEST_F(SessionMap, UnreadableMapsShowTheirBoxAndFail) {
    // A missing file first brings up the file dialog; cancelling that leads to the message box.
    answer_with_button("Open Keyboard File", IDCANCEL);
    answer_with_button("Cannot read NOWHERE.KQV.\n Check for correct file and/or path.", IDOK);
    char missing[KM_NAME_SIZE] = "NOWHERE.KQV";
    EXPECT_EQ(SetupGUIKeyboardMap(nullptr, &record, missing), 0);
    EXPECT_STREQ(missing, "NOWHERE.KQV");

    // This file exists but belongs to another family, so there is a message box and no file
    // dialog.
    answer_with_button(
        "Cannot read GR102PC.KQV.\n File is incompatible with the current emulation mode.", IDOK);
    char other_family[KM_NAME_SIZE] = "GR102PC.KQV";
    EXPECT_EQ(SetupGUIKeyboardMap(nullptr, &record, other_family), 0);

    const auto shown = kvt::testing::shown_dialogs();
    // Two from the missing file, the file dialog and its box, and one from the wrong family.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[1].answered && shown[2].answered);
    EXPECT_EQ(shown[2].caption, "Keyboard Error");

    // A path too long for the record is refused whole rather than read cut short.
    std::strcpy(record.key_file_name, "KEPT.KQV");
    const std::string long_path = "C:\\" + std::string(100, 'D') + "\\US101.KQV";
    answer_with_button("Cannot read " + long_path + ".\n Check for correct file and/or path.",
                       IDOK);
    // The path is 113 characters long, so a writable buffer is built to its length with the
    // terminating zero added by hand.
    std::vector<char> buffer(long_path.begin(), long_path.end());
    buffer.push_back(0);
    EXPECT_EQ(SetupGUIKeyboardMap(nullptr, &record, buffer.data()), 0);
    // The name put in beforehand is still there, so the refusal came before the record was
    // touched.
    EXPECT_STREQ(record.key_file_name, "KEPT.KQV");
    EXPECT_TRUE(kvt::testing::shown_dialogs().back().answered);
}

TEST_F(SessionMap, KeypadMapLoadsOrKeepsItsOldNames) {
    KEYNAMETABLE pad_names{};
    KEYPADRECORD keypad{};
    keypad.names = &pad_names;
    // Old names are put in first, so that the load can be seen to replace them.
    std::strcpy(keypad.pad_file_name, "OLD.DQV");
    std::strcpy(keypad.pad_file_path, "C:\\OLD\\OLD.DQV");
    MapWindowCommon window{nullptr, nullptr, &record, &keypad, 1};

    char path[KM_NAME_SIZE] = "STD.DQV";
    ASSERT_EQ(LoadKeypadMap(nullptr, window, path), 1);
    EXPECT_STREQ(path, "C:\\CFG\\STD.DQV");
    EXPECT_EQ(keypad.buttons_per_row, 4);
    // The load fills two records: the keypad gets its size and names, while the session record
    // gets the pad's directory and path.
    EXPECT_STREQ(record.pad_file_directory, "C:\\CFG");
    EXPECT_STREQ(record.pad_file_path, "C:\\CFG\\STD.DQV");

    // An answer for the file dialog is registered although none should appear; the count of one
    // below proves that it stayed away. The box names the full path here, where the keyboard
    // loader shows the name as given.
    answer_with_button("Open Keypad File", IDCANCEL);
    answer_with_button(
        "Cannot read C:\\CFG\\STDPC.DQV.\n File is incompatible with the current emulation mode.",
        IDOK);
    char other[KM_NAME_SIZE] = "STDPC.DQV";
    EXPECT_EQ(LoadKeypadMap(nullptr, window, other), 0);
    // The names are those of the map loaded just before, not of the one that failed.
    EXPECT_STREQ(keypad.pad_file_name, "STD.DQV");
    EXPECT_STREQ(keypad.pad_file_path, "C:\\CFG\\STD.DQV");
    EXPECT_EQ(kvt::testing::shown_dialogs().size(), 1u) << "a wrong family asks for no other file";
    // The fixture frees just the session's names and key map, so the keypad's are freed here.
    FreeNames(pad_names);
    FreeLocked(keypad.pad_map);
}

TEST(NewMapChoices, SizeRulesAndKeypadSizeText) {
    // The second argument is the layout number. Layout 1 turns 101 into 102, layout 16 keeps 101,
    // and layout 17 gives 106 even when 84 was asked for; 84 and 122 otherwise pass through in
    // these cases.
    EXPECT_EQ(ChosenKeyboardSize(101, 1), 102);
    EXPECT_EQ(ChosenKeyboardSize(101, 16), 101);
    EXPECT_EQ(ChosenKeyboardSize(84, 16), 84);
    EXPECT_EQ(ChosenKeyboardSize(84, 17), 106);
    EXPECT_EQ(ChosenKeyboardSize(122, 3), 122);

    struct Case {
        const char* text;
        int per_row; // 0: rejected
        int rows;
    };
    // Either case of x separates the numbers and text after the second is ignored, but a leading
    // space, another separator or a missing number is rejected. So are 0 and 8, while 7 is still
    // accepted.
    const Case cases[] = {{"3x5", 3, 5}, {"7X7", 7, 7}, {"2X2extra", 2, 2}, {"8x2", 0, 0},
                          {"0x3", 0, 0}, {"3*3", 0, 0}, {"3x", 0, 0},       {"", 0, 0},
                          {"3x8", 0, 0}, {" 3x3", 0, 0}};
    for (const Case& c : cases) {
        const auto size = ParseKeypadSize(c.text);
        ASSERT_EQ(size.has_value(), c.per_row != 0) << c.text;
        // A rejected text has no size to look into, and the assertion above has already confirmed
        // that rejection was expected.
        if (!size) continue;
        EXPECT_EQ(size->buttons_per_row, c.per_row) << c.text;
        EXPECT_EQ(size->rows, c.rows) << c.text;
    }
}

// The dialogs as the library runs them: its own templates and procedures.
struct NewMapDialogs : SessionMap {
    HMODULE library = nullptr;
    DLGPROC new_keyboard = nullptr;
    DLGPROC new_keypad = nullptr;
    WindowSlot slot{};
    MapWindowCommon window{};

    void SetUp() override {
        SessionMap::SetUp();
        library = LoadLibraryA("KBDLAY32.DLL");
        ASSERT_NE(library, nullptr);
        // The exports are found by ordinal and cast, so the compiler cannot check that the
        // ordinals match the procedures meant.
        new_keyboard = reinterpret_cast<DLGPROC>(GetProcAddress(library, MAKEINTRESOURCEA(22)));
        new_keypad = reinterpret_cast<DLGPROC>(GetProcAddress(library, MAKEINTRESOURCEA(21)));
        ASSERT_TRUE(new_keyboard && new_keypad);
        // Session indexes count from zero and captions from one, hence "(03)" in the expected
        // titles.
        slot.session_index = 2;
        // The fields are filled by position. The keypad is left null here, and the keypad test
        // sets it itself.
        window = {nullptr, &slot, &record, nullptr, 1};
        char path[KM_NAME_SIZE] = "US101.KQV";
        // Every dialog test starts from this map, with layout 16 and size 101.
        ASSERT_EQ(SetupGUIKeyboardMap(nullptr, &record, path), 1);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when the library may not have been loaded.
        if (library) FreeLibrary(library);
        SessionMap::TearDown();
    }

    // The template is looked up in the library, and the window data reaches the procedure as the
    // dialog's creation parameter. The result is 1 after OK and 0 after Cancel.
    INT_PTR run(const char* name, DLGPROC procedure) {
        return DialogBoxParamA(library, name, nullptr, procedure,
                               reinterpret_cast<LPARAM>(&window));
    }
};

void choose_layout(const DialogAnswer& a, int layout) {
    HWND list = GetDlgItem(a.hwnd(), IDC_NEW_LAYOUT);
    // CB_SETCURSEL does not send a selection notice to the parent, so the next call sends one by
    // hand; the dialog would otherwise not react to the new layout. The list index is taken to be
    // the layout number.
    SendMessageA(list, CB_SETCURSEL, WPARAM(layout), 0);
    SendMessageA(a.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_NEW_LAYOUT, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

bool enabled(const DialogAnswer& a, int id) {
    return IsWindowEnabled(GetDlgItem(a.hwnd(), id)) != FALSE;
}

TEST_F(NewMapDialogs, InternationalLoadsTheDefaultMapOfTheChoice) {
    struct Case {
        int layout;
        int size_button;
        const char* loaded;
        int size;
    };
    // The order matters, because each case opens on the map loaded by the one before: US101, then
    // UK102, US101 and JP106. A size button of 0 means that none is pressed, as layout 17 has the
    // sizes disabled.
    const Case cases[] = {{1, IDC_NEW_ENHANCED, "UK102.KQV", 102},
                          {16, IDC_NEW_ENHANCED, "US101.KQV", 101},
                          {17, 0, "JP106.KQV", 106},
                          {6, IDC_NEW_SMALL, "FR84.KQV", 84}};
    for (const Case& c : cases) {
        struct Seen {
            std::string caption, layout;
            bool enhanced_checked = false, sizes_enabled = false;
        } seen;
        // The answer runs inside the call to run below, so it just stores what it sees, and the
        // values are compared once the dialog has closed.
        answer_dialog("NEW", [&](DialogAnswer& a) {
            seen.caption = a.shown().caption;
            seen.layout = a.text(IDC_NEW_LAYOUT);
            seen.enhanced_checked = a.checked(IDC_NEW_ENHANCED) == BST_CHECKED;
            choose_layout(a, c.layout);
            if (c.size_button) a.press(c.size_button);
            seen.sizes_enabled = enabled(a, IDC_NEW_SMALL) && enabled(a, IDC_NEW_ENHANCED);
            a.press(IDOK);
        });
        // Taken before the dialog runs, because OK overwrites the layout and size in the record.
        const std::string previous_layout(LayoutByIndex(record.layout)->name);
        const bool previous_enhanced = record.keyboard_size != 84;
        const bool previous_japanese = record.keyboard_size == 106;
        ASSERT_EQ(run("NEW", new_keyboard), 1) << c.loaded;
        EXPECT_EQ(seen.caption, "(03) - International Keyboard");
        EXPECT_EQ(seen.layout, previous_layout);
        // The last case opens on the 106-key map, where the state of the Enhanced button is not
        // checked.
        if (!previous_japanese) {
            EXPECT_EQ(seen.enhanced_checked, previous_enhanced);
        }
        EXPECT_EQ(seen.sizes_enabled, c.layout != 17) << c.loaded;
        EXPECT_STREQ(record.key_file_name, c.loaded);
        EXPECT_EQ(record.keyboard_size, c.size) << c.loaded;
        EXPECT_EQ(record.layout, c.layout) << c.loaded;
    }
    // Leaving Japanese enables the sizes again with Enhanced chosen.
    answer_dialog("NEW", [&](DialogAnswer& a) {
        EXPECT_FALSE(enabled(a, IDC_NEW_SMALL));
        choose_layout(a, 16);
        EXPECT_TRUE(enabled(a, IDC_NEW_SMALL));
        EXPECT_EQ(a.checked(IDC_NEW_ENHANCED), UINT(BST_CHECKED));
        a.press(IDCANCEL);
    });
    // The loop above ended with FR84.KQV, so the Japanese map must be loaded before the dialog
    // opens, or the sizes would start out enabled.
    char path[KM_NAME_SIZE] = "JP106.KQV";
    ASSERT_EQ(SetupGUIKeyboardMap(nullptr, &record, path), 1);
    EXPECT_EQ(run("NEW", new_keyboard), 0);
    EXPECT_STREQ(record.key_file_name, "JP106.KQV") << "Cancel changes nothing";
}

TEST_F(NewMapDialogs, InternationalWithAMissingMapReadsThePreviousOneAgain) {
    answer_dialog("NEW", [&](DialogAnswer& a) {
        // Layout 0 with the small size asks for BG84.KQV, which the fixture does not copy.
        choose_layout(a, 0);
        a.press(IDC_NEW_SMALL);
        a.press(IDOK);
    });
    answer_with_button("Open Keyboard File", IDCANCEL);
    answer_with_button("Cannot read BG84.KQV.\n Check for correct file and/or path.", IDOK);
    // The dialog still returns 1: the chosen map failed, but the earlier one was read again in its
    // place.
    EXPECT_EQ(run("NEW", new_keyboard), 1);
    EXPECT_STREQ(record.key_file_path, "C:\\CFG\\US101.KQV");
    EXPECT_EQ(record.layout, 16);
    EXPECT_EQ(record.keyboard_size, 101);

    // With the previous map gone as well, the record still describes the map it holds.
    std::filesystem::remove(kvt::testing::root_dir() + "/c/CFG/US101.KQV");
    // The answers registered above serve this run as well. BG84.KQV fails as before, then going
    // back to US101.KQV fails too, and that needs one more box answered.
    answer_with_button("Cannot read US101.KQV.\n Check for correct file and/or path.", IDOK);
    EXPECT_EQ(run("NEW", new_keyboard), 1);
    // These are the values of the map still in memory, not the layout 0 and size 84 that were
    // picked.
    EXPECT_EQ(record.layout, 16);
    EXPECT_EQ(record.keyboard_size, 101);
}

TEST_F(NewMapDialogs, NewKeypadTakesItsSizeOrTheDefault) {
    KEYNAMETABLE pad_names{};
    KEYPADRECORD keypad{};
    keypad.names = &pad_names;
    // The full number of cells is allocated whatever the keypad's size, because the dialog is
    // expected to empty all of them.
    keypad.pad_map = static_cast<KEYMAPENTRY*>(AllocLocked(KM_PAD_CELLS * sizeof(KEYMAPENTRY)));
    // A marker that the first case has to wipe out.
    keypad.pad_map[5] = KME_MAKE(KMK_CHARACTER, 'x');
    window.keypad = &keypad;
    struct Case {
        const char* typed;
        int per_row, rows;
        bool box;
    };
    const Case cases[] = {{"3x5", 3, 5, false}, {"8x2", 4, 4, true}, {"2X2extra", 2, 2, false}};
    for (const Case& c : cases) {
        // This also forgets the dialogs already shown; without it the box from "8x2" would be
        // counted again in the case after it.
        kvt::testing::clear_dialog_answers();
        std::string initial, caption;
        answer_dialog("PADNEW", [&](DialogAnswer& a) {
            initial = a.text(IDC_PADNEW_SIZE);
            caption = a.shown().caption;
            a.set_text(IDC_PADNEW_SIZE, c.typed);
            a.press(IDOK);
        });
        // Registered even where no box is due, so that an unexpected one is answered and then
        // caught by the comparison with c.box.
        answer_with_button("NxM out of range, a defult value assigned.", IDOK);
        ASSERT_EQ(run("PADNEW", new_keypad), 1) << c.typed;
        // The box offers 4x4 each time, even when the case before left the keypad at 3x5, so the
        // text is a fixed default and not the current size.
        EXPECT_EQ(initial, "4x4");
        EXPECT_EQ(caption, "(03) - New Keypad Size");
        EXPECT_EQ(keypad.buttons_per_row, c.per_row) << c.typed;
        EXPECT_EQ(keypad.rows, c.rows) << c.typed;
        // Checks every allocated cell, not just the 15 that a 3x5 keypad shows.
        for (int cell = 0; cell < KM_PAD_CELLS; ++cell)
            ASSERT_EQ(keypad.pad_map[cell], KM_EMPTY_CELL) << cell;
        bool boxed = false;
        for (const auto& shown : kvt::testing::shown_dialogs())
            if (shown.message_box) {
                boxed = true;
                EXPECT_EQ(shown.caption, "(03) - New Keypad Size");
            }
        EXPECT_EQ(boxed, c.box) << c.typed;
    }
    answer_with_button("PADNEW", IDCANCEL);
    // Six rows matches neither the default nor any case above, so a Cancel that changed the size
    // would show.
    keypad.rows = 6;
    EXPECT_EQ(run("PADNEW", new_keypad), 0);
    EXPECT_EQ(keypad.rows, 6);
    FreeLocked(keypad.pad_map);
}

} // namespace
