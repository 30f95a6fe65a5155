// The built file manager as a user meets it: started from a fresh root with the README's command
// line on a private X server, with and without a window manager, and driven only by real X
// input. It opens the current directory, offers the remote open (answered by keys for vsftpd on
// loopback), changes directory by double clicks, uses the menus, and copies a file each way; a
// text file goes up and back, a folder of links is copied between local panes, a download fails
// over an old file on a full disk, and a copy goes into a folder removed under the pane; text
// crosses in the host's character set chosen at the open. The
// outcome is read from the files on both sides, and the window from the screen's pixels.
#include "vsftpd_peer.h"

#include "testing/desktop_walk.h"
#include "testing/drawn_words.h"
#include "testing/screenshot_checks.h"
#include "testing/small_disk.h"
#include "testing/testing.h"
#include "testing/walk_test.h"
#include "win/gdi.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sys/prctl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;
using kvt::testing::ScreenRect;
using kvt::testing::shows_words;

// The program as the README starts it: its path in the build, in the directory to open, on
// the display, with the root and desktop given; a recording viewer it starts writes to
// `viewer_record`. `first`, when given, runs in the program's process before it starts (and
// before it enters the directory); the program does not start when it answers other than 0.
pid_t start_program(const std::string& directory, const std::string& display_name,
                    const std::string& root, const std::string& desktop,
                    const std::string& viewer_record, const std::function<int()>& first = {}) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (first)
            if (const int failed = first()) ::_exit(failed);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::setenv("DISPLAY", display_name.c_str(), 1);
        ::setenv("KVT_DISPLAY", "x11", 1);
        ::setenv("KVT_ROOT", root.c_str(), 1);
        ::setenv("KVT_DESKTOP", desktop.c_str(), 1);
        ::setenv("ZLKFMG32_VIEWER_RECORD", viewer_record.c_str(), 1);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execl(ZLKFMG32_PROGRAM, ZLKFMG32_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The buttons drawn in the column at the window's right edge, read from the picture: each is a
// band of rows mostly in the button face colour, closed below by its 3-D edge (a shadow row,
// then a black one). A column left unpainted shows none.
int raised_buttons_in(const kvt::testing::Screenshot& shot, const ScreenRect& strip) {
    auto mostly = [&](int y, std::uint32_t colour) {
        return kvt::testing::share_of(shot, {strip.x, y, strip.width, 1}, colour) > 0.5;
    };
    int buttons = 0;
    for (int y = strip.y; y + 2 < strip.y + strip.height; ++y)
        if (mostly(y, 0xC0C0C0) && !mostly(y + 1, 0xC0C0C0) && mostly(y + 1, 0x808080) &&
            mostly(y + 2, 0x000000))
            ++buttons;
    return buttons;
}

// The pixels of a picture dark enough to be letters (their smoothed edges are not black).
long dark_pixels(const kvt::testing::Screenshot& shot) {
    return std::count_if(shot.pixels.begin(), shot.pixels.end(), [](std::uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 0x60;
    });
}

// The caption of the program's message boxes.
constexpr char FILEMGR_CAPTION[] = "Zelkor FTP";

// Where things are at the program's first size (500 x 300) in the suite's font.
constexpr int list_row = 18;
constexpr int name_offset = 75;

// Each case a fresh root and desktop of its own, also when both run in one process; the
// program started in a tree of the root, its start-up's Open Remote answered by keys for
// vsftpd on loopback, so that the local drive fills the upper pane and the server the lower.
class FmUserPath : public kvt::testing::WalkTest {
  protected:
    // The display, the server and the fresh root; the tree to start in is made, empty. With
    // ascii the server converts text in ASCII type between its LF and the wire's CR LF.
    void start_server(bool ascii = false, const std::string& more_config = "") {
        const std::string place =
            std::string("/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = kvt::testing::root_dir() + place;
        desktop = kvt::testing::desktop_dir() + place;
        tree = root + "/c/tree";
        record = root + "/viewed.txt";
        std::filesystem::create_directories(desktop);
        std::filesystem::create_directories(tree);
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_NO_FATAL_FAILURE(start_display());
        std::string config = more_config;
        // The server reads the passwords it takes from the anonymous user when it starts.
        if (!anonymous_passwords.empty()) {
            const std::string base = root + "/ftp/vsftpd";
            std::filesystem::create_directories(base);
            std::ofstream(base + "/passwords") << anonymous_passwords;
            config += "secure_email_list_enable=YES\nemail_password_file=" + base + "/passwords\n";
        }
        ftp = std::make_unique<ftp_test::VsftpdPeer>(root + "/ftp", "vsftpd", true, ascii, config);
        ASSERT_TRUE(ftp->available()) << ftp->why_unavailable();
    }

    // Starts the program; its start-up's Open Remote comes up and takes the keys.
    void start(const std::string& shot_name, const std::function<int()>& first = {}) {
        kvt::testing::XInput& x = display.input();
        program.pid = start_program(tree, display.display_name(), root, desktop, record, first);
        keep = std::make_unique<kvt::testing::ScreenOnFailure>(
            x, std::string(ZLKFMG32_OUTPUT_DIR) + "/" + shot_name + "_" +
                   (with_window_manager() ? "wm" : "bare") + ".ppm");
        open_remote = x.wait_for_window("Open Remote File System", 20s);
        ASSERT_NE(open_remote, 0u) << "no Open Remote dialog";
        ASSERT_TRUE(x.wait_for_focus(open_remote, 10s)) << "the dialog did not get the keyboard";
    }

    // Starts the program, leaves the start-up's Open Remote with Escape, and opens a second
    // local pane on C:\dst by File > Open Local File System.
    void open_two_local_panes(const std::string& shot_name) {
        ASSERT_NO_FATAL_FAILURE(start(shot_name));
        kvt::testing::XInput& x = display.input();
        x.key("Escape");
        ASSERT_TRUE(x.wait_gone("Open Remote File System", 10s)) << "the Open Remote dialog stays";
        main = x.wait_for_window("Zelkor FTP - (C:)", 20s);
        ASSERT_NE(main, 0u) << "the local pane did not open";
        window = x.area(main);
        // Two items of the File menu take L ("Open &Local", "C&lose"): L selects, Enter chooses.
        const auto [local, local_area] =
            open_from_menu("f", {"l", "Return"}, "Open Local File System");
        ASSERT_NE(local, 0u) << "File > Open Local File System is dead";
        x.type("C:\\dst\r", &local_area);
        ASSERT_TRUE(x.wait_gone("Open Local File System", 10s)) << "the Open Local dialog stays";
        ASSERT_TRUE(eventually([&] { return x.has_window("Zelkor FTP - (C:)(C:)"); }))
            << "the second local pane did not open";
    }
    // Starts the program and opens the server's pane through the start-up's Open Remote.
    void start_and_open_remote(const std::string& shot_name, bool protocol_window = false,
                               const std::function<int()>& first = {}) {
        ASSERT_NO_FATAL_FAILURE(start(shot_name, first));
        fill_open_remote("guest@", protocol_window);
        ASSERT_NO_FATAL_FAILURE(wait_for_both_panes());
    }
    // Types the server, the anonymous user with the password and the port into the start-up's
    // Open Remote, and opens; with character_set_steps, the Character Set list is moved down
    // that many entries from "No conversion" first.
    void fill_open_remote(const std::string& password, bool protocol_window = false,
                          int character_set_steps = 0) {
        kvt::testing::XInput& x = display.input();
        ScreenRect dialog = x.area(open_remote);
        x.move_pointer(dialog.x + dialog.width / 2, dialog.y + dialog.height / 2);
        x.type("127.0.0.1", &dialog);
        x.key_seen("Tab", dialog);
        x.type("anonymous", &dialog);
        x.key_seen("Tab", dialog);
        x.type(password, &dialog);
        x.key_seen("d", dialog, true); // "Use default FTP Port" off: the port can be typed
        x.key_seen("o", dialog, true);
        x.type(std::to_string(ftp->port()), &dialog);
        if (character_set_steps > 0) {
            // Back from the port over the four boxes and the Connect Only box to the list (its
            // label's H is the Help button's too).
            for (int i = 0; i < 6; ++i) x.key("Tab", false, false, true);
            for (int i = 0; i < character_set_steps; ++i) x.key_seen("Down", dialog);
        }
        if (protocol_window) x.key_seen("e", dialog, true); // "Enable Protocol Window"
        x.key("Return");
    }
    void wait_for_both_panes() {
        kvt::testing::XInput& x = display.input();
        main = x.wait_for_window("Zelkor FTP - (C:)(127.0.0.1:)", 20s);
        ASSERT_NE(main, 0u) << "the FTP pane did not open";
        ASSERT_TRUE(x.wait_gone("Open Remote File System", 10s)) << "the Open Remote dialog stays";
        window = x.area(main);
        ASSERT_EQ(window.width, 500);
    }

    // The entries of the upper (local, 0) and lower (FTP, 1) pane, one list row apart; -1 is
    // the pane's path row.
    int entry_y(int pane, int entry) const {
        return window.y + (pane == 0 ? 81 : 219) + entry * list_row;
    }
    ScreenRect pane_area(int pane) const {
        return {window.x + 20, entry_y(pane, 0) - 8, 380, 4 * list_row};
    }
    ScreenRect path_row(int pane) const { return {window.x + 30, entry_y(pane, -1) - 7, 370, 14}; }
    // The path row with the whole height of its letters, clear of the first entry's.
    ScreenRect path_letters(int pane) const {
        return {window.x + 20, entry_y(pane, -1) - 9, 380, 19};
    }

    // The program drops input while it is busy (its interface is disabled then), as it would a
    // user's: each step waits until what it acted on shows the effect.
    void changed_by(const ScreenRect& area, const std::function<void()>& act,
                    const std::string& what) {
        kvt::testing::XInput& x = display.input();
        const auto before = kvt::testing::capture(x, area).pixels;
        act();
        EXPECT_TRUE(eventually([&] { return kvt::testing::capture(x, area).pixels != before; }))
            << what;
    }
    // Whether the pane shows an entry in this row: its name's dark letters.
    bool lists_entry(int pane, int entry) {
        const ScreenRect cell{window.x + 45, entry_y(pane, entry) - 5, 90, 10};
        return dark_pixels(kvt::testing::capture(display.input(), cell)) > 20;
    }
    // A change of directory grays the menu bar's titles while it runs: it is over once the
    // titles are drawn enabled (black) again.
    bool idle() {
        const ScreenRect menu_titles{window.x + 8, window.y + 29, 250, 13};
        auto titles = kvt::testing::capture(display.input(), menu_titles);
        return kvt::testing::share_of(titles, {0, 0, titles.width, titles.height}, 0) > 0.02;
    }
    // The pane's path row shows `path` (the part after the pane's title, as the path bar draws
    // it) once `act` has changed its directory, and the program is idle again. Only the new
    // path's letters tell: a pane that has just opened may not have painted its path bar yet,
    // and the first click of a double click then paints the old path while the program is
    // still to change directory (and drops a click that comes meanwhile). The row also differs
    // from what it showed before, for a path that the old one begins with.
    void changes_directory(int pane, const std::function<void()>& act, const std::string& how,
                           const std::string& path) {
        kvt::testing::XInput& x = display.input();
        const auto before = kvt::testing::capture(x, path_row(pane)).pixels;
        act();
        EXPECT_TRUE(eventually([&] {
            const auto now = kvt::testing::capture(x, path_row(pane));
            return now.pixels != before &&
                   shows_words(kvt::testing::capture(x, path_letters(pane)), path,
                               RGB(255, 255, 255)) &&
                   idle();
        })) << how
            << " did not show " << path << " in pane " << pane;
    }

    // The Copy button copies the selection to the other pane at once; it waits until its
    // label is drawn enabled (black).
    void press_copy() {
        kvt::testing::XInput& x = display.input();
        const ScreenRect copy_label{window.x + 435, window.y + 186, 30, 10};
        ASSERT_TRUE(eventually([&] {
            auto label = kvt::testing::capture(x, copy_label);
            return kvt::testing::share_of(label, {0, 0, label.width, label.height}, 0) > 0.05;
        })) << "Copy stays disabled";
        x.click(window.x + 450, window.y + 191);
    }
    // Selects the entry of a pane by a click, and copies it by the Copy button.
    void copy_entry(int pane, int entry) {
        changed_by(
            pane_area(pane),
            [&] { display.input().click(window.x + name_offset, entry_y(pane, entry)); },
            "the click selected nothing");
        ASSERT_NO_FATAL_FAILURE(press_copy());
    }
    // A dialog opened from the main window's menu by its keys (Alt and the menu's letter, then
    // the item's keys), once it holds the keyboard, with the pointer over it (without a window
    // manager the keys go to the window under the pointer); its window is 0 when it never came.
    struct OpenedDialog {
        unsigned long window = 0;
        ScreenRect area;
    };
    OpenedDialog open_from_menu(const std::string& menu, const std::vector<std::string>& item_keys,
                                const std::string& title) {
        kvt::testing::XInput& x = display.input();
        x.move_pointer(window.x + window.width / 2, window.y + window.height / 2);
        // After a box has gone a window manager gives the main window the keyboard a moment
        // later; the user opens the menu once it is active again, and the operation that
        // showed the box has ended (its menu titles are drawn enabled again).
        if (main) {
            x.wait_for_focus(main, 10s);
            eventually([&] { return idle(); });
        }
        x.key(menu, true);
        for (const std::string& key : item_keys) x.key(key);
        OpenedDialog dialog{x.wait_for_window(title, 10s), {}};
        if (!dialog.window || !x.wait_for_focus(dialog.window, 10s)) return {};
        dialog.area = x.area(dialog.window);
        x.move_pointer(dialog.area.x + dialog.area.width / 2,
                       dialog.area.y + dialog.area.height / 2);
        return dialog;
    }

    // Options > Copy Options, its boxes set by their Alt keys, closed by Enter.
    void set_copy_options(const std::vector<std::string>& alt_keys) {
        kvt::testing::XInput& x = display.input();
        const auto [options, area] = open_from_menu("t", {"c"}, "Copy Options");
        ASSERT_NE(options, 0u) << "Options > Copy Options is dead";
        for (const std::string& key : alt_keys) x.key_seen(key, area, true);
        x.key("Return");
        ASSERT_TRUE(x.wait_gone("Copy Options", 10s)) << "the Copy Options dialog stays";
    }
    // The program's message box, which the user answers with Enter once it shows each of
    // `words`; false when none came or it does not show them.
    ::testing::AssertionResult answer_message(const std::vector<std::string>& words) {
        kvt::testing::XInput& x = display.input();
        const unsigned long box =
            x.wait_for_window(FILEMGR_CAPTION, 30s, kvt::testing::TitleMatch::exact);
        if (!box || !x.wait_for_focus(box, 10s))
            return ::testing::AssertionFailure() << "no message box took the keys";
        const ScreenRect area = x.area(box);
        for (const std::string& part : words)
            if (!eventually([&] { return shows_words(kvt::testing::capture(x, area), part); }, 5s))
                return ::testing::AssertionFailure()
                       << "the message does not say \"" << part << '"';
        x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
        x.key("Return");
        if (!x.wait_gone(FILEMGR_CAPTION, 10s, kvt::testing::TitleMatch::exact))
            return ::testing::AssertionFailure() << "Enter left the message box up";
        return ::testing::AssertionSuccess();
    }

    // Whether the viewer's last start was handed a file that begins with `text`. The record
    // holds each start's arguments, one a line, closed by an empty line; the viewer is a
    // program of this machine, so the file viewed is named by its Linux path, the start's last
    // argument: a temporary in the root's C:\TEMP.
    bool viewed(const std::string& text) {
        return eventually([&] {
            std::string starts = kvt::testing::file_text(record);
            if (starts.size() < 2 || !starts.ends_with("\n\n")) return false;
            starts.resize(starts.size() - 2);
            const std::string path = starts.substr(starts.find_last_of('\n') + 1);
            if (!path.starts_with(root + "/c/")) return false;
            return kvt::testing::file_text(path).rfind(text, 0) == 0;
        });
    }
    // Selects an entry of a pane by a click.
    void select_entry(int pane, int entry) {
        changed_by(
            pane_area(pane),
            [&] { display.input().click(window.x + name_offset, entry_y(pane, entry)); },
            "the click selected nothing");
    }
    // A window of another kind than the program's boxes, once it shows `words` (drawn on the
    // background given); false when none came or it does not show them.
    ::testing::AssertionResult window_shows(const std::string& title,
                                            const std::vector<std::string>& words,
                                            COLORREF background = RGB(192, 192, 192),
                                            int stock_font = SYSTEM_FONT) {
        kvt::testing::XInput& x = display.input();
        const unsigned long shown = x.wait_for_window(title, 20s);
        if (!shown) return ::testing::AssertionFailure() << "no window \"" << title << '"';
        for (const std::string& part : words)
            if (!eventually(
                    [&] {
                        return shows_words(kvt::testing::capture(x, x.area(shown)), part,
                                           background, stock_font);
                    },
                    5s))
                return ::testing::AssertionFailure()
                       << "\"" << title << "\" does not say \"" << part << '"';
        return ::testing::AssertionSuccess();
    }
    // Whether the main window's title says that only the local pane is open: the server's
    // pane was closed.
    bool server_pane_closed() {
        return eventually([&] {
            return display.input().has_window("Zelkor FTP - (C:)(-)",
                                              kvt::testing::TitleMatch::exact);
        });
    }

    std::string root, desktop, tree, record;
    // When set, the only passwords the server takes from the anonymous user, one a line.
    std::string anonymous_passwords;
    std::unique_ptr<ftp_test::VsftpdPeer> ftp;
    // The program ends before the server and the display it runs on.
    kvt::testing::StartedProgram program;
    std::unique_ptr<kvt::testing::ScreenOnFailure> keep;
    unsigned long open_remote = 0, main = 0;
    ScreenRect window;
};

TEST_P(FmUserPath, OpensBothPanesChangesDirectoryAndCopiesEachWay) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ftp_test::serve_file(ftp->root() + "/remote.txt", "from the server\n");
    // A fresh root: no settings file; the tree the user starts in.
    std::filesystem::create_directories(tree + "/sub");
    std::ofstream(tree + "/sub/inner.txt") << "inside\n";
    ASSERT_FALSE(std::filesystem::exists(root + "/c/WINDOWS/KVTPRO.INI"));
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_path"));
    kvt::testing::XInput& x = display.input();

    const int name_x = window.x + name_offset;
    const ScreenRect panes{window.x + 20, window.y + 45, 380, 250};
    auto change_directory = [&](int pane, const std::string& path) {
        changes_directory(
            pane, [&] { x.double_click(name_x, entry_y(pane, 0)); }, "the double click", path);
    };

    // Down: a click on remote.txt (incoming comes first) selects it, and Copy puts it in the
    // local pane's directory, as text with the local line ends.
    changed_by(
        panes, [&] { x.click(name_x, entry_y(1, 1)); }, "the click selected nothing");
    press_copy();
    EXPECT_TRUE(eventually([&] {
        return kvt::testing::file_text(tree + "/remote.txt").rfind("from the server", 0) == 0;
    })) << "the download did not arrive";
    // The file is there before the copy is over: the local pane is read again, and the panes
    // take clicks only once the menu titles are drawn enabled again.
    EXPECT_TRUE(eventually([&] { return idle(); })) << "the program stays busy after the download";

    // Up: into the server's incoming directory by a double click, then a double click in the
    // inactive local pane opens sub. The menus still answer after the changes of directory:
    // File > Copy opens its dialog (left with Escape); then the button sends inner.txt, the
    // entry selected in sub, to the server.
    change_directory(1, "/incoming");
    change_directory(0, "\\tree\\sub");
    x.move_pointer(window.x + window.width / 2, window.y + window.height / 2);
    x.key("f", true);
    x.key("c");
    EXPECT_NE(x.wait_for_window("Copy Files", 10s), 0u) << "File > Copy is dead";
    x.key("Escape");
    EXPECT_TRUE(x.wait_gone("Copy Files", 10s)) << "the Copy Files dialog stays";
    press_copy();
    EXPECT_TRUE(eventually([&] {
        return kvt::testing::file_text(ftp->root() + "/incoming/inner.txt").rfind("inside", 0) == 0;
    })) << "the upload did not arrive";

    // The window as the user sees it.
    const kvt::testing::Screenshot shot = kvt::testing::capture(x, window);
    const ScreenRect whole{0, 0, shot.width, shot.height};
    EXPECT_FALSE(kvt::testing::has_black_block(shot, whole, 24)) << "an unpainted area";
    EXPECT_GT(kvt::testing::distinct_colours(shot, whole), 4) << "a blank window";
    // The menu bar: a strip above the first pane, light, with the dark letters of its titles.
    const ScreenRect menu_bar{0, 24, shot.width / 2, 16};
    EXPECT_GE(kvt::testing::distinct_colours(shot, menu_bar), 2);
    EXPECT_NE(kvt::testing::dominant_colour(shot, menu_bar), 0u);
    // The frame and caption are the layer's own, with a window manager too (it is asked for no
    // decoration): most of the band around the title in the active or inactive caption colour.
    const ScreenRect caption_band{0, 6, shot.width, 10};
    EXPECT_GT(std::max(kvt::testing::share_of(shot, caption_band, 0x000080),
                       kvt::testing::share_of(shot, caption_band, 0x808080)),
              0.4)
        << "no caption";

    // Maximised by a double click on the caption and restored by another, the button column
    // still shows its seven buttons, raised, at the right edge. Maximised, the frame lies just
    // off the screen, so only the part on the screen is read.
    auto seven_buttons = [&] {
        const ScreenRect now = x.area(main);
        const int left = std::max(now.x, 0), top = std::max(now.y, 0);
        const ScreenRect seen{left, top, std::min(now.x + now.width, 1024) - left,
                              std::min(now.y + now.height, 768) - top};
        const ScreenRect column{seen.width - 80, now.y + 46 - top, 76, seen.height - 50};
        return raised_buttons_in(kvt::testing::capture(x, seen), column) == 7;
    };
    // The Copy button just pressed may still be painting itself raised on a loaded machine.
    EXPECT_TRUE(eventually(seven_buttons)) << "the button column at the first size";
    x.double_click(window.x + window.width / 2, window.y + 10);
    EXPECT_TRUE(eventually([&] { return x.area(main).width > 900; })) << "not maximised";
    EXPECT_TRUE(eventually(seven_buttons)) << "the button column is not painted maximised";
    const ScreenRect maximised = x.area(main);
    x.double_click(maximised.x + maximised.width / 2, maximised.y + 10);
    EXPECT_TRUE(eventually([&] { return x.area(main).width == window.width; })) << "not restored";
    EXPECT_TRUE(eventually(seven_buttons)) << "the button column is not painted restored";
}

// After a change of directory by a double click, by Enter and by Backspace the keys still
// reach the list: Down moves its selection, Ctrl+F6 goes to the other pane and Tab to the
// buttons, and View acts on the row the keys selected. A viewer that records what it was
// given stands for the user's; the file it was handed tells the row. Then two refusals seen
// as the user sees them: a directory copied without trees, a partial view naming a directory.
TEST_P(FmUserPath, KeysFollowTheListAfterEachChangeOfDirectory) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ftp_test::serve_file(ftp->root() + "/incoming/one.txt", "from one\n");
    ftp_test::serve_file(ftp->root() + "/incoming/two.txt", "from two\n");
    std::filesystem::create_directories(tree + "/sub dir");
    std::ofstream(tree + "/sub dir/a.txt") << "first\n";
    std::ofstream(tree + "/sub dir/b.txt") << "second\n";
    std::ofstream(tree + "/top.txt") << "top\n";
    std::filesystem::create_directories(root + "/c/WINDOWS");
    std::ofstream(root + "/c/WINDOWS/WIN.INI")
        << "[Extensions]\ntxt=" << RECORDING_VIEWER << " ^.txt\n";
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_keys"));
    kvt::testing::XInput& x = display.input();
    // Without a window manager the keys go to the window under the pointer.
    auto key = [&](const std::string& name, int pane, bool alt = false, bool control = false) {
        x.move_pointer(window.x + window.width / 2, window.y + window.height / 2);
        changed_by(
            pane_area(pane), [&] { x.key(name, alt, control); },
            name + " did nothing in pane " + std::to_string(pane));
    };

    // The row the pane shows selected: its cell drawn inverted, mostly black. A pane shows
    // its selection only while it is the active one and its list has the keys.
    auto selected_row = [&](int pane, int entry, std::chrono::milliseconds bound) {
        const ScreenRect cell{window.x + 45, entry_y(pane, entry) - 5, 90, 10};
        return eventually(
            [&] {
                auto shot = kvt::testing::capture(x, cell);
                return kvt::testing::share_of(shot, {0, 0, shot.width, shot.height}, 0) > 0.4;
            },
            bound);
    };
    // Down moves the selection to the second row. The screen can show a change of directory
    // as done a moment before the program is idle, and keys that come while it is busy are
    // dropped (as a user's would be): Down is pressed again, a few times, until it takes.
    // Each listing has two rows, so a late Down has nowhere further to go.
    auto down_after_change = [&](int pane) {
        bool moved = false;
        for (int attempt = 0; attempt < 5 && !moved; ++attempt) {
            x.move_pointer(window.x + window.width / 2, window.y + window.height / 2);
            x.key("Down");
            moved = selected_row(pane, 1, 3s);
        }
        EXPECT_TRUE(moved) << "Down did not move the selection in pane " << pane;
    };
    // Tab goes from the panes to the View button, and Enter there presses it; the keyboard
    // then goes back to the panes.
    auto view_by_keys = [&] {
        x.key("Tab");
        x.key("Return");
    };

    // The server's pane is the active one: a double click opens incoming.
    changes_directory(
        1, [&] { x.double_click(window.x + name_offset, entry_y(1, 0)); }, "the double click",
        "/incoming");
    down_after_change(1);
    view_by_keys();
    EXPECT_TRUE(viewed("from two")) << "View did not act on two.txt";
    EXPECT_TRUE(x.wait_gone("View Files", 10s)) << "the View Files box stays";
    // A user types on once the main window is active again; a window manager gives it the
    // keyboard a moment after the box has gone.
    EXPECT_TRUE(x.wait_for_focus(main, 10s)) << "the main window did not get the keys back";

    key("F6", 0, false, true);
    changes_directory(
        0, [&] { x.key("Return"); }, "Enter", "\\tree\\sub dir");
    key("F6", 1, false, true);
    key("F6", 0, false, true);
    down_after_change(0);
    view_by_keys();
    EXPECT_TRUE(viewed("second")) << "View did not act on b.txt";
    EXPECT_TRUE(x.wait_gone("View Files", 10s)) << "the View Files box stays";
    // A user types on once the main window is active again; a window manager gives it the
    // keyboard a moment after the box has gone.
    EXPECT_TRUE(x.wait_for_focus(main, 10s)) << "the main window did not get the keys back";

    changes_directory(
        0, [&] { x.key("BackSpace"); }, "Backspace", "\\tree");
    down_after_change(0);
    view_by_keys();
    EXPECT_TRUE(viewed("top")) << "View did not act on top.txt";
    EXPECT_TRUE(x.wait_gone("View Files", 10s)) << "the View Files box stays";
    // A user types on once the main window is active again; a window manager gives it the
    // keyboard a moment after the box has gone.
    EXPECT_TRUE(x.wait_for_focus(main, 10s)) << "the main window did not get the keys back";

    // Copy of a directory with trees not copied (a fresh root's choice) copies nothing and
    // says so in a box of its own; the box is answered by Enter.
    key("Up", 0);
    x.key("c", true);
    EXPECT_TRUE(answer_message({})) << "Copy of sub dir says nothing";
    EXPECT_FALSE(std::filesystem::exists(ftp->root() + "/incoming/sub dir"));

    // A partial view of a pattern that names a directory is refused in words, and the dialog
    // stays for another pattern (left with Escape).
    const auto [partial, partial_area] = open_from_menu("v", {"p"}, "View Partial File List");
    ASSERT_NE(partial, 0u) << "View > View Partial File List is dead";
    x.type("sub/*.txt\r", &partial_area);
    EXPECT_TRUE(answer_message({})) << "the directory in the pattern was not refused";
    EXPECT_TRUE(x.has_window("View Partial File List")) << "the refusal closed the dialog";
    ASSERT_TRUE(x.wait_for_focus(partial, 10s));
    x.key("Escape");
    EXPECT_TRUE(x.wait_gone("View Partial File List", 10s));
}

// The protocol window asked for at Open Remote shows above the main window, with a window
// manager and without one: its caption band, where it lies over the main window, is drawn in a
// caption colour, not covered by the main window's menu bar and panes.
TEST_P(FmUserPath, TheProtocolWindowAskedForAtOpeningShowsAboveTheMainWindow) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_protocol", true));
    kvt::testing::XInput& x = display.input();
    const unsigned long protocol = x.wait_for_window("FTP Connection To: 127.0.0.1", 10s);
    ASSERT_NE(protocol, 0u) << "no protocol window";
    EXPECT_TRUE(eventually([&] {
        const ScreenRect shown = x.area(protocol);
        const int left = std::max(shown.x, window.x),
                  right = std::min(shown.x + shown.width, window.x + window.width);
        const int top = std::max(shown.y, window.y);
        if (right - left < 40 || top > shown.y + 2 || top + 10 > window.y + window.height)
            return false;
        const auto band = kvt::testing::capture(x, {left, shown.y + 4, right - left, 10});
        const ScreenRect whole{0, 0, band.width, band.height};
        return std::max(kvt::testing::share_of(band, whole, 0x000080),
                        kvt::testing::share_of(band, whole, 0x808080)) > 0.4;
    })) << "the protocol window is under the main window";
}

// A text file with LF line ends goes up to a server that converts text (as a UNIX server
// does in ASCII type) and comes back into another folder byte for byte as it was written
// here; the server holds it with its own LF too.
TEST_P(FmUserPath, ATextFileGoesUpAndComesBackAsItWas) {
    ASSERT_NO_FATAL_FAILURE(start_server(true));
    const std::string text = "one\ntwo\n\nthree\tend\n";
    std::filesystem::create_directories(tree + "/back");
    std::ofstream(tree + "/notes.txt", std::ios::binary) << text;
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_text"));
    kvt::testing::XInput& x = display.input();

    changes_directory(
        1, [&] { x.double_click(window.x + name_offset, entry_y(1, 0)); }, "the double click",
        "/incoming");
    ASSERT_NO_FATAL_FAILURE(copy_entry(0, 1));
    EXPECT_TRUE(eventually([&] {
        return kvt::testing::file_text(ftp->root() + "/incoming/notes.txt") == text;
    })) << "the upload did not arrive as it was";
    EXPECT_TRUE(eventually([&] { return idle(); })) << "the program stays busy after the upload";

    // The server's pane is read again after the upload; the user takes the file from it once
    // it is listed there.
    EXPECT_TRUE(eventually([&] { return lists_entry(1, 0); })) << "the server's pane lists nothing";

    changes_directory(
        0, [&] { x.double_click(window.x + name_offset, entry_y(0, 0)); }, "the double click",
        "\\tree\\back");
    ASSERT_NO_FATAL_FAILURE(copy_entry(1, 0));
    EXPECT_TRUE(eventually([&] {
        return kvt::testing::file_text(tree + "/back/notes.txt") == text;
    })) << "the file came back as: "
        << ::testing::PrintToString(kvt::testing::file_text(tree + "/back/notes.txt"));
}

// A Latin-9 host (ISO 8859-15, whose euro sign is 0xA4): with its character set chosen in Open
// Remote's Character Set list and the ASCII type in Options > Transfer Options, a text file of
// the server's comes down with the euro sign of Windows Latin 1 (0x80), and a file of this
// machine goes up with the host's.
TEST_P(FmUserPath, TextCrossesInTheCharacterSetChosenAtOpen) {
    ASSERT_NO_FATAL_FAILURE(start_server(true));
    ftp_test::serve_file(ftp->root() + "/incoming/euro.txt", "price 5 \xA4\n");
    std::ofstream(tree + "/cost.txt", std::ios::binary) << "cost 7 \x80\n";
    ASSERT_NO_FATAL_FAILURE(start("fm_user_character_set"));
    // No conversion, Windows Latin 1, ISO 8859-1, ISO 8859-15.
    fill_open_remote("guest@", false, 3);
    ASSERT_NO_FATAL_FAILURE(wait_for_both_panes());
    kvt::testing::XInput& x = display.input();
    changes_directory(
        1, [&] { x.double_click(window.x + name_offset, entry_y(1, 0)); }, "the double click",
        "/incoming");
    // Text by the user's choice, not by the program's guess from the bytes.
    const auto [options, options_area] =
        open_from_menu("t", {"t"}, "Transfer Options - FTP Protocol");
    ASSERT_NE(options, 0u) << "Options > Transfer Options is dead";
    x.key_seen("d", options_area, true); // "Program Determines File Type" off
    x.key_seen("a", options_area, true); // "ASCII"
    x.key("Return");
    ASSERT_TRUE(x.wait_gone("Transfer Options - FTP Protocol", 10s)) << "Transfer Options stays";
    // The folder's first entry, euro.txt, shows selected where the folder's row was.
    x.click(window.x + name_offset, entry_y(1, 0));
    ASSERT_NO_FATAL_FAILURE(press_copy());
    EXPECT_TRUE(eventually([&] {
        return kvt::testing::file_text(tree + "/euro.txt") == "price 5 \x80\n";
    })) << "the download arrived as: "
        << ::testing::PrintToString(kvt::testing::file_text(tree + "/euro.txt"));
    EXPECT_TRUE(eventually([&] { return idle(); })) << "the program stays busy after the download";

    // The local pane lists cost.txt, selected since the start, and now euro.txt: a click on
    // euro.txt first, so that the click on cost.txt shows.
    EXPECT_TRUE(eventually([&] { return lists_entry(0, 1); })) << "the download is not listed";
    x.click(window.x + name_offset, entry_y(0, 1));
    EXPECT_TRUE(eventually([&] { return idle(); }));
    ASSERT_NO_FATAL_FAILURE(copy_entry(0, 0));
    EXPECT_TRUE(eventually([&] {
        return kvt::testing::file_text(ftp->root() + "/incoming/cost.txt") == "cost 7 \xA4\n";
    })) << "the upload arrived as: "
        << ::testing::PrintToString(kvt::testing::file_text(ftp->root() + "/incoming/cost.txt"));
}

// A folder holding a link to a file and a link to a directory, copied as a tree into another
// local folder, arrives with both as links to what they pointed at. The second pane is opened
// on the other folder by File > Open Local File System once the start-up's Open Remote is
// left with Escape.
TEST_P(FmUserPath, LinksCopiedBetweenLocalFoldersArriveAsLinks) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(start_server());
    const fs::path targets = root + "/c/targets";
    fs::create_directories(targets / "folder");
    std::ofstream(targets / "note.txt") << "pointed at\n";
    fs::create_directories(tree + "/links");
    fs::create_symlink(targets / "note.txt", tree + "/links/to-file");
    fs::create_directory_symlink(targets / "folder", tree + "/links/to-dir");
    fs::create_directories(root + "/c/dst");

    ASSERT_NO_FATAL_FAILURE(open_two_local_panes("fm_user_links"));

    ASSERT_NO_FATAL_FAILURE(set_copy_options({"r"}));
    ASSERT_NO_FATAL_FAILURE(copy_entry(0, 0));
    const fs::path arrived = root + "/c/dst/links";
    EXPECT_TRUE(eventually([&] {
        return fs::is_symlink(arrived / "to-file") && fs::is_symlink(arrived / "to-dir");
    })) << "the links did not arrive as links";
    std::error_code ignored;
    EXPECT_EQ(fs::read_symlink(arrived / "to-file", ignored), targets / "note.txt");
    EXPECT_EQ(fs::read_symlink(arrived / "to-dir", ignored), targets / "folder");
    EXPECT_TRUE(eventually([&] { return idle(); })) << "the program stays busy after the copy";
}

// A download over an existing file onto a disk too small for it (a tmpfs that only the
// program sees) fails with a message, and the old file stays as it was with nothing beside it.
TEST_P(FmUserPath, AFailedCopyOverAFileOnAFullDiskKeepsTheOldFile) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    constexpr std::size_t disk = 2 * 1024 * 1024;
    // Without the right to make a mount namespace there is no small disk: the case is skipped.
    std::string why;
    if (kvt::testing::run_on_small_disk(
            tree, disk, [] { return 0; }, &why) != 0) {
        if (why.rfind("unshare", 0) == 0) GTEST_SKIP() << "no mount namespace: " << why;
        FAIL() << "no small disk: " << why;
    }
    const std::string old_text(1024 * 1024, 'o');
    ftp_test::serve_file(ftp->root() + "/big.bin", std::string(5 * 1024 * 1024, 'n'));
    // The old file is written on the program's own disk before it starts.
    const std::string old_file = tree + "/big.bin";
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_full", false, [&] {
        // Kept for the program's life: the disk goes when the object does.
        auto* here = new kvt::testing::SmallDiskHere(tree, disk);
        if (!here->ok()) return 125;
        std::ofstream(old_file, std::ios::binary) << old_text;
        return 0;
    }));
    kvt::testing::XInput& x = display.input();
    const std::string seen = kvt::testing::seen_by(program.pid, old_file);
    ASSERT_TRUE(kvt::testing::file_text(seen) == old_text)
        << "the old file is not on the small disk";

    ASSERT_NO_FATAL_FAILURE(set_copy_options({"o"}));
    ASSERT_NO_FATAL_FAILURE(copy_entry(1, 1));
    // The program cannot tell the file's type from its name: the user says Binary.
    const unsigned long type = x.wait_for_window("Unable to Determine File Type", 20s);
    ASSERT_NE(type, 0u) << "the file's type was not asked";
    ASSERT_TRUE(x.wait_for_focus(type, 10s));
    const ScreenRect type_area = x.area(type);
    x.move_pointer(type_area.x + type_area.width / 2, type_area.y + type_area.height / 2);
    x.key_seen("b", type_area, true);
    x.key("Return");
    EXPECT_TRUE(answer_message({"DOS disk full,"})) << "the disk is full";
    EXPECT_TRUE(eventually([&] { return idle(); })) << "the program stays busy after the copy";
    const std::string kept = kvt::testing::file_text(seen);
    EXPECT_TRUE(kept == old_text) << "the old file was not kept: it holds " << kept.size()
                                  << " bytes, starting \"" << kept.substr(0, 8) << "\"";
    std::vector<std::string> beside;
    for (const auto& entry :
         std::filesystem::directory_iterator(kvt::testing::seen_by(program.pid, tree)))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"big.bin"});
}

// The local pane's folder is removed after it opened: a download into it ends with one
// message (answered by Enter), the Copying Files box goes and the program takes input again;
// the folder is not made again.
TEST_P(FmUserPath, ACopyIntoAFolderRemovedAfterItOpenedEndsWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ftp_test::serve_file(ftp->root() + "/remote.txt", "from the server\n");
    std::filesystem::create_directories(tree + "/gone");
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_gone"));
    kvt::testing::XInput& x = display.input();
    changes_directory(
        0, [&] { x.double_click(window.x + name_offset, entry_y(0, 0)); }, "the double click",
        "\\tree\\gone");
    std::filesystem::remove_all(tree + "/gone");

    ASSERT_NO_FATAL_FAILURE(copy_entry(1, 1));
    EXPECT_TRUE(answer_message({"C:\\tree\\gone.", "No such file"})) << "the folder is missing";
    EXPECT_TRUE(x.wait_gone("Copying Files", 10s)) << "the Copying Files box stays";
    EXPECT_TRUE(eventually([&] { return idle(); })) << "the program stays busy after the copy";
    EXPECT_FALSE(x.has_window(FILEMGR_CAPTION, kvt::testing::TitleMatch::exact))
        << "a second message came";
    EXPECT_FALSE(std::filesystem::exists(tree + "/gone"));
}

// View on a fresh root, whose viewer is the machine's own xmessage found on the PATH: a file
// it cannot show (it ends at once with an error, as xmessage does for a file it cannot read)
// is told in a box; a file it can show opens in its window, handed the Linux path of the
// temporary. The xmessage on the PATH here is a stand-in that fails for a file whose text
// begins with "fail" and otherwise runs the real one, which ends by itself.
TEST_P(FmUserPath, AViewerOfThisMachineOpensTheFileAndOneThatEndsAtOnceSaysSo) {
    constexpr char xmessage[] = "/usr/bin/xmessage";
    if (::access(xmessage, X_OK) != 0) GTEST_SKIP() << "xmessage is not installed (x11-utils)";
    ASSERT_NO_FATAL_FAILURE(start_server());
    ftp_test::serve_file(ftp->root() + "/broken.txt", "fail to show this\n");
    ftp_test::serve_file(ftp->root() + "/shown.txt", "shown by the viewer\n");
    const std::string tools = root + "/tools";
    std::filesystem::create_directories(tools);
    std::ofstream(tools + "/xmessage")
        << "#!/bin/sh\nfor last; do :; done\n"
        << "if /bin/grep -q '^fail' \"$last\"; then echo \"xmessage: "
           "cannot show $last\" >&2; exit 2; fi\n"
        << "exec " << xmessage << " -timeout 60 \"$@\"\n";
    std::filesystem::permissions(tools + "/xmessage", std::filesystem::perms::owner_all);
    ASSERT_FALSE(std::filesystem::exists(root + "/c/WINDOWS/WIN.INI"));
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_viewer", false, [&] {
        ::setenv("PATH", tools.c_str(), 1);
        return 0;
    }));
    kvt::testing::XInput& x = display.input();

    ASSERT_NO_FATAL_FAILURE(select_entry(1, 1));
    x.move_pointer(window.x + window.width / 2, window.y + window.height / 2);
    x.key("w", true); // View
    EXPECT_TRUE(answer_message({"broken.txt", "ended at once", "exit code 2"}))
        << "the viewer's failure was not told";

    ASSERT_NO_FATAL_FAILURE(select_entry(1, 2));
    x.move_pointer(window.x + window.width / 2, window.y + window.height / 2);
    x.key("w", true);
    EXPECT_NE(x.wait_for_window("xmessage", 30s), 0u) << "the viewer showed nothing";
    EXPECT_TRUE(x.wait_gone("View Files", 10s)) << "the View Files box stays";
}

// View of a file no viewer is associated with (README has no extension) on a fresh root opens
// the suite's own text viewer on the downloaded text.
TEST_P(FmUserPath, AFileWithoutAViewerOpensInTheTextViewer) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ftp_test::serve_file(ftp->root() + "/README", "Read me first\nand then the rest\n");
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_notepad"));
    kvt::testing::XInput& x = display.input();
    ASSERT_NO_FATAL_FAILURE(select_entry(1, 1));
    x.move_pointer(window.x + window.width / 2, window.y + window.height / 2);
    x.key("w", true); // View
    EXPECT_TRUE(window_shows("zfv", {"Read me first", "and then the rest"}, RGB(255, 255, 255),
                             ANSI_FIXED_FONT))
        << "the text viewer did not show the file";
    EXPECT_TRUE(x.has_window("Notepad", kvt::testing::TitleMatch::contains));
    EXPECT_FALSE(x.has_window(FILEMGR_CAPTION, kvt::testing::TitleMatch::exact))
        << "a message came instead";
}

// Search takes the keyboard as every dialog does: Ctrl+S, the pattern added and the search
// started by its keys; in Search Results Down picks the hit and Enter (Go To) moves the pane to its
// folder; a second search's results go with Escape.
TEST_P(FmUserPath, SearchResultsAreDrivenByTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    std::filesystem::create_directories(tree + "/sub");
    std::ofstream(tree + "/sub/target.txt") << "found\n";
    ASSERT_NO_FATAL_FAILURE(start("fm_user_search"));
    kvt::testing::XInput& x = display.input();
    x.key("Escape");
    ASSERT_TRUE(x.wait_gone("Open Remote File System", 10s)) << "the Open Remote dialog stays";
    main = x.wait_for_window("Zelkor FTP - (C:)", 20s);
    ASSERT_NE(main, 0u) << "the local pane did not open";
    window = x.area(main);

    auto search = [&](const std::string& pattern, const std::string& found) {
        x.move_pointer(window.x + window.width / 2, window.y + window.height / 2);
        ASSERT_TRUE(x.wait_for_focus(main, 10s));
        ASSERT_TRUE(eventually([&] { return idle(); }));
        x.key("s", false, true);
        const unsigned long dialog = x.wait_for_window("Search for Files", 10s);
        ASSERT_NE(dialog, 0u) << "Ctrl+S opened no search";
        ASSERT_TRUE(x.wait_for_focus(dialog, 10s));
        const ScreenRect area = x.area(dialog);
        x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
        x.key_seen("e", area, true); // Select Additional Files
        x.type(pattern, &area);
        x.key_seen("a", area, true); // << Add To Selections
        x.key("s", true);            // Search
        const unsigned long results = x.wait_for_window("Search Results", 20s);
        ASSERT_NE(results, 0u) << "no Search Results";
        ASSERT_TRUE(window_shows("Search Results", {found},
                                 RGB(192, 192, 192), DEFAULT_GUI_FONT));
        ASSERT_TRUE(x.wait_for_focus(results, 10s)) << "Search Results did not take the keyboard";
        const ScreenRect shown = x.area(results);
        x.move_pointer(shown.x + shown.width / 2, shown.y + shown.height / 2);
    };

    // The pane's selected folder is a pattern too.
    ASSERT_NO_FATAL_FAILURE(search("target.txt", "Found 2 occurrences."));
    const ScreenRect results_area = x.area(x.wait_for_window("Search Results", 1s));
    x.key_seen("Down", results_area); // C:\tree\sub
    x.key_seen("Down", results_area); // C:\tree\sub\target.txt
    changes_directory(
        0, [&] { x.key("Return"); }, "Go To by Enter", "\\tree\\sub");
    EXPECT_TRUE(x.wait_gone("Search Results", 10s)) << "Go To left the results open";

    // Now in sub, with target.txt selected by Go To.
    ASSERT_NO_FATAL_FAILURE(search("missing.txt", "Found 1 occurrence."));
    x.key("Escape");
    EXPECT_TRUE(x.wait_gone("Search Results", 10s)) << "Escape left the results open";
    EXPECT_TRUE(x.has_window("Zelkor FTP - (C:)"));
}

// A delete that vsftpd refuses (the anonymous root is not writable) is told in the server's
// own words, not as a guess from its reply code.
TEST_P(FmUserPath, ARefusedDeleteSaysWhatTheServerSaid) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ftp_test::serve_file(ftp->root() + "/remote.txt", "kept\n");
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_delete"));
    kvt::testing::XInput& x = display.input();
    ASSERT_NO_FATAL_FAILURE(select_entry(1, 1));
    x.move_pointer(window.x + window.width / 2, window.y + window.height / 2);
    x.key("Delete");
    const unsigned long confirm = x.wait_for_window("Confirm File Deletion", 10s);
    ASSERT_NE(confirm, 0u) << "the delete was not confirmed";
    ASSERT_TRUE(x.wait_for_focus(confirm, 10s));
    const ScreenRect area = x.area(confirm);
    x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    x.key("Return"); // Yes
    EXPECT_TRUE(
        answer_message({"Could not complete delete request.", "The server said: 550 Delete"}))
        << "the refusal is not in the server's words";
    EXPECT_TRUE(std::filesystem::exists(ftp->root() + "/remote.txt"));
}

// A file vsftpd will not take (the anonymous root is not writable) or will not give (it is not
// readable by all) is told in the server's own words. Each starts a program of its own: the
// pane a copy refreshes afterwards takes no click until its listing is read again.
class FmRefusedCopy : public FmUserPath {
  protected:
    void refused(const std::string& shot_name, int pane, const std::vector<std::string>& words) {
        ASSERT_NO_FATAL_FAILURE(start_server());
        std::filesystem::create_directories(tree + "/back");
        std::ofstream(tree + "/notes.txt") << "going up\n";
        ftp_test::serve_file(ftp->root() + "/secret.txt", "private\n");
        std::filesystem::permissions(ftp->root() + "/secret.txt",
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
        ASSERT_NO_FATAL_FAILURE(start_and_open_remote(shot_name));
        ASSERT_NO_FATAL_FAILURE(copy_entry(pane, 1));
        EXPECT_TRUE(answer_message(words)) << "the refusal is not in the server's words";
        EXPECT_FALSE(std::filesystem::exists(ftp->root() + "/notes.txt"));
        EXPECT_FALSE(std::filesystem::exists(tree + "/secret.txt"));
    }
};

TEST_P(FmRefusedCopy, AnUploadSaysWhatTheServerSaid) {
    refused("fm_user_refused_upload", 0,
            {"Could not copy files.", "The server said: 553 Could not create"});
}

TEST_P(FmRefusedCopy, ADownloadSaysWhatTheServerSaid) {
    refused("fm_user_refused_download", 1,
            {"Could not copy: secret.txt", "The server said: 550 Failed"});
}

// A folder copied as a tree between two local panes, into the other pane's folder removed
// after it opened: one box names the missing folder, and no second one follows for the pane
// that cannot be read any more.
TEST_P(FmUserPath, AFolderCopiedIntoAFolderRemovedAfterItOpenedIsToldOnce) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(start_server());
    fs::create_directories(tree + "/folder");
    std::ofstream(tree + "/folder/inner.txt") << "inside\n";
    fs::create_directories(root + "/c/dst");
    ASSERT_NO_FATAL_FAILURE(open_two_local_panes("fm_user_gone_tree"));
    kvt::testing::XInput& x = display.input();
    ASSERT_NO_FATAL_FAILURE(set_copy_options({"r"}));
    fs::remove_all(root + "/c/dst");

    ASSERT_NO_FATAL_FAILURE(copy_entry(0, 0));
    EXPECT_TRUE(answer_message({"C:\\dst", "No such file"})) << "the folder is missing";
    EXPECT_TRUE(x.wait_gone("Copying Files", 10s)) << "the Copying Files box stays";
    EXPECT_EQ(x.wait_for_window(FILEMGR_CAPTION, 5s, kvt::testing::TitleMatch::exact), 0u)
        << "a second message came";
    EXPECT_FALSE(fs::exists(root + "/c/dst"));
}

// The server killed (with its sessions) while a download runs: the box says that the
// connection to the server was lost, not that a local file failed, and the server's pane
// closes.
TEST_P(FmUserPath, AServerKilledDuringADownloadIsALostConnection) {
    // Slow enough that the download is still running when the server goes.
    ASSERT_NO_FATAL_FAILURE(start_server(false, "anon_max_rate=100000\n"));
    std::string bytes(3 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 251);
    ftp_test::serve_file(ftp->root() + "/big.bin", bytes);
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_killed"));
    ASSERT_NO_FATAL_FAILURE(copy_entry(1, 1));
    // The file arrives beside its name, which it takes only once it is whole.
    ASSERT_TRUE(eventually([&] {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(tree, ignored)) {
            if (!entry.path().filename().string().starts_with(".~big.bin.")) continue;
            const std::uintmax_t size = std::filesystem::file_size(entry.path(), ignored);
            if (size > 0 && size != std::uintmax_t(-1)) return true;
        }
        return false;
    })) << "the download did not start";
    ftp->kill_now();
    EXPECT_TRUE(answer_message({"The connection to the server", "lost."}))
        << "the lost server was not told as such";
    EXPECT_TRUE(server_pane_closed()) << "the pane still shows the server";
    EXPECT_FALSE(std::filesystem::exists(tree + "/big.bin")) << "half a file under its name";
}

// The server killed while the program is idle: the next change of directory in its pane says
// that the connection to the server was lost (the server said nothing of inactivity), and
// the pane closes rather than go on showing the server as there.
TEST_P(FmUserPath, AServerKilledWhileIdleIsToldAndItsPaneCloses) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_idle_lost"));
    kvt::testing::XInput& x = display.input();
    ftp->kill_now();
    x.double_click(window.x + name_offset, entry_y(1, 0)); // incoming
    EXPECT_TRUE(answer_message({"The connection to the server", "lost."}))
        << "the lost server was not told as such";
    EXPECT_TRUE(server_pane_closed()) << "the pane still shows the server";
}

// A password the server refuses: a box says so in the server's words before the password
// prompt comes back, and the right password typed there opens the server's pane.
TEST_P(FmUserPath, ARefusedPasswordIsToldBeforeThePromptComesBack) {
    anonymous_passwords = "right@\n";
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(start("fm_user_password"));
    kvt::testing::XInput& x = display.input();
    fill_open_remote("wrong@");
    const unsigned long refused = x.wait_for_window("Password Refused", 20s);
    ASSERT_NE(refused, 0u) << "the refusal was not told";
    EXPECT_TRUE(window_shows("Password Refused", {"refused the password.", "Login incorrect."}));
    ASSERT_TRUE(x.wait_for_focus(refused, 10s));
    ScreenRect area = x.area(refused);
    x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    x.key("Return");
    const unsigned long prompt = x.wait_for_window("Password Required", 20s);
    ASSERT_NE(prompt, 0u) << "the password was not asked for again";
    ASSERT_TRUE(x.wait_for_focus(prompt, 10s));
    area = x.area(prompt);
    x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    x.type("right@\r", &area);
    ASSERT_NO_FATAL_FAILURE(wait_for_both_panes());
}

// The window in which help shows the topic it was asked for.
constexpr char HELP_TITLE[] = "ZLKFMG32.HLP - Help Contents";

// The FTP driver's question of a file's type: its Help button opens the file manager's help at
// its topic.
TEST_P(FmUserPath, TheFileTypeQuestionsHelpButtonOpensItsTopic) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ftp_test::serve_file(ftp->root() + "/noline.txt", std::string(3000, 'n'));
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_type_help"));
    kvt::testing::XInput& x = display.input();
    ASSERT_NO_FATAL_FAILURE(copy_entry(1, 1));
    const unsigned long type = x.wait_for_window("Unable to Determine File Type", 20s);
    ASSERT_NE(type, 0u) << "the file's type was not asked";
    ASSERT_TRUE(x.wait_for_focus(type, 10s));
    const ScreenRect area = x.area(type);
    x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    x.key("h", true);
    EXPECT_TRUE(window_shows(HELP_TITLE, {"context 53274."}, RGB(192, 192, 192), DEFAULT_GUI_FONT))
        << "the file-type question's Help opened nothing";
}

// The FTP driver's Transfer Options: its Help button opens the file manager's help at its
// topic.
TEST_P(FmUserPath, TheTransferOptionsHelpButtonOpensItsTopic) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_options_help"));
    const auto [options, options_area] =
        open_from_menu("t", {"t"}, "Transfer Options - FTP Protocol");
    ASSERT_NE(options, 0u) << "Options > Transfer Options is dead";
    display.input().key("h", true);
    EXPECT_TRUE(window_shows(HELP_TITLE, {"context 53270."}, RGB(192, 192, 192), DEFAULT_GUI_FONT))
        << "the Transfer Options' Help opened nothing";
}

// The protocol window's Help button opens the file manager's help at its topic.
TEST_P(FmUserPath, TheProtocolWindowsHelpButtonOpensItsTopic) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_protocol_help", true));
    kvt::testing::XInput& x = display.input();
    const unsigned long protocol = x.wait_for_window("FTP Connection To: 127.0.0.1", 10s);
    ASSERT_NE(protocol, 0u) << "no protocol window";
    // A click on its log makes it the active window, as a user would.
    ScreenRect area = x.area(protocol);
    x.click(area.x + area.width / 2, area.y + area.height / 2);
    ASSERT_TRUE(x.wait_for_focus(protocol, 10s));
    x.key("h", true);
    EXPECT_TRUE(window_shows(HELP_TITLE, {"context 53283."}, RGB(192, 192, 192), DEFAULT_GUI_FONT))
        << "the protocol window's Help opened nothing";
}

// The protocol window's minimise box, clicked: it becomes a caption on the screen of its own
// and the main window stays shown (a manager iconifying the tool window took its owner along,
// and without a task bar nothing brought either back); a double click on the caption restores
// it.
TEST_P(FmUserPath, MinimisingTheProtocolWindowLeavesTheMainWindowShown) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(start_and_open_remote("fm_user_protocol_minimise", true));
    kvt::testing::XInput& x = display.input();
    const std::string title = "FTP Connection To: 127.0.0.1";
    const unsigned long protocol = x.wait_for_window(title, 10s);
    ASSERT_NE(protocol, 0u) << "no protocol window";
    const ScreenRect area = x.area(protocol);
    // The minimise box: left of the greyed maximise box and the close box, in the caption.
    x.click(area.x + area.width - 48, area.y + 13);
    EXPECT_TRUE(eventually([&] { return x.has_window(title) && x.area(protocol).height < 40; }))
        << "the protocol window is not a caption on the screen";
    EXPECT_FALSE(eventually([&] { return !x.has_window("Zelkor FTP - (C:)(127.0.0.1:)"); }, 2s))
        << "minimising the protocol window took the main window away";
    const ScreenRect caption = x.area(protocol);
    x.double_click(caption.x + caption.width / 3, caption.y + caption.height / 2);
    EXPECT_TRUE(eventually([&] { return x.area(protocol).height > 100; }))
        << "a double click did not restore the protocol window";
    EXPECT_TRUE(x.has_window("Zelkor FTP - (C:)(127.0.0.1:)"));
}

INSTANTIATE_TEST_SUITE_P(Desktop, FmUserPath, ::testing::Bool(), kvt::testing::window_manager_case);
INSTANTIATE_TEST_SUITE_P(Desktop, FmRefusedCopy, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
