// The operations' menu commands driven through the whole program on a local tree: Delete,
// Copy and Search through the file-operation dialog frame (with a typed wildcard expanded),
// Create Directory and Change Directory, each checked on the disk and in the displays; and F1 on
// a highlighted File menu item, which opens its topic instead of running it.
#include "file_manager_fixture.h"

#include "profile_files.h"
#include "resource_ids.h"

#include "testing/user_input.h"
#include "win/gdi.h"

#include <algorithm>
#include <filesystem>

using namespace fm_test;
using kvt::testing::DialogAnswer;

namespace {

// Each test queues its dialog answers before it sends the command, because the dialog opens and is
// answered while command() runs. The lambdas write what they saw into the test's locals by
// reference, and the checks follow once command() is back.
class FmOperationDialogs : public FileManagerTest {
  protected:
    // Gives the host path behind a path on the program's C: drive: "tree/keep.txt" is the file the
    // program knows as C:\tree\keep.txt. It lets a test check the disk itself and not only what a
    // display shows.
    static std::string on_c(const std::string& relative) {
        return kvt::testing::root_dir() + "/c/" + relative;
    }
    // Copies the entries of a dialog's list box in their shown order. A missing control gives a
    // count of zero and so an empty vector, which fails the caller's comparison instead of
    // stopping the read.
    static std::vector<std::string> list_items(DialogAnswer& d, int id) {
        std::vector<std::string> items;
        HWND list = GetDlgItem(d.hwnd(), id);
        const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[300] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
            items.push_back(text);
        }
        return items;
    }
};

// A key code of the X server, not the Windows VK_F1: inject_key is given it once for the press and
// once for the release.
constexpr unsigned x_key_f1 = 67;

// F1 goes down once the menu loop has taken every key that moves to the item, so that its idle
// notice finds F1 held on that item.
void CALLBACK press_f1_when_keys_are_taken(HWND, UINT, UINT_PTR timer, DWORD) {
    MSG pending{};
    // PM_NOREMOVE leaves the waiting keys to the menu loop, which must still act on them. While
    // one is left, this tick does nothing and the next tick looks again.
    if (PeekMessageA(&pending, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) return;
    // The timer would go on ticking and press F1 again, so it is ended before the one press.
    KillTimer(nullptr, timer);
    kvt::testing::inject_key(x_key_f1, true);
}

// F1 on File > Delete in the open menu opens the File menu's topic and deletes nothing: no
// Delete dialog comes, and the file stays.
TEST_F(FmOperationDialogs, F1OnAFileMenuItemOpensItsTopicAndRunsNothing) {
    prepare();
    kvt::testing::write_root_file("c/tree/keep.txt", "k");
    // Start-up offers OPENFS while a display is free. Cancelling it leaves the local tree alone in
    // the first display, which is the starting point of the tests here.
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    key(DisplayListWindow(slot_display(0)), VK_HOME); // keep.txt
    // Counted after start-up, so that OPENFS is already in the number and any dialog brought up by
    // F1 would make it differ.
    const std::size_t dialogs = kvt::testing::shown_dialogs().size();
    kvt::testing::clear_stand_in_records();
    // The File popup opened, then down its items to Delete (the eighth, past a separator).
    for (int i = 0; i < 8; ++i) PostMessageA(Program().hMain, WM_KEYDOWN, VK_DOWN, 0);
    // Keys and timer are both set up before the menu opens, since the SendMessageA below does not
    // return until the menu loop ends. The loop itself takes the posted keys and dispatches the
    // timer.
    SetTimer(nullptr, 0, 10, press_f1_when_keys_are_taken);
    SendMessageA(Program().hMain, WM_SYSCOMMAND, SC_KEYMENU, 0);
    // F1 is let go only after the menu loop has returned, so it is still down whenever the loop
    // looks at the key's state.
    kvt::testing::inject_key(x_key_f1, false);
    pump();
    std::vector<ULONG_PTR> contexts;
    for (const auto& call : kvt::testing::help_requests())
        if (call.command == HELP_CONTEXT) contexts.push_back(call.data);
    EXPECT_EQ(contexts, std::vector<ULONG_PTR>{4444});
    EXPECT_EQ(kvt::testing::shown_dialogs().size(), dialogs) << shown_summary();
    EXPECT_TRUE(std::filesystem::exists(on_c("tree/keep.txt")));
    EXPECT_FALSE(Program().bHelpMode);
}

TEST_F(FmOperationDialogs, DeleteListsTheSelectionAndAddsExpandedNames) {
    prepare();
    kvt::testing::write_root_file("c/tree/a.log", "a");
    kvt::testing::write_root_file("c/tree/b.log", "b");
    kvt::testing::write_root_file("c/tree/keep.txt", "k");
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    HWND display = slot_display(0);
    key(DisplayListWindow(display), VK_HOME); // a.log
    std::vector<std::string> listed, after_add;
    std::string caption;
    kvt::testing::answer_dialog("FTDELETE", [&](DialogAnswer& d) {
        listed = list_items(d, 28);
        caption = d.shown().caption;
        // The selection brought in a.log alone, so b.log can only be deleted if the pattern was
        // expanded against the directory. The pattern matches a.log too, which is in the list
        // already.
        d.set_text(29, "*.log");
        d.press(27);
        // Read the list once the Add has run, then delete.
        PostMessageA(d.hwnd(), WM_NULL, 0, 0);
        d.press(1);
    });
    kvt::testing::answer_dialog("DELETEFILE_CONFIRM", [](DialogAnswer& d) { d.press(30); });
    command(IDM_DELETE);
    EXPECT_EQ(listed, std::vector<std::string>{"a.log"}) << shown_summary();
    EXPECT_TRUE(caption.starts_with("Delete Files - (Source: ")) << caption;
    // The path is cut to the room the dialog's width leaves for it.
    EXPECT_TRUE(caption.ends_with("C:\\tree)") || caption.ends_with("...)")) << caption;
    EXPECT_FALSE(std::filesystem::exists(on_c("tree/a.log"))) << shown_summary();
    EXPECT_FALSE(std::filesystem::exists(on_c("tree/b.log")));
    EXPECT_TRUE(std::filesystem::exists(on_c("tree/keep.txt")));
    // The display must have dropped both names by itself: nothing here asks it to read the
    // directory again.
    EXPECT_EQ(display_names(display), std::vector<std::string>{"keep.txt"});
}

// Each button's label, in the button's own font, fits inside its 3-D edge.
std::vector<std::string> clipped_buttons(HWND dialog) {
    std::vector<std::string> clipped;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char class_name[32] = {};
        GetClassNameA(child, class_name, sizeof class_name);
        if (lstrcmpiA(class_name, "Button") != 0) continue;
        char label[128] = {};
        GetWindowTextA(child, label, sizeof label);
        std::string shown;
        // The ampersand marks the access key and is drawn as an underline, not as a character, so
        // "&Delete" is measured as "Delete".
        for (const char* c = label; *c; ++c)
            if (*c != '&') shown += *c;
        HDC dc = GetDC(child);
        // A fresh DC holds the system font, whose widths would be wrong for the dialog. A button
        // without a font of its own answers null, the selection then fails and the system font
        // stays, which is what such a button draws with.
        HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(child, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32A(dc, shown.c_str(), int(shown.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        RECT client{};
        GetClientRect(child, &client);
        // Three pixels are kept free on each side: a label 60 pixels wide needs a client width of
        // 66, and at 65 it counts as clipped.
        if (extent.cx + 2 * 3 > client.right) clipped.push_back(shown);
    }
    return clipped;
}

TEST_F(FmOperationDialogs, TheFramesShowWholeLabelsAndSearchStartsWithTheSelection) {
    prepare();
    kvt::testing::write_root_file("c/tree/one.txt", "1");
    kvt::testing::write_root_file("c/tree/two.txt", "2");
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    // Copy needs a second display.
    kvt::testing::answer_dialog("OPENLOCAL", [](DialogAnswer& d) {
        d.set_text(254, "C:\\tree");
        d.press(IDOK);
    });
    command(IDM_OPENLOCAL);
    ASSERT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
    // The display just opened is the active one. The click on the first frame makes that display
    // the source again, so that the commands below run on its selection.
    SendMessageA(Program().slots[0].frame, WM_MOUSEACTIVATE, 0, 0);
    const struct {
        UINT command;
        const char* template_name;
    } frames[] = {
        {IDM_VIEW, "FTVIEW"},     {IDM_GETINFO, "FTINFO"}, {IDM_PRINT, "FTPRINT"},
        {IDM_RENAME, "FTRENAME"}, {IDM_COPY, "FTCOPY"},    {IDM_DELETE, "FTDELETE"},
        {IDM_SEARCH, "FTSEARCH"},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.template_name);
        std::vector<std::string> clipped;
        // Both results start afresh for each frame. Should a dialog never come, the lambda does
        // not run and this stays false, which fails the check for the six frames other than the
        // search.
        bool command_enabled = false;
        kvt::testing::answer_dialog(frame.template_name, [&](DialogAnswer& d) {
            clipped = clipped_buttons(d.hwnd());
            command_enabled = IsWindowEnabled(GetDlgItem(d.hwnd(), IDOK));
            d.press(IDCANCEL);
        });
        command(frame.command);
        for (const auto& label : clipped) ADD_FAILURE() << "clipped: " << label;
        // The display's selected entry is in the list: the command can run on it. A search
        // waits for a pattern to be added.
        EXPECT_EQ(command_enabled, frame.command != IDM_SEARCH);
    }
}

TEST_F(FmOperationDialogs, CreateAndChangeDirectory) {
    prepare();
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    HWND display = slot_display(0);
    // Starts as true so that the check below also fails when the dialog never appears. The button
    // must be disabled as long as no name is typed.
    bool create_enabled_before = true;
    kvt::testing::answer_dialog("FTMKDIR", [&](DialogAnswer& d) {
        create_enabled_before = IsWindowEnabled(GetDlgItem(d.hwnd(), 1));
        d.set_text(226, "made");
        d.press(1);
    });
    command(IDM_MKDIR);
    EXPECT_FALSE(create_enabled_before);
    EXPECT_TRUE(std::filesystem::is_directory(on_c("tree/made"))) << shown_summary();
    EXPECT_EQ(display_names(display), std::vector<std::string>{"made"});

    kvt::testing::answer_dialog("FTCD", [](DialogAnswer& d) {
        // A full path, so the result does not depend on where the display stood before.
        d.set_text(225, "C:\\tree\\made");
        d.press(1);
    });
    command(IDM_CHDIR);
    EXPECT_EQ(display_path(display), "C:\\tree\\made") << shown_summary();
}

TEST_F(FmOperationDialogs, CopyMenuCopiesIntoTheOtherDisplay) {
    prepare();
    std::filesystem::create_directories(on_c("tree/target"));
    std::string bytes;
    // The multiplier is odd, so each run of 256 steps gives every byte value once, among them NUL,
    // CR, LF and 0x1A (i = 2 gives 26). A copy that treated the file as text or stopped at a zero
    // would not match.
    for (int i = 0; i < 9000; ++i) bytes += static_cast<char>(i * 13);
    kvt::testing::write_root_file("c/tree/data.bin", bytes);
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    kvt::testing::answer_dialog("OPENLOCAL", [](DialogAnswer& d) {
        d.set_text(254, "C:\\tree\\target");
        d.press(IDOK);
    });
    command(IDM_OPENLOCAL);
    ASSERT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
    SendMessageA(Program().slots[0].frame, WM_MOUSEACTIVATE, 0, 0);
    // Directories are listed before files, so End passes "target" and lands on the file to copy.
    key(DisplayListWindow(slot_display(0)), VK_END); // data.bin
    std::string destination;
    kvt::testing::answer_dialog("FTCOPY", [&](DialogAnswer& d) {
        // Read but not typed: the dialog must offer the other display's directory by itself, and
        // the copy then goes where it says.
        destination = d.text(201);
        d.press(1);
    });
    command(IDM_COPY);
    EXPECT_EQ(destination, "C:\\tree\\target");
    // Compared inside EXPECT_TRUE so that a failure does not print 9000 raw bytes.
    EXPECT_TRUE(kvt::testing::read_file(on_c("tree/target/data.bin")) == bytes) << shown_summary();
    EXPECT_EQ(display_names(slot_display(1)), std::vector<std::string>{"data.bin"});
}

TEST_F(FmOperationDialogs, SearchAndGoTo) {
    prepare();
    kvt::testing::write_root_file("c/tree/sub/deep/found.txt", "x");
    kvt::testing::write_root_file("c/tree/other.dat", "y");
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    HWND display = slot_display(0);
    kvt::testing::answer_dialog("FTSEARCH", [](DialogAnswer& d) {
        d.set_text(29, "found.txt");
        d.press(27);
        d.press(1);
    });
    command(IDM_SEARCH);
    // The results come in a window of their own that stays open after the command, so it is looked
    // up by its title once the waiting messages are handled.
    pump();
    HWND results = FindWindowA(nullptr, "Search Results");
    ASSERT_NE(results, nullptr) << shown_summary();
    std::vector<std::string> hits;
    for (int i = 0; i < int(SendDlgItemMessageA(results, 282, LB_GETCOUNT, 0, 0)); ++i) {
        char hit[260] = {};
        SendDlgItemMessageA(results, 282, LB_GETTEXT, WPARAM(i), LPARAM(hit));
        hits.push_back(hit);
    }
    // The display's selected entry ("sub", the first) is a pattern too.
    std::sort(hits.begin(), hits.end());
    ASSERT_EQ(hits, (std::vector<std::string>{"C:\\tree\\sub", "C:\\tree\\sub\\deep\\found.txt"}));
    // The sorted copy no longer has the list box's order, so the index is asked from the list box
    // itself. A start of -1 searches from the first entry.
    const LRESULT at = SendDlgItemMessageA(results, 282, LB_FINDSTRINGEXACT, WPARAM(-1),
                                           LPARAM("C:\\tree\\sub\\deep\\found.txt"));
    SendDlgItemMessageA(results, 282, LB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(results, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    pump();
    EXPECT_EQ(display_path(display), "C:\\tree\\sub\\deep") << shown_summary();
    // The star marks the selected entry: going to a hit opens its directory and also selects the
    // file there.
    EXPECT_EQ(display_names(display, true), std::vector<std::string>{"*found.txt"});
    EXPECT_FALSE(IsWindow(results));
}

TEST_F(FmOperationDialogs, GetInfoShowsTheDetailLinesInTheirWindow) {
    prepare();
    kvt::testing::write_root_file("c/tree/info.txt", "twelve bytes");
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    key(DisplayListWindow(slot_display(0)), VK_HOME);
    // The main window away from the screen's corner: the window opens by it.
    SetWindowPos(Program().hMain, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    kvt::testing::answer_dialog("FTINFO", [](DialogAnswer& d) { d.press(1); });
    command(IDM_GETINFO);
    pump();
    HWND window = FindWindowA("DOSFileInfoWindow", nullptr);
    ASSERT_NE(window, nullptr) << shown_summary();
    RECT placed{};
    GetWindowRect(window, &placed);
    // The window opens five pixels right of and below the main window's corner: 200 + 5 and 150 +
    // 5.
    EXPECT_EQ(placed.left, 205);
    EXPECT_EQ(placed.top, 155);
    HWND list = GetDlgItem(window, 1);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    char line[300] = {};
    SendMessageA(list, LB_GETTEXT, 0, LPARAM(line));
    EXPECT_NE(std::string(line).find("info.txt"), std::string::npos) << line;
    // Info stays disabled while the window is open, and comes back when it closes.
    EXPECT_FALSE(IsWindowEnabled(Program().hButtons[IDB_INFO]));
    DestroyWindow(window);
    // DestroyWindow returns after the window has handled its destruction, so the button is checked
    // without pumping messages first.
    EXPECT_TRUE(IsWindowEnabled(Program().hButtons[IDB_INFO]));
}

TEST_F(FmOperationDialogs, LocalProfileDialogSavesEveryDriveAdded) {
    prepare();
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    bool save_enabled_before = true;
    kvt::testing::answer_dialog("DOSPROFILE", [&](DialogAnswer& d) {
        // Save must wait for a drive: it is read before Add All puts any into the list.
        save_enabled_before = IsWindowEnabled(GetDlgItem(d.hwnd(), 549));
        d.press(554); // Add All
        d.press(549); // Save
    });
    command(IDM_LOCALPROFILE);
    EXPECT_FALSE(save_enabled_before);
    // The file is read back from the disk, so the check covers what was written and not what the
    // dialog held.
    zlkfmg32::DOS_PROFILE record{};
    ASSERT_EQ(zlkfmg32::ReadDosProfile(nullptr, zlkfmg32::dos_profile_path().c_str(), &record), 1)
        << shown_summary();
    const std::string letters = zlkfmg32::drive_letters_of(record);
    // C: and Z: are on the platform's default drive table, listed in lower case.
    EXPECT_NE(letters.find('c'), std::string::npos) << letters;
    EXPECT_NE(letters.find('z'), std::string::npos) << letters;
}

TEST_F(FmOperationDialogs, ProfileEditorExitKeepsNoPasswordInLastUsed) {
    prepare();
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    command(IDM_FTPPROFILE);
    pump();
    // The editor is modeless: the command returns while it is open, and the program keeps its
    // handle here.
    HWND editor = Program().hRoutedModeless;
    ASSERT_NE(editor, nullptr) << shown_summary();
    SetDlgItemTextA(editor, 570, "ftp.example.org");
    SetDlgItemTextA(editor, 571, "anna");
    SetDlgItemTextA(editor, 572, "secret");
    // Answering No discards the profile, yet the last used one is still written on exit. Host and
    // user must come back from it, while the password typed above must come back empty.
    kvt::testing::answer_with_button("Profile Untitled has changed.\nSave current changes?", IDNO);
    SendMessageA(editor, WM_COMMAND, 654, 0); // Exit
    pump();
    EXPECT_FALSE(IsWindow(editor));
    zlkfmg32::FTP_PROFILE record{};
    const std::string last = zlkfmg32::last_used_profile_path();
    ASSERT_EQ(zlkfmg32::ReadFtpProfile(nullptr, last.c_str(), &record), 1) << shown_summary();
    const zlkfmg32::FtpProfileFields fields = zlkfmg32::fields_of(record);
    EXPECT_EQ(fields.host, "ftp.example.org");
    EXPECT_EQ(fields.user, "anna");
    EXPECT_EQ(fields.password, "");
}

} // namespace
