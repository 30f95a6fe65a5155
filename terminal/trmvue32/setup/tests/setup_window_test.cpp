// The Setup window and its dialogs in the running program: edits land in the working profile
// and become the session's on OK, the Display dialog corrects out-of-range geometry with its
// messages (values from the dialog's rules), the Communications dialog reads the answerback in
// caret notation, the Keyboard dialog's choices set the mode bits, a terminal type typed in
// the Emulation dialog is kept by the profile saved with it, and the Fonts popup lists the
// system's faces and steps the working cell size through the chosen face's sizes.
#include "app_state.h"
#include "emu_facade.h"
#include "resource_ids.h"
#include "font_setup.h"
#include "fonts_dialog_ids.h"
#include "setup_dialogs.h"
#include "setup_fonts.h"
#include "term_session.h"
#include "terminal_main.h"
#include "tests/program_run.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <strings.h>
#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace trmvue32;

TEST(DisplayGeometry, OutOfRangeValuesAreCorrectedWithTheirMessages) {
    const struct {
        int lines, buffer, rate;
        int want_lines, want_buffer, want_rate;
        std::vector<UINT> messages;
    } cases[] = {
        {10, 50, 2, 24, 50, 2, {1163}},           {24, 20, 2, 24, 24, 2, {1164}},
        {300, 300, 2, 240, 240, 2, {1163, 1164}}, {24, 100, 0, 24, 100, 1, {1167}},
        {24, 100, 30, 24, 100, 24, {1166}},       {48, 200, 48, 48, 200, 48, {}},
    };
    for (const auto& c : cases) {
        const DisplayGeometry g = CorrectDisplayGeometry(c.lines, c.buffer, c.rate);
        EXPECT_EQ(g.lines, c.want_lines) << c.lines;
        EXPECT_EQ(g.buffer_lines, c.want_buffer) << c.buffer;
        EXPECT_EQ(g.scroll_rate, c.want_rate) << c.rate;
        std::vector<UINT> ids;
        for (const auto& [id, value] : g.corrections) ids.push_back(id);
        EXPECT_EQ(ids, c.messages) << c.lines << " " << c.buffer << " " << c.rate;
    }
}

TEST(EmulationModes, EachEmulationSetsItsModeBits) {
    const struct {
        int emulation;
        bool vt52, vt220, seven_bit;
    } cases[] = {{0, true, false, false},
                 {1, false, false, false},
                 {2, false, true, true},
                 {3, false, true, false},
                 {4, false, false, false}};
    for (const auto& c : cases) {
        SessionProfile p{};
        ProfileSetDefaults(p);
        EmulationApplyModes(p, c.emulation);
        EXPECT_EQ(p.emulation, c.emulation);
        EXPECT_EQ((p.mode_word1 & 0x0002) != 0, c.vt52) << c.emulation;
        if (c.emulation == 0) continue;
        EXPECT_EQ((p.mode_word2 & 0x0001) != 0, c.vt220) << c.emulation;
        if (c.vt220) {
            EXPECT_EQ((p.mode_word3 & 0x0010) != 0, c.seven_bit) << c.emulation;
        }
    }
}

// Runs the program with no host; the body runs from a timer in its loop.
class SetupWindowTest : public test_support::ProgramRunTest {
  protected:
};

TEST_F(SetupWindowTest, DialogEditsBecomeTheSessionsProfileOnOk) {
    kvt::testing::answer_dialog("COMMUNICATION", [](kvt::testing::DialogAnswer& d) {
        d.set_text(IDC_COMM_ANSWERBACK, "id^[x^M^^");
        d.press(IDOK);
    });
    kvt::testing::answer_dialog("DISPLAY", [](kvt::testing::DialogAnswer& d) {
        d.set_text(IDC_DISPLAY_LINES, "10");
        d.set_text(IDC_DISPLAY_BUFFER, "20");
        d.set_text(IDC_DISPLAY_SCROLL_RATE, "0");
        d.check(IDC_DISPLAY_UNDERLINE, BST_CHECKED);
        d.check(IDC_DISPLAY_BLOCK, BST_UNCHECKED);
        d.press(IDOK);
    });
    kvt::testing::answer_dialog("KEYBOARD", [](kvt::testing::DialogAnswer& d) {
        d.check(IDC_KBD_BACKSPACE, BST_UNCHECKED);
        d.check(IDC_KBD_DELETE, BST_CHECKED);
        d.check(IDC_KBD_CR, BST_UNCHECKED);
        d.check(IDC_KBD_CRLF, BST_CHECKED);
        d.press(IDOK);
    });
    std::vector<std::string> display_messages;
    for (const char* text :
         {"You have specified an invalid number of Terminal Lines.  Terminal Lines will be reset "
          "to 24.",
          "You have specified an invalid number of Buffer Lines.  Buffer Lines will be reset to "
          "24.",
          "Scroll Rate cannot be less than 1. Scroll Rate will be reset to 1."})
        kvt::testing::answer_dialog(text, [&](kvt::testing::DialogAnswer& d) {
            display_messages.push_back(d.shown().message);
            d.press(IDOK);
        });
    // OK opens the session of the applied profile, which has no host.
    kvt::testing::answer_with_button("No hostname specified. Please provide a hostname.", IDOK);
    SessionProfile before{};
    run([&] {
        AppState& a = app();
        before = a.current;
        SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
        HWND setup = a.setup_window;
        ASSERT_NE(setup, nullptr);
        SetDlgItemTextA(setup, IDC_SESSION_NAME, std::string(40, 's').c_str());
        SendMessageA(setup, WM_COMMAND, IDM_SETUP_COMMUNICATIONS, 0);
        SendMessageA(setup, WM_COMMAND, IDM_SETUP_DISPLAY, 0);
        SendMessageA(setup, WM_COMMAND, IDM_SETUP_KEYBOARD, 0);
        // Nothing reaches the session before OK.
        EXPECT_EQ(field_text(a.current.answerback), field_text(before.answerback));
        SendMessageA(setup, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(a.setup_window, nullptr);
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    const SessionProfile& p = app().current;
    EXPECT_EQ(field_text(p.answerback), "id\x1bx\r^");
    EXPECT_EQ(field_text(p.session_name), std::string(31, 's'));
    EXPECT_EQ(p.lines, 24);
    EXPECT_EQ(p.buffer_lines, 24);
    EXPECT_EQ(p.scroll_rate, 1);
    EXPECT_EQ(p.mode_word1 & kMode1BlockCursor, 0);
    EXPECT_EQ(p.backspace_code, 0);
    EXPECT_NE(p.mode_word1 & kMode1NewLine, 0);
    EXPECT_EQ(display_messages.size(), 3u);
}

// The keypad field names where the keypad map is: before any keypad has read it, the
// configuration directory that holds the profile's map, joined to its name, upper-cased; the
// profile itself keeps the name.
TEST_F(SetupWindowTest, TheKeypadFieldShowsWhereTheMapIs) {
    std::string shown, kept, expected;
    run([&] {
        AppState& a = app();
        SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
        HWND setup = a.setup_window;
        ASSERT_NE(setup, nullptr);
        std::array<char, 260> text{};
        GetDlgItemTextA(setup, IDC_SETUP_KEYPAD, text.data(), int(text.size()));
        shown = text.data();
        kept = field_text(a.working.keypad_map);
        std::array<char, 260> directory{};
        if (!kept.empty() && GetFileLocationKVT(kept.c_str(), "KVT_CFG", directory.data(),
                                                int(directory.size())) >= 0)
            expected = std::string(directory.data()) + "\\" + kept;
        SendMessageA(setup, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    ASSERT_FALSE(kept.empty()) << "the default profile names no keypad map";
    EXPECT_EQ(kept.find('\\'), std::string::npos);
    ASSERT_FALSE(expected.empty()) << kept << " is in no configuration directory";
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    EXPECT_EQ(shown, expected);
}

// A terminal type the host knows, typed in the Emulation dialog, is kept by the profile saved
// with it: the saved file holds it in the record's terminal-type field (at byte 2491).
TEST_F(SetupWindowTest, ATerminalTypeTypedInEmulationIsKeptByTheSavedProfile) {
    kvt::testing::answer_dialog("EMULATION", [](kvt::testing::DialogAnswer& d) {
        SetFocus(GetDlgItem(d.hwnd(), IDC_EMU_TERM_TYPE));
        d.set_text(IDC_EMU_TERM_TYPE, "vt100");
        d.press(IDOK);
    });
    run([] {
        AppState& a = app();
        SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
        HWND setup = a.setup_window;
        ASSERT_NE(setup, nullptr);
        SetDlgItemTextA(setup, IDC_HOST_EDIT, "127.0.0.1");
        SendMessageA(setup, WM_COMMAND, IDM_SETUP_EMULATION, 0);
        SendMessageA(setup, WM_COMMAND, IDM_SETUP_SAVE_DEFAULT, 0);
        SendMessageA(setup, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    // DOS names match whatever their case on the disk.
    std::string saved;
    for (const auto& entry :
         std::filesystem::directory_iterator(kvt::testing::root_dir() + "/c/PROFILES"))
        if (strcasecmp(entry.path().filename().c_str(), "DEFAULT.PQV") == 0)
            saved = kvt::testing::read_file(entry.path().string());
    ASSERT_GT(saved.size(), 2491u + 32u) << "no profile saved";
    EXPECT_EQ(std::string(saved.c_str() + 2491), "vt100");
}

// The "Link" data Copy puts beside the text, naming the service; empty when there is none.
std::string copied_link(HWND owner) {
    EmuSelectAll();
    EmuCopy();
    std::string link;
    if (!OpenClipboard(owner)) return link;
    if (HANDLE data = GetClipboardData(RegisterClipboardFormatA("Link")); data != nullptr) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            link = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return link;
}

// Emulation Setup's OK on a change of family: the session's keypad file becomes the family's
// standard keypad at once, the working face is one of the new character set (its listed
// set, never the 255 the family asks for when no face has it), and after the Setup window's
// OK has rebuilt the view for the new family Copy still adds the DDE server's Link data.
TEST_F(SetupWindowTest, AChangeOfFamilyTakesTheKeypadTheFaceAndKeepsCopysLink) {
    int chosen = 4;
    kvt::testing::answer_dialog("EMULATION", [&](kvt::testing::DialogAnswer& d) {
        SendDlgItemMessageA(d.hwnd(), IDC_EMU_LIST, LB_SETCURSEL, WPARAM(chosen), 0);
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_EMU_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd(), IDC_EMU_LIST)));
        d.press(IDOK);
    });
    kvt::testing::answer_with_button("No hostname specified. Please provide a hostname.", IDOK);
    struct Round {
        std::string keypad;
        std::uint8_t charset = 0;
        int face_charset = -1;
        bool face_checked = false;
        std::string link;
    };
    std::vector<Round> rounds;
    std::string link_before;
    run([&] {
        AppState& a = app();
        link_before = copied_link(a.main_window);
        for (int emulation : {4, 1}) {
            chosen = emulation;
            SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
            HWND setup = a.setup_window;
            ASSERT_NE(setup, nullptr);
            SendMessageA(setup, WM_COMMAND, IDM_SETUP_EMULATION, 0);
            Round r;
            TermSession* session = term_session();
            ASSERT_NE(session, nullptr);
            r.keypad = session->key_map_record.pad_file_name;
            r.charset = a.working.font_charset;
            const FontSetup& fonts = SetupFonts();
            const int face = fonts.lists().FindFace(field_text(a.working.font_face));
            if (face >= 0) r.face_charset = fonts.lists().faces()[std::size_t(face)].charset;
            HMENU menu = SetupFontsMenu(setup);
            r.face_checked =
                fonts.face_menu_id() > 0 &&
                (GetMenuState(menu, UINT(fonts.face_menu_id()), MF_BYCOMMAND) & MF_CHECKED) != 0;
            SendMessageA(setup, WM_COMMAND, IDOK, 0);
            r.link = copied_link(a.main_window);
            rounds.push_back(r);
        }
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(link_before, "trmvue32");
    ASSERT_EQ(rounds.size(), 2u);
    EXPECT_EQ(rounds[0].keypad, "STDPC.DQV");
    EXPECT_EQ(rounds[1].keypad, "STD.DQV");
    for (const Round& r : rounds) {
        EXPECT_GE(r.face_charset, 0) << "the working face is not a listed face";
        EXPECT_EQ(int(r.charset), r.face_charset) << "the working set is not the face's";
        EXPECT_TRUE(r.face_checked) << "the working face's item is not checked";
        EXPECT_EQ(r.link, "trmvue32") << "Copy added no Link data in the rebuilt view";
    }
}

// The keyboard and keypad windows opened from Utilities, then Emulation Setup's OK on a change
// of family, to PC ANSI and back: both windows stay open where they were and show the new
// family's maps at once (Setup's OK sees the families equal by then). Setup's Cancel after a
// change takes them back to the profile's maps, still open.
TEST_F(SetupWindowTest, AChangeOfFamilyRebuildsTheOpenMapperWindowsWithTheNewMaps) {
    int chosen = 4;
    kvt::testing::answer_dialog("EMULATION", [&](kvt::testing::DialogAnswer& d) {
        SendDlgItemMessageA(d.hwnd(), IDC_EMU_LIST, LB_SETCURSEL, WPARAM(chosen), 0);
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_EMU_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd(), IDC_EMU_LIST)));
        d.press(IDOK);
    });
    kvt::testing::answer_with_button("No hostname specified. Please provide a hostname.", IDOK);
    auto caption = [](HWND w) {
        std::array<char, 256> text{};
        GetWindowTextA(w, text.data(), int(text.size()));
        return std::string(text.data());
    };
    auto place = [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
    };
    struct Window {
        bool open = false;
        std::string caption;
        std::vector<LONG> place;
    };
    struct Round {
        int emulation = 0;
        bool cancel = false;
        std::string keyboard_map, keypad_map;             // after Emulation Setup's OK
        std::string keyboard_map_after, keypad_map_after; // after Setup's OK or Cancel
        Window keyboard, keypad;                          // after Emulation Setup's OK
        Window keyboard_after, keypad_after;
    };
    std::vector<Round> rounds;
    std::vector<LONG> keyboard_place, keypad_place;
    run([&] {
        AppState& a = app();
        TermSession* session = term_session();
        ASSERT_NE(session, nullptr);
        SendMessageA(a.main_window, WM_COMMAND, IDM_KEYBOARD, 0);
        SendMessageA(a.main_window, WM_COMMAND, IDM_KEYPAD, 0);
        ASSERT_TRUE(session->keyboard_window != nullptr && IsWindow(session->keyboard_window));
        ASSERT_TRUE(session->keypad_window != nullptr && IsWindow(session->keypad_window));
        keyboard_place = place(session->keyboard_window);
        keypad_place = place(session->keypad_window);
        auto window = [&](HWND w) {
            Window seen;
            seen.open = w != nullptr && IsWindow(w);
            if (seen.open) {
                seen.caption = caption(w);
                seen.place = place(w);
            }
            return seen;
        };
        const std::pair<int, bool> steps[] = {{4, false}, {1, false}, {4, true}};
        for (const auto& [emulation, cancel] : steps) {
            chosen = emulation;
            SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
            HWND setup = a.setup_window;
            ASSERT_NE(setup, nullptr);
            SendMessageA(setup, WM_COMMAND, IDM_SETUP_EMULATION, 0);
            Round r;
            r.emulation = emulation;
            r.cancel = cancel;
            r.keyboard_map = session->key_map_record.key_file_name;
            r.keypad_map = session->key_map_record.pad_file_name;
            r.keyboard = window(session->keyboard_window);
            r.keypad = window(session->keypad_window);
            SendMessageA(setup, WM_COMMAND, cancel ? IDCANCEL : IDOK, 0);
            r.keyboard_map_after = session->key_map_record.key_file_name;
            r.keypad_map_after = session->key_map_record.pad_file_name;
            r.keyboard_after = window(session->keyboard_window);
            r.keypad_after = window(session->keypad_window);
            rounds.push_back(r);
        }
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    ASSERT_EQ(rounds.size(), 3u);
    EXPECT_EQ(rounds[0].keypad_map, "STDPC.DQV");
    EXPECT_EQ(rounds[1].keypad_map, "STD.DQV");
    EXPECT_EQ(rounds[2].keypad_map, "STDPC.DQV");
    EXPECT_NE(rounds[0].keyboard_map, rounds[1].keyboard_map);
    EXPECT_EQ(rounds[2].keypad_map_after, "STD.DQV");
    EXPECT_EQ(rounds[2].keyboard_map_after, rounds[1].keyboard_map);
    for (const Round& r : rounds) {
        SCOPED_TRACE(std::to_string(r.emulation) + (r.cancel ? " Cancel" : " OK"));
        if (!r.cancel) {
            EXPECT_EQ(r.keyboard_map_after, r.keyboard_map);
            EXPECT_EQ(r.keypad_map_after, r.keypad_map);
        }
        const struct {
            const Window& window;
            const std::string& map;
            const std::vector<LONG>& place;
            const char* what;
        } seen[] = {{r.keyboard, r.keyboard_map, keyboard_place, "keyboard"},
                    {r.keyboard_after, r.keyboard_map_after, keyboard_place, "keyboard"},
                    {r.keypad, r.keypad_map, keypad_place, "keypad"},
                    {r.keypad_after, r.keypad_map_after, keypad_place, "keypad"}};
        for (const auto& w : seen) {
            ASSERT_TRUE(w.window.open) << "the " << w.what << " window closed";
            EXPECT_NE(w.window.caption.find("Active " + w.map), std::string::npos)
                << w.window.caption;
            EXPECT_EQ(w.window.place, w.place) << "the " << w.what << " window moved";
        }
    }
}

// Dropping the Setup window's edits after Emulation Setup chose PC ANSI, by Cancel or by the
// window's Close: the session's key map goes back to the VT family with the profile's own
// keyboard and keypad maps; the PC ANSI map was kept under the VT family before (by Cancel),
// or the whole PC ANSI key map stayed (by Close).
TEST_F(SetupWindowTest, DroppedEditsTakeTheKeyMapBackToTheEmulationsFamily) {
    kvt::testing::answer_dialog("EMULATION", [](kvt::testing::DialogAnswer& d) {
        SendDlgItemMessageA(d.hwnd(), IDC_EMU_LIST, LB_SETCURSEL, 4, 0);
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_EMU_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd(), IDC_EMU_LIST)));
        d.press(IDOK);
    });
    // Close opens the session of the current profile again, which has no host.
    kvt::testing::answer_with_button("No hostname specified. Please provide a hostname.", IDOK);
    struct Round {
        const char* how = "";
        WORD switched_family = 0;
        WORD family = 0;
        std::string keyboard, keypad, profile_keyboard;
        int emulation = -1;
    };
    std::vector<Round> rounds(2);
    rounds[0].how = "Cancel";
    rounds[1].how = "Close";
    std::string keyboard_before, keypad_before, profile_keyboard_before;
    run([&] {
        AppState& a = app();
        TermSession* session = term_session();
        ASSERT_NE(session, nullptr);
        KEYMAPRECORD& r = session->key_map_record;
        keyboard_before = r.key_file_name;
        keypad_before = r.pad_file_name;
        profile_keyboard_before = field_text(a.current.keyboard_map);
        for (Round& round : rounds) {
            SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
            HWND setup = a.setup_window;
            ASSERT_NE(setup, nullptr);
            SendMessageA(setup, WM_COMMAND, IDM_SETUP_EMULATION, 0);
            round.switched_family = r.family;
            if (std::string_view(round.how) == "Cancel")
                SendMessageA(setup, WM_COMMAND, IDCANCEL, 0);
            else
                SendMessageA(setup, WM_SYSCOMMAND, SC_CLOSE, 0);
            EXPECT_EQ(a.setup_window, nullptr) << round.how;
            round.family = r.family;
            round.keyboard = r.key_file_name;
            round.keypad = r.pad_file_name;
            round.profile_keyboard = field_text(a.current.keyboard_map);
            round.emulation = a.current.emulation;
        }
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    for (const Round& round : rounds) {
        EXPECT_EQ(round.switched_family, KM_FAMILY_PCANSI) << round.how;
        EXPECT_EQ(round.family, KM_FAMILY_VT) << round.how;
        EXPECT_EQ(round.keyboard, keyboard_before) << round.how;
        EXPECT_EQ(round.keypad, keypad_before) << round.how;
        EXPECT_EQ(round.profile_keyboard, profile_keyboard_before) << round.how;
        EXPECT_EQ(round.emulation, 2) << round.how;
    }
}

// PC ANSI chosen where its keyboard map is missing: the message says why under the dialog's
// own caption, the dialog ends and nothing changes (the family, the map, the emulation).
TEST_F(SetupWindowTest, AFamilyWithoutItsKeyboardMapIsRefusedWithItsReason) {
    const std::string tables = kvt::testing::root_dir() + "/tables";
    std::filesystem::create_directories(tables);
    for (const auto& entry : std::filesystem::directory_iterator(TRMVUE32_CONFIG_DIR))
        if (strcasecmp(entry.path().filename().c_str(), "US101PC.KQV") != 0)
            std::filesystem::copy(entry.path(), tables / entry.path().filename(),
                                  std::filesystem::copy_options::recursive);
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                  "[Paths]\nKVT_CFG=" + test_support::dos_path(tables) +
                                      "\nPROFILE=C:\\PROFILES\n");
    kvt::testing::answer_dialog("EMULATION", [](kvt::testing::DialogAnswer& d) {
        SendDlgItemMessageA(d.hwnd(), IDC_EMU_LIST, LB_SETCURSEL, 4, 0);
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_EMU_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd(), IDC_EMU_LIST)));
        d.press(IDOK);
    });
    // The mapper says the file is missing and offers to look for it elsewhere: declined.
    kvt::testing::answer_with_button("Keyboard Error", IDOK);
    kvt::testing::answer_with_button("Open Keyboard File", IDCANCEL);
    std::string caption;
    kvt::testing::answer_dialog(
        "Cannot change the emulation mode.\nEmulation specific keyboard map file not found.",
        [&](kvt::testing::DialogAnswer& d) {
            caption = d.shown().caption;
            d.press(IDOK);
        });
    std::string keyboard_before, keyboard_after;
    WORD family_after = 99;
    bool dialog_ended = false;
    run([&] {
        AppState& a = app();
        TermSession* session = term_session();
        ASSERT_NE(session, nullptr);
        keyboard_before = session->key_map_record.key_file_name;
        SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
        HWND setup = a.setup_window;
        ASSERT_NE(setup, nullptr);
        SendMessageA(setup, WM_COMMAND, IDM_SETUP_EMULATION, 0);
        dialog_ended = true;
        family_after = session->key_map_record.family;
        keyboard_after = session->key_map_record.key_file_name;
        EXPECT_EQ(a.working.emulation, 2);
        EXPECT_EQ(a.working.font_charset, 0);
        SendMessageA(setup, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_TRUE(dialog_ended);
    EXPECT_EQ(caption, "Emulation Setup");
    EXPECT_EQ(family_after, KM_FAMILY_VT);
    EXPECT_EQ(keyboard_after, keyboard_before);
    for (const auto& shown : kvt::testing::shown_dialogs())
        EXPECT_FALSE(shown.timed_out) << shown.template_name << " " << shown.caption;
}

// Setup's Open: a file that is no profile leaves the working profile's path as it was (Save
// would have written over the refused file); a profile whose keyboard map is missing is still
// the one edited, and its fields show it, so that OK applies its session name, not the old
// field's.
TEST_F(SetupWindowTest, OpenShowsTheProfileReadAndKeepsThePathOfOneRefused) {
    SessionProfile p{};
    ProfileSetDefaults(p);
    set_field_text(p.session_name, "other");
    set_field_text(p.transport_name, "tnprot");
    set_field_text(p.keyboard_map, "NOPE.KQV");
    const auto image = profile_file_image(p);
    kvt::testing::write_root_file("c/PROFILES/nomap.pqv", std::string(image.begin(), image.end()));
    kvt::testing::write_root_file("c/PROFILES/bad.pqv", "no profile");
    std::vector<std::string> chosen = {"C:\\PROFILES\\bad.pqv", "C:\\PROFILES\\nomap.pqv"};
    std::size_t next = 0;
    kvt::testing::answer_dialog("Open Profile", [&](kvt::testing::DialogAnswer& d) {
        d.set_text(0x0480, chosen[std::min(next++, chosen.size() - 1)]);
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd(), IDOK)));
        if (IsWindow(d.hwnd())) d.press(IDCANCEL);
    });
    kvt::testing::answer_with_button("The profile you have selected is invalid or corrupted.  "
                                     "Please make sure you have selected a valid profile.",
                                     IDOK);
    kvt::testing::answer_with_button("Keyboard Error", IDOK);
    kvt::testing::answer_with_button("Open Keyboard File", IDCANCEL);
    kvt::testing::answer_with_button("No hostname specified. Please provide a hostname.", IDOK);
    std::string path_before, path_after_refused, name_field;
    run([&] {
        AppState& a = app();
        SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
        HWND setup = a.setup_window;
        ASSERT_NE(setup, nullptr);
        path_before = a.working_path;
        SendMessageA(setup, WM_COMMAND, IDM_SETUP_OPEN, 0);
        path_after_refused = a.working_path;
        SendMessageA(setup, WM_COMMAND, IDM_SETUP_OPEN, 0);
        char text[64] = {};
        GetDlgItemTextA(setup, IDC_SESSION_NAME, text, int(sizeof text));
        name_field = text;
        SendMessageA(setup, WM_COMMAND, IDOK, 0);
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(path_after_refused, path_before);
    EXPECT_EQ(name_field, "other");
    EXPECT_EQ(field_text(app().current.session_name), "other");
    EXPECT_NE(app().current_path.find("nomap.pqv"), std::string::npos) << app().current_path;
    for (const auto& shown : kvt::testing::shown_dialogs())
        EXPECT_FALSE(shown.timed_out) << shown.template_name << " " << shown.caption;
}

std::string menu_text(HMENU menu, UINT id) {
    char text[64] = {};
    return GetMenuStringA(menu, id, text, int(sizeof text), MF_BYCOMMAND) > 0 ? text : "";
}

bool menu_has(HMENU menu, UINT id, UINT state) {
    return (GetMenuState(menu, id, MF_BYCOMMAND) & state) == state;
}

TEST_F(SetupWindowTest, FontsPopupChoosesTheFaceAndStepsTheSize) {
    // The dialog's size list picks the smallest size of the chosen face.
    std::string dialog_face;
    kvt::testing::answer_dialog("FONTS", [&](kvt::testing::DialogAnswer& d) {
        dialog_face = d.text(IDC_FONTS_FACE);
        SendDlgItemMessageA(d.hwnd(), IDC_FONTS_SIZES, LB_SETCURSEL, 0, 0);
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_FONTS_SIZES, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd(), IDC_FONTS_SIZES)));
        d.press(IDOK);
    });
    kvt::testing::answer_with_button("No hostname specified. Please provide a hostname.", IDOK);
    std::string chosen_face;
    std::uint16_t smallest = 0;
    run([&] {
        AppState& a = app();
        SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
        HWND setup = a.setup_window;
        ASSERT_NE(setup, nullptr);
        const std::string applied_face(field_text(a.current.font_face));
        HMENU fonts = GetSubMenu(GetMenu(setup), 4);
        ASSERT_NE(fonts, nullptr);
        SendMessageA(setup, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(fonts), 4);
        char line[128] = {};
        GetDlgItemTextA(setup, IDC_HELP_LINE, line, int(sizeof line));
        EXPECT_STREQ(line, "Set font settings");

        // The template's "Font 0" became the system's faces, the working face checked.
        std::vector<std::string> faces;
        for (UINT id = kMenuFirstFace; id <= kMenuLastFace; ++id)
            if (std::string text = menu_text(fonts, id); !text.empty()) faces.push_back(text);
        ASSERT_FALSE(faces.empty());
        EXPECT_EQ(std::find(faces.begin(), faces.end(), "Font 0"), faces.end());
        const auto working =
            std::find(faces.begin(), faces.end(), std::string(field_text(a.working.font_face)));
        ASSERT_NE(working, faces.end()) << field_text(a.working.font_face);
        EXPECT_TRUE(menu_has(fonts, kMenuFirstFace + UINT(working - faces.begin()), MF_CHECKED));

        // Choosing the last listed face makes it the working face, with only its item checked.
        const UINT last = kMenuFirstFace + UINT(faces.size() - 1);
        chosen_face = faces.back();
        SendMessageA(setup, WM_MENUSELECT, MAKEWPARAM(last, MF_STRING),
                     reinterpret_cast<LPARAM>(fonts));
        GetDlgItemTextA(setup, IDC_HELP_LINE, line, int(sizeof line));
        EXPECT_EQ(std::string(line), chosen_face);
        SendMessageA(setup, WM_COMMAND, last, 0);
        EXPECT_EQ(field_text(a.working.font_face), chosen_face);
        for (UINT id = kMenuFirstFace; id <= last; ++id)
            EXPECT_EQ(menu_has(fonts, id, MF_CHECKED), id == last) << id;

        // Reduce down to the smallest size: there Reduce is greyed and changes nothing;
        // Enlarge then grows the cell.
        for (int i = 0; i < 100 && !menu_has(fonts, kMenuReduceFont, MF_GRAYED); ++i)
            SendMessageA(setup, WM_COMMAND, kMenuReduceFont, 0);
        ASSERT_TRUE(menu_has(fonts, kMenuReduceFont, MF_GRAYED));
        smallest = a.working.font_cell_size;
        SendMessageA(setup, WM_COMMAND, kMenuReduceFont, 0);
        EXPECT_EQ(a.working.font_cell_size, smallest);
        if (!menu_has(fonts, kMenuEnlargeFont, MF_GRAYED)) {
            SendMessageA(setup, WM_COMMAND, kMenuEnlargeFont, 0);
            EXPECT_GT(a.working.font_cell_size, smallest);
            EXPECT_FALSE(menu_has(fonts, kMenuReduceFont, MF_GRAYED));
        }

        // Adjust to Fit is checked and greys both steps while on.
        SendMessageA(setup, WM_COMMAND, kMenuAdjustToFit, 0);
        EXPECT_TRUE(menu_has(fonts, kMenuAdjustToFit, MF_CHECKED));
        EXPECT_TRUE(menu_has(fonts, kMenuReduceFont, MF_GRAYED));
        EXPECT_TRUE(menu_has(fonts, kMenuEnlargeFont, MF_GRAYED));
        EXPECT_EQ(a.working.fit_font_to_window, 1);
        SendMessageA(setup, WM_COMMAND, kMenuAdjustToFit, 0);
        EXPECT_EQ(a.working.fit_font_to_window, 0);
        EXPECT_FALSE(menu_has(fonts, kMenuAdjustToFit, MF_CHECKED));

        // The core's Fonts dialog opens on the working face; the edits wait for OK.
        SendMessageA(setup, WM_COMMAND, kMenuFontsDialog, 0);
        EXPECT_EQ(a.working.font_cell_size, smallest);
        EXPECT_EQ(field_text(a.current.font_face), applied_face);
        SendMessageA(setup, WM_COMMAND, IDOK, 0);
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(dialog_face, chosen_face);
    EXPECT_EQ(field_text(app().current.font_face), chosen_face);
    EXPECT_EQ(app().current.font_cell_size, smallest);
}

// Every control of the Setup window lies inside its client area: the help line along the
// bottom was cut off by a window a few units too short.
TEST_F(SetupWindowTest, EveryControlFitsInsideTheWindow) {
    run([] {
        AppState& a = app();
        SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
        HWND setup = a.setup_window;
        ASSERT_NE(setup, nullptr);
        RECT client{};
        GetClientRect(setup, &client);
        for (HWND child = GetWindow(setup, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            RECT r{};
            GetWindowRect(child, &r);
            MapWindowPoints(nullptr, setup, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_LE(r.right, client.right) << GetDlgCtrlID(child);
            EXPECT_LE(r.bottom, client.bottom) << GetDlgCtrlID(child);
        }
        SendMessageA(setup, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
}

TEST_F(SetupWindowTest, CancelDropsTheEdits) {
    kvt::testing::answer_with_button("COLORS", IDCANCEL);
    kvt::testing::answer_with_button("TABS", IDCANCEL);
    kvt::testing::answer_dialog("KEYBOARD", [](kvt::testing::DialogAnswer& d) {
        d.check(IDC_KBD_BACKSPACE, BST_UNCHECKED);
        d.check(IDC_KBD_DELETE, BST_CHECKED);
        d.press(IDOK);
    });
    run([] {
        AppState& a = app();
        SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
        SendMessageA(a.setup_window, WM_COMMAND, IDM_SETUP_KEYBOARD, 0);
        EXPECT_EQ(a.working.backspace_code, 0);
        // The core's Colours and Tabs dialogs open from the program's own resources.
        SendMessageA(a.setup_window, WM_COMMAND, IDM_SETUP_COLOURS, 0);
        SendMessageA(a.setup_window, WM_COMMAND, IDM_SETUP_TABS, 0);
        SendMessageA(a.setup_window, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(a.main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(app().current.backspace_code, 1);
    EXPECT_EQ(app().working.backspace_code, 1);
    std::vector<std::string> templates;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.answered) templates.push_back(shown.template_name);
    EXPECT_NE(std::find(templates.begin(), templates.end(), "COLORS"), templates.end());
    EXPECT_NE(std::find(templates.begin(), templates.end(), "TABS"), templates.end());
}

} // namespace
