// The whole program on a local tree, driven through its windows: start-up, reading and sorting
// a directory, the listing bound, changing directory with the keyboard and the path bar, the
// View and Edit commands, the partial view, display options, the splitter and menu enabling.
#include "file_manager_fixture.h"

#include "resource_ids.h"
#include "splitter.h"
#include "viewer_associations.h"

#include "win/dlgs.h"
#include "win/gdi.h"
#include "win/kernel.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace fm_test;
using kvt::testing::shown_dialogs;

namespace {

void make_file(const std::string& relative, const std::string& contents = "x") {
    kvt::testing::write_root_file("c/tree/" + relative, contents);
}

void make_dir(const std::string& relative) {
    std::filesystem::create_directories(kvt::testing::root_dir() + "/c/tree/" + relative);
}

bool message_shown(const std::string& text) {
    for (const auto& d : shown_dialogs())
        if (d.message_box && d.message.find(text) != std::string::npos) return true;
    return false;
}

int dialogs_named(const std::string& name) {
    int n = 0;
    for (const auto& d : shown_dialogs()) n += d.template_name == name;
    return n;
}

class FmLocal : public FileManagerTest {
  protected:
    // A small tree; the program starts on it with OPENFS cancelled.
    void start_on_tree(const std::string& settings = "Executable=exe bat\nText=txt\n") {
        prepare(settings);
        make_dir("sub");
        make_dir("Alpha");
        make_file("zeta.txt");
        make_file("beta.txt");
        make_file("run.exe");
        make_file("README");
        kvt::testing::answer_with_button("OPENFS", IDCANCEL);
        start();
        display_ = slot_display(0);
        list_ = DisplayListWindow(display_);
        path_ = DisplayPathWindow(display_);
    }
    HWND display_ = nullptr, list_ = nullptr, path_ = nullptr;
};

TEST_F(FmLocal, FirstStartOnAFreshRootMakesTheSettingsFile) {
    SetCurrentDirectoryA("C:\\");
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    EXPECT_FALSE(message_shown("Please reinstall the application."));
    ASSERT_NE(Program().hMain, nullptr);
    const std::string ini =
        kvt::testing::read_file(kvt::testing::root_dir() + "/c/WINDOWS/KVTPRO.INI");
    EXPECT_NE(ini.find("PROFILE=C:\\WINDOWS"), std::string::npos) << ini;
    EXPECT_NE(ini.find("KVT_CFG="), std::string::npos) << ini;
}

TEST(FmViewerDefaults, TheDesktopsOpenerComesFirstThenAPlainViewerThatExists) {
    const std::string base = kvt::testing::root_dir() + "/viewers";
    auto program = [&](const std::string& relative, bool executable) {
        kvt::testing::write_root_file("viewers/" + relative, "#!/bin/sh\n");
        std::filesystem::permissions(base + "/" + relative,
                                     executable ? std::filesystem::perms::owner_all
                                                : std::filesystem::perms::owner_read);
    };
    program("plain/xmessage", true);
    program("opener/xdg-open", true);
    program("unrunnable/xdg-open", false);
    program("with blank/xdg-open", true);
    std::filesystem::create_directories(base + "/empty");
    const std::string plain = base + "/plain", opener = base + "/opener";
    const struct {
        std::string directories;
        std::string command;
    } cases[] = {
        {plain + ":" + opener, opener + "/xdg-open "},
        {plain, plain + "/xmessage -file "},
        {base + "/unrunnable:" + plain, plain + "/xmessage -file "},
        {"viewers/opener:" + plain, plain + "/xmessage -file "}, // relative: not taken
        {base + "/with blank:" + plain, plain + "/xmessage -file "},
        {base + "/empty::", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultViewerCommand(c.directories), c.command) << c.directories;
}

TEST_F(FmLocal, AFreshRootViewsTextFilesWithAViewerOfTheMachine) {
    char directories[4096] = {};
    GetEnvironmentVariableA("PATH", directories, sizeof directories);
    const std::string command = DefaultViewerCommand(directories);
    if (command.empty()) GTEST_SKIP() << "neither xdg-open nor xmessage is installed";
    SetCurrentDirectoryA("C:\\");
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    char association[256] = {};
    GetProfileStringA("Extensions", "txt", "", association, sizeof association);
    EXPECT_EQ(std::string(association), command + "^.txt");
    GetProfileStringA("Extensions", "log", "", association, sizeof association);
    EXPECT_EQ(std::string(association), command + "^.log");
}

TEST_F(FmLocal, AssociationsOfTheUsersOwnAreLeftAsTheyAre) {
    const std::string win_ini = "[Extensions]\nwri=write.exe ^.wri\n";
    kvt::testing::write_root_file("c/WINDOWS/WIN.INI", win_ini);
    start_on_tree();
    EXPECT_EQ(kvt::testing::read_file(kvt::testing::root_dir() + "/c/WINDOWS/WIN.INI"), win_ini);
}

TEST_F(FmLocal, TheButtonsFollowTheSelectionAgainOnceAnOperationEnds) {
    kvt::testing::write_root_file("c/WINDOWS/WIN.INI", "[Extensions]\nzzz=nosuchviewer.exe ^.zzz\n");
    make_file("z.zzz");
    start_on_tree();
    key(list_, VK_END); // z.zzz, the last entry
    ASSERT_TRUE(IsWindowEnabled(Program().hButtons[IDB_VIEW]));
    // A View that finds no viewer; the row stays selected, and so do the buttons for it.
    const std::string no_viewer = "Could not associate a viewer for z.zzz. Add one as a line "
                                  "zzz=<program> ^.zzz in section [Extensions] of "
                                  "C:\\WINDOWS\\WIN.INI.";
    kvt::testing::answer_with_button(no_viewer, IDOK);
    command(IDB_VIEW);
    EXPECT_TRUE(message_shown(no_viewer)) << shown_summary();
    for (int button : {IDB_VIEW, IDB_INFO, IDB_PRINT, IDB_RENAME, IDB_DELETE, IDB_CLOSE})
        EXPECT_TRUE(IsWindowEnabled(Program().hButtons[button])) << "button " << button;
}

TEST_F(FmLocal, SettingsFileThatCannotBeMadeEndsTheProgramWithMessage147) {
    // A directory in the settings file's place: nothing can be written there.
    std::filesystem::create_directories(kvt::testing::root_dir() + "/c/WINDOWS/KVTPRO.INI");
    kvt::testing::answer_with_button(
        "You might have accidentaly deleted KVTPRO.INI, Please reinstall the application.", IDOK);
    EXPECT_FALSE(FileManagerStart(GetModuleHandleA(nullptr), "", SW_SHOWNORMAL));
    EXPECT_TRUE(message_shown("Please reinstall the application."));
    EXPECT_EQ(Program().hMain, nullptr);
}

TEST_F(FmLocal, StartUpOpensTheCurrentDirectoryInTypeOrderWithTheFirstEntrySelected) {
    start_on_tree();
    EXPECT_EQ(dialogs_named("OPENFS"), 1);
    EXPECT_EQ(Program().nOpenFileSystems, 1);
    EXPECT_EQ(display_path(display_), "C:\\tree");
    // Directories, executables, texts, then binaries, each group in name order ("A" < "s").
    EXPECT_EQ(
        display_names(display_, true),
        (std::vector<std::string>{"*Alpha", "sub", "run.exe", "beta.txt", "zeta.txt", "README"}));
    EXPECT_EQ(main_title(), "Zelkor FTP - (C:)(-)");
    // The detail lines' font is as readable as the names' (not scaled down to a 6-pixel face).
    EXPECT_GE(Program().fonts.nFixedCharHeight, Program().fonts.nListCharHeight - 2)
        << Program().fonts.nFixedCharHeight << " vs " << Program().fonts.nListCharHeight;
    EXPECT_TRUE(IsWindowEnabled(Program().hButtons[IDB_VIEW]));
    EXPECT_FALSE(IsWindowEnabled(Program().hButtons[IDB_COPY])); // one display only
}

TEST_F(FmLocal, SortCommandsReorderAndPutTheCaretFirst) {
    start_on_tree();
    command(IDM_SORTNAME);
    // lstrcmpA's order: letters before case, as the Windows comparison orders words.
    EXPECT_EQ(display_names(display_), (std::vector<std::string>{"Alpha", "beta.txt", "README",
                                                                 "run.exe", "sub", "zeta.txt"}));
    command(IDM_SORTTYPE);
    EXPECT_EQ(display_names(display_).front(), "Alpha");
    LPDISPLAY_STATE s = LockDisplayState(display_);
    EXPECT_EQ(s->caret, 0);
    EXPECT_EQ(s->flags & DSF_BYNAME, 0);
    UnlockDisplayState(display_);
}

TEST_F(FmLocal, ListingBoundKeeps2300EntriesAndSaysSoOnlyWhenOneWasDropped) {
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        prepare();
        const std::string dir = kvt::testing::root_dir() + "/c/tree/many";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (int i = 0; i < 2300 + extra; ++i) std::ofstream(dir + "/f" + std::to_string(i));
        kvt::testing::clear_dialog_answers();
        const std::string text = "Windows out of resources. Could not display all files.";
        kvt::testing::answer_with_button(text, IDOK);
        HGLOBAL hFS = nullptr;
        FS_OPEN_INFO info{};
        info.bKind = FS_KIND_LOCAL;
        info.bOSType = FSOS_WIN95;
        ASSERT_GE(FSOpen(&hFS, "", "", "", "C:\\tree\\many", &info), 0);
        HGLOBAL path = GlobalAlloc(GMEM_MOVEABLE, 32);
        lstrcpyA(static_cast<LPSTR>(GlobalLock(path)), "C:\\tree\\many");
        GlobalUnlock(path);
        HGLOBAL array = nullptr;
        const size_t shown_before = shown_dialogs().size();
        EXPECT_EQ(ReadDirectory(hFS, path, &array, 15, 0), 2300);
        EXPECT_EQ(EntryArrayCount(array), 2300);
        const auto shown = shown_dialogs();
        const bool said = std::any_of(shown.begin() + static_cast<long>(shown_before), shown.end(),
                                      [&](const auto& d) { return d.message == text; });
        EXPECT_EQ(said, extra == 1);
        FreeEntryArray(array);
        GlobalFree(path);
        FSClose(hFS);
    }
}

// The change of directory runs as an operation and reads the new listing inside it: the user
// interface must come back once both have ended, or menus and keys stay dead after the first one.
void expect_interface_enabled(HWND display) {
    EXPECT_EQ(GetBusyState(), BUSY_IDLE);
    for (UINT popup = 0; popup < 6; ++popup)
        EXPECT_FALSE(GetMenuState(Program().hMenu, popup, MF_BYPOSITION) & MF_GRAYED) << popup;
    EXPECT_TRUE(IsWindowEnabled(display));
    EXPECT_TRUE(IsWindowEnabled(Program().hSplitter));
}

TEST_F(FmLocal, EnterOpensADirectoryAndBackspaceGoesBackUp) {
    start_on_tree();
    make_file("sub/inner.txt");
    key(list_, VK_DOWN); // "sub"
    key(list_, VK_RETURN);
    EXPECT_EQ(display_path(display_), "C:\\tree\\sub");
    EXPECT_EQ(display_names(display_, true), (std::vector<std::string>{"*inner.txt"}));
    expect_interface_enabled(display_);
    key(list_, VK_BACK);
    EXPECT_EQ(display_path(display_), "C:\\tree");
    EXPECT_EQ(display_names(display_).size(), 6u);
    expect_interface_enabled(display_);
}

// The program's own cursors: the path arrow over the path bar's text (the arrow beyond it), and
// the drag cursors, each with its hot spot where it points.
TEST_F(FmLocal, ThePathBarAndTheDragsHaveTheProgramsCursors) {
    start_on_tree();
    const struct {
        const char* name;
        DWORD x_hot, y_hot;
    } cursors[] = {{"PathArrow", 0, 0}, {"DragFile", 0, 0}, {"DragMulti", 0, 0}, {"DragNot", 15, 15}};
    for (const auto& c : cursors) {
        HCURSOR cursor = LoadCursorA(Program().hResources, c.name);
        ASSERT_NE(cursor, nullptr) << c.name;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(cursor, &info)) << c.name;
        EXPECT_FALSE(info.fIcon) << c.name;
        EXPECT_EQ(info.xHotspot, c.x_hot) << c.name;
        EXPECT_EQ(info.yHotspot, c.y_hot) << c.name;
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
    }
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(Program().hPathArrowCursor, arrow);
    SendMessageA(path_, WM_MOUSEMOVE, 0, MAKELPARAM(3, 5));
    EXPECT_EQ(GetCursor(), Program().hPathArrowCursor);
    RECT bar{};
    GetClientRect(path_, &bar);
    SendMessageA(path_, WM_MOUSEMOVE, 0, MAKELPARAM(bar.right - 2, 5));
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(FmLocal, BusyStatesNestAndTheOuterOneComesBack) {
    start_on_tree();
    SetBusyState(BUSY_OPERATION);
    SetBusyState(BUSY_READING); // a listing read inside the operation
    EXPECT_EQ(GetBusyState(), BUSY_OPERATION);
    SetBusyState(BUSY_IDLE);
    EXPECT_EQ(GetBusyState(), BUSY_OPERATION);
    EXPECT_TRUE(GetMenuState(Program().hMenu, 0, MF_BYPOSITION) & MF_GRAYED);
    SetBusyState(BUSY_IDLE);
    expect_interface_enabled(display_);
}

// Input the user gave before an operation disabled the interface still reaches the panes while
// the operation waits on the network (the driver's wait dispatches the queue): it must not start
// a second change of directory inside the first, which on FTP mixes the replies of both.
TEST_F(FmLocal, PanesDropInputThatArrivesWhileAnOperationRuns) {
    start_on_tree();
    key(list_, VK_DOWN); // "sub"
    SetBusyState(BUSY_OPERATION);
    key(list_, VK_RETURN);
    SendMessageA(list_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(40, 30));
    key(path_, VK_RETURN);
    SetBusyState(BUSY_IDLE);
    EXPECT_EQ(display_path(display_), "C:\\tree");
    key(list_, VK_RETURN);
    EXPECT_EQ(display_path(display_), "C:\\tree\\sub");
}

TEST_F(FmLocal, PathBarKeysChooseAComponentToChangeTo) {
    start_on_tree();
    key(list_, VK_DOWN);
    key(list_, VK_RETURN); // C:\tree\sub
    key(list_, VK_F6);     // the path bar takes the keys
    EXPECT_EQ(
        reinterpret_cast<HWND>(GetWindowLongPtrA(display_, DWV_FOCUSCHILD * sizeof(LONG_PTR))),
        path_);
    key(path_, VK_END);
    key(path_, VK_RETURN); // re-reads the current directory
    EXPECT_EQ(display_path(display_), "C:\\tree\\sub");
    key(path_, VK_HOME);
    key(path_, VK_RETURN);
    EXPECT_EQ(display_path(display_), "C:\\");
    key(path_, VK_BACK); // one component: nothing to go up to
    EXPECT_EQ(display_path(display_), "C:\\");
}

TEST_F(FmLocal, AClickOnAPathComponentOffersChangeDirectoryThere) {
    start_on_tree();
    key(list_, VK_DOWN);
    key(list_, VK_RETURN); // C:\tree\sub
    std::string offered;
    kvt::testing::answer_dialog("FTCD", [&](kvt::testing::DialogAnswer& d) {
        offered = d.text(225);
        d.press(IDCANCEL);
    });
    // On the first component, "C:\"; the dialog comes when no second click followed.
    SendMessageA(path_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 5));
    SendMessageA(path_, WM_LBUTTONUP, 0, MAKELPARAM(3, 5));
    for (int i = 0; i < 200 && offered.empty(); ++i) {
        pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    EXPECT_EQ(offered, "C:\\") << shown_summary();
}

TEST_F(FmLocal, ShiftRangesAndAddModeToggles) {
    start_on_tree();
    SendMessageA(list_, WM_KEYDOWN, VK_SHIFT, 0);
    key(list_, VK_DOWN);
    key(list_, VK_DOWN);
    SendMessageA(list_, WM_KEYUP, VK_SHIFT, 0);
    EXPECT_EQ(
        display_names(display_, true),
        (std::vector<std::string>{"*Alpha", "*sub", "*run.exe", "beta.txt", "zeta.txt", "README"}));
    // Add mode: the caret moves without selecting, Space toggles.
    SendMessageA(list_, WM_KEYDOWN, VK_SHIFT, 0);
    SendMessageA(list_, WM_KEYDOWN, VK_F8, 0);
    SendMessageA(list_, WM_KEYUP, VK_SHIFT, 0);
    pump();
    key(list_, VK_DOWN);
    key(list_, VK_DOWN);
    key(list_, VK_SPACE);
    EXPECT_EQ(display_names(display_, true),
              (std::vector<std::string>{"*Alpha", "*sub", "*run.exe", "beta.txt", "*zeta.txt",
                                        "README"}));
    LPDISPLAY_STATE s = LockDisplayState(display_);
    EXPECT_EQ(s->selected, 4);
    UnlockDisplayState(display_);
}

// Copy File Names to File writes the selected names into the file chosen, offers that file the
// next time, and refreshes the display that shows its directory, so the new file is listed.
TEST_F(FmLocal, CopyFileNamesToFileWritesTheNamesAndListsTheFile) {
    start_on_tree();
    command(IDM_SELECTALL);
    std::vector<std::string> offered;
    kvt::testing::answer_dialog("Copy To File", [&](kvt::testing::DialogAnswer& d) {
        if (d.shown().message_box) { // the file is there from the first time: replaced
            d.press(IDYES);
            return;
        }
        offered.push_back(d.text(edt1));
        d.set_text(edt1, "C:\\tree\\names.txt");
        d.press(IDOK);
    });
    command(IDM_COPYNAMESFILE);
    EXPECT_EQ(kvt::testing::read_file(kvt::testing::root_dir() + "/c/tree/names.txt"),
              "Alpha\r\nsub\r\nrun.exe\r\nbeta.txt\r\nzeta.txt\r\nREADME\r\n")
        << shown_summary();
    const auto names = display_names(display_);
    EXPECT_NE(std::find(names.begin(), names.end(), "names.txt"), names.end())
        << "the display showing the file's directory was not refreshed";
    command(IDM_SELECTALL);
    command(IDM_COPYNAMESFILE);
    ASSERT_EQ(offered.size(), 2u) << shown_summary();
    EXPECT_EQ(offered[0], "DIRLIST.TXT");
    EXPECT_EQ(offered[1].substr(offered[1].size() - 9), "names.txt");
}

TEST_F(FmLocal, CopyFileNamesPutsTheSelectedNamesOrDetailLinesOnTheClipboard) {
    start_on_tree();
    command(IDM_SELECTALL);
    command(IDM_COPYNAMES);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<LPCSTR>(GlobalLock(text)),
                 "Alpha\r\nsub\r\nrun.exe\r\nbeta.txt\r\nzeta.txt\r\nREADME\r\n");
    GlobalUnlock(text);
    CloseClipboard();
    command(IDM_DETAILED);
    command(IDM_COPYNAMES);
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::string lines = static_cast<LPCSTR>(GlobalLock(GetClipboardData(CF_TEXT)));
    GlobalUnlock(GetClipboardData(CF_TEXT));
    CloseClipboard();
    // Detail lines carry more than the name, in display order.
    EXPECT_NE(lines.find("zeta.txt"), std::string::npos);
    EXPECT_GT(lines.size(), 60u);
    EXPECT_LT(lines.find("Alpha"), lines.find("README"));
}

TEST_F(FmLocal, PartialViewListsMatchesAndRefusesSeparators) {
    start_on_tree();
    std::vector<std::string> labels;
    kvt::testing::answer_dialog("FTPARTIAL", [&](kvt::testing::DialogAnswer& d) {
        for (HWND c = GetWindow(d.hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char text[64] = {};
            GetWindowTextA(c, text, sizeof text);
            if (GetDlgCtrlID(c) == -1 || GetDlgCtrlID(c) == 0xFFFF) labels.push_back(text);
        }
        d.set_text(275, "*.txt");
        d.press(IDOK);
    });
    command(IDM_VIEWPARTIAL);
    EXPECT_EQ(labels, (std::vector<std::string>{"File Specifications:", "Directory:"}));
    EXPECT_EQ(display_names(display_), (std::vector<std::string>{"beta.txt", "zeta.txt"}));
    kvt::testing::answer_with_button("No directory specification allowed.", IDOK);
    kvt::testing::answer_dialog("FTPARTIAL", [](kvt::testing::DialogAnswer& d) {
        d.set_text(275, "sub\\*.txt");
        d.press(IDOK);
        d.press(IDCANCEL); // the dialog stays after the refusal
    });
    command(IDM_VIEWPARTIAL);
    EXPECT_TRUE(message_shown("No directory specification allowed."));
    command(IDM_VIEWALL);
    EXPECT_EQ(display_names(display_).size(), 6u);
}

TEST_F(FmLocal, DisplayOptionsClampTheNameWidthAndStoreIt) {
    start_on_tree();
    struct Case {
        const char* typed;
        int width;
    } cases[] = {{"5", 10}, {"300", 255}, {"abc", 255}, {"40", 40}};
    for (const Case& c : cases) {
        kvt::testing::answer_dialog("DISPLAYOPTIONS", [&](kvt::testing::DialogAnswer& d) {
            d.set_text(351, c.typed);
            d.press(IDOK);
        });
        command(IDM_DISPLAYOPTIONS);
        LPDISPLAY_STATE s = LockDisplayState(display_);
        EXPECT_EQ(s->name_width, c.width) << c.typed;
        EXPECT_EQ(s->applied_width, c.width) << c.typed;
        UnlockDisplayState(display_);
    }
    char stored[16];
    GetPrivateProfileStringA("Zelkor FTP", "NameLength:1", "", stored, sizeof stored,
                             Program().szLocalSettings);
    EXPECT_STREQ(stored, "40");
}

TEST_F(FmLocal, SplitterMovesByBarHeightsWithF2AndTheArrowKeys) {
    start_on_tree();
    HWND splitter = Program().hSplitter;
    const int start = SplitterBarPosition(splitter);
    key(splitter, VK_F2);
    key(splitter, VK_F2);
    EXPECT_EQ(SplitterBarPosition(splitter), start);
    const int bar = std::max(8, GetSystemMetrics(SM_CYVTHUMB)) / 2;
    key(splitter, VK_F2);
    key(splitter, VK_DOWN);
    key(splitter, VK_DOWN);
    key(splitter, VK_F2);
    EXPECT_EQ(SplitterBarPosition(splitter), start + 2 * bar);
    // A resize puts the bar back in the middle.
    RECT r;
    GetWindowRect(Program().hMain, &r);
    MoveWindow(Program().hMain, r.left, r.top, r.right - r.left, r.bottom - r.top + 40, TRUE);
    pump();
    EXPECT_NE(SplitterBarPosition(splitter), start + 2 * bar);
}

TEST_F(FmLocal, FileMenuFollowsTheOpenFileSystemsAndTheSelection) {
    start_on_tree();
    HMENU file = GetSubMenu(Program().hMenu, 0);
    SendMessageA(Program().hMain, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    auto enabled = [&](UINT id) { return !(GetMenuState(file, id, MF_BYCOMMAND) & MF_GRAYED); };
    EXPECT_TRUE(enabled(IDM_OPENREMOTE));
    EXPECT_TRUE(enabled(IDM_OPENLOCAL));
    EXPECT_TRUE(enabled(IDM_DELETE));
    EXPECT_FALSE(enabled(IDM_COPY));
    // A directory cannot be printed: Print is offered only while no directory is selected.
    EXPECT_EQ(display_names(display_, true).front(), "*Alpha");
    EXPECT_FALSE(enabled(IDM_PRINT));
    EXPECT_FALSE(IsWindowEnabled(Program().hButtons[IDB_PRINT]));
    key(list_, VK_DOWN);
    key(list_, VK_DOWN); // "run.exe"
    SendMessageA(Program().hMain, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_TRUE(enabled(IDM_PRINT));
    EXPECT_TRUE(IsWindowEnabled(Program().hButtons[IDB_PRINT]));
    command(IDM_CLOSEFS);
    SendMessageA(Program().hMain, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_FALSE(enabled(IDM_CHDIR));
    EXPECT_EQ(main_title(), "Zelkor FTP - (-)(-)");
    EXPECT_FALSE(IsWindowEnabled(Program().hButtons[IDB_CLOSE]));
}

TEST_F(FmLocal, OpenLocalFillsTheSecondDisplayAndTabCyclesTheButtons) {
    start_on_tree();
    make_dir("sub/deeper");
    make_file("sub/other.txt");
    kvt::testing::answer_dialog("OPENLOCAL", [](kvt::testing::DialogAnswer& d) {
        d.set_text(254, "C:\\tree\\sub");
        d.press(IDOK);
    });
    command(IDM_OPENLOCAL);
    ASSERT_EQ(Program().nOpenFileSystems, 2);
    HWND second = slot_display(1);
    EXPECT_EQ(display_names(second), (std::vector<std::string>{"deeper", "other.txt"}));
    EXPECT_EQ(ActiveDisplay(nullptr, nullptr, nullptr), second);
    EXPECT_TRUE(IsWindowEnabled(Program().hButtons[IDB_COPY]));
    // Ctrl+F6 on the splitter activates the other display.
    SendMessageA(Program().hSplitter, WM_KEYDOWN, VK_CONTROL, 0);
    kvt::testing::inject_key(kvt::testing::x_key_left_ctrl, true);
    pump();
    key(Program().hSplitter, VK_F6);
    kvt::testing::inject_key(kvt::testing::x_key_left_ctrl, false);
    pump();
    EXPECT_EQ(ActiveDisplay(nullptr, nullptr, nullptr), display_);
    // A click on an entry of the inactive display activates it and selects that entry (the
    // second row: brief view fills columns top to bottom).
    auto second_row = [](HWND display) {
        LPDISPLAY_STATE state = LockDisplayState(display);
        EXPECT_GE(state->rows_per_page, 2);
        const POINT at{state->cell_width / 2, state->row_height + state->row_height / 2};
        UnlockDisplayState(display);
        return at;
    };
    kvt::testing::click(DisplayListWindow(second), second_row(second));
    pump();
    EXPECT_EQ(ActiveDisplay(nullptr, nullptr, nullptr), second);
    EXPECT_EQ(display_names(second, true), (std::vector<std::string>{"deeper", "*other.txt"}));
    kvt::testing::click(list_, second_row(display_));
    pump();
    EXPECT_EQ(ActiveDisplay(nullptr, nullptr, nullptr), display_);
    EXPECT_EQ(display_names(display_, true)[1], "*sub");
    // Tab from Close goes to the splitter, the next one to View.
    SetFocus(Program().hButtons[IDB_CLOSE]);
    key(Program().hButtons[IDB_CLOSE], VK_TAB);
    EXPECT_EQ(GetFocus(), Program().hSplitter);
    key(Program().hSplitter, VK_TAB);
    EXPECT_EQ(GetFocus(), Program().hButtons[IDB_VIEW]);
}

} // namespace

namespace {

// logfont.fnt in both of its layouts, built here byte by byte from the record's field order.
std::string font_file(int layout, int height, const char* face) {
    std::string bytes;
    auto put = [&](long value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const int field = layout == 60 ? 4 : 2;
    put(height, field);                          // height
    put(0, field);                               // width
    put(0, field);                               // escapement
    put(0, field);                               // orientation
    put(700, field);                             // weight
    bytes += std::string("\1\1\1\0\0\0\0\0", 8); // italic, underline, strike-out set; the rest 0
    std::string name(32, '\0');
    name.replace(0, std::strlen(face), face);
    bytes += name;
    return bytes;
}

struct FontCase {
    const char* what;
    int layout;
    size_t keep; // bytes of the file kept
    bool used;
};

// One program start per test process (the window classes stay registered): a case a test.
class FmLogfont : public FmLocal, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FmLogfont, EitherLayoutGivesTheListFontAndAnyOtherLengthIsIgnored) {
    const FontCase& c = GetParam();
    kvt::testing::write_root_file("c/WINDOWS/logfont.fnt",
                                  font_file(c.layout, -19, "DejaVu Sans").substr(0, c.keep));
    start_on_tree();
    LOGFONTA lf{};
    GetObjectA(Program().fonts.hList, sizeof lf, &lf);
    EXPECT_EQ(std::string(lf.lfFaceName) == "DejaVu Sans", c.used) << lf.lfFaceName;
    if (!c.used) return;
    EXPECT_EQ(lf.lfHeight, -19);
    // Italic, underline and strike-out never reach the list font.
    EXPECT_FALSE(lf.lfItalic || lf.lfUnderline || lf.lfStrikeOut);
    // A proportional face gives "Courier New" for the detail lines.
    GetObjectA(Program().fonts.hFixed, sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
}

INSTANTIATE_TEST_SUITE_P(Layouts, FmLogfont,
                         ::testing::Values(FontCase{"sixty", 60, 60, true},
                                           FontCase{"fifty", 50, 50, true},
                                           FontCase{"short", 60, 59, false}));

} // namespace
