// The built LPD panel as a user meets it: started from a fresh root with the README's command
// line on a private X server under a window manager, driven by real X input. The user sets up a
// new queue through the Queue menu; LPRng's lpr sends a job to it at once, which is printed;
// jobs sent while the queue is paused are listed in its window, normal and maximised, and
// print once it goes on; Ctrl+F4 leaves a queue window, which has no Close. A job left in a
// paused queue when the panel ends is asked about at its next start (the fresh root says
// nothing else) and printed as answered; the panel's log names each job by the number lpq
// shows. The outcome is read from the printed files, lpq and the log, and the panel's window
// from the screen's pixels.
#include "lprng_peer.h"
#include "server_processes.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/testing.h"
#include "testing/walk_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;
using kvt::testing::ScreenRect;

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(dir, ignored))
        names.push_back(e.path().string());
    return names;
}

// Whether a process the test started has ended (gone, or a zombie not yet reaped).
bool process_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t end_of_name = line.rfind(')');
    return end_of_name == std::string::npos || line.compare(end_of_name + 2, 1, "Z") == 0;
}

using PanelUserPath = kvt::testing::WalkTest;

// Sets the X server's Caps Lock as a program of its own would, without a key event.
void set_server_caps_lock(void* display, bool on);

TEST_P(PanelUserPath, ANewQueueTakesAJobFromLprAndPrintsIt) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    // Each case a fresh root and desktop of its own, also when both run in one process.
    const std::string place = with_window_manager() ? "/wm" : "/bare";
    const std::string root = kvt::testing::root_dir() + place;
    const std::string desktop = kvt::testing::desktop_dir() + place;
    std::filesystem::create_directories(desktop);
    lpdtest::Lprng lprng(root + "/lprng");
    if (!lprng.why_not().empty()) GTEST_SKIP() << lprng.why_not();
    lprng.write("etc/lprng/lpd.conf", "originate_port=\n");
    lprng.write("etc/printcap", "");
    ASSERT_NO_FATAL_FAILURE(start_display());
    kvt::testing::XInput& x = display.input();

    // A fresh root: no local settings file. The port comes from the global file, so that the
    // test does not need the privileged LPD port, and file logging, to read the job numbers;
    // the queue is the user's to set up.
    const int port = lpdtest::free_port();
    ASSERT_FALSE(std::filesystem::exists(root + "/c/WINDOWS/KVTPRO.INI"));
    std::filesystem::create_directories(root + "/c/WINDOWS");
    std::ofstream(root + "/c/WINDOWS/KVTORVEN.XYZ")
        << "[LPD Print Server]\nPort=" << port << "\nClientTimeout=5\nLogToFile=1\n"
        << "AppendToFile=1\n";
    const kvt::testing::StartedProgram panel{
        kvt::testing::start_program(LPDPANEL_PROGRAM, {}, display.display_name(), root, desktop)};
    ASSERT_GT(panel.pid, 0);
    // Taken before the panel ends.
    kvt::testing::ScreenOnFailure keep{x, std::string(PANEL_TEST_OUTPUT_DIR) + "/panel_user_path_" +
                                              place.substr(1) + ".ppm"};

    unsigned long frame = x.wait_for_window("LPD Print Server", 20s);
    ASSERT_NE(frame, 0u) << "the panel did not open";
    ASSERT_TRUE(x.wait_for_focus(frame, 10s)) << "the panel did not get the keyboard";
    const ScreenRect area = x.area(frame);
    x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    x.key("q", true);
    x.key("n");
    unsigned long setup = x.wait_for_window("Printer Setup for New LPD Queue", 10s);
    ASSERT_NE(setup, 0u) << "Queue > New LPD Queue did not open its dialog";
    ASSERT_TRUE(x.wait_for_focus(setup, 10s)) << "the dialog did not get the keyboard";
    const ScreenRect dialog = x.area(setup);
    x.move_pointer(dialog.x + dialog.width / 2, dialog.y + dialog.height / 2);
    for (int i = 0; i < 3; ++i) x.key_seen("BackSpace", dialog); // a menu key's character
    x.type("lp", &dialog);
    x.key("Return");
    ASSERT_TRUE(eventually([&] { return !x.has_window("Printer Setup for New LPD Queue"); }));
    const std::string settings = root + "/c/WINDOWS/KVTPRO.INI";
    ASSERT_TRUE(eventually([&] {
        std::ifstream in(settings);
        return std::string(std::istreambuf_iterator<char>(in), {}).find("Aliases=lp") !=
               std::string::npos;
    })) << "the new queue was not saved";
    // The queue is served from the moment the dialog closes: lpr at once reaches it (LPRng's
    // lpr would try again only 10 s after a "printer unknown").
    const std::string queue = "lp@127.0.0.1%" + std::to_string(port);
    const std::string status = lprng.run("'" + lprng.bin("lpq") + "' -P " + queue);
    EXPECT_EQ(status.find("unknown"), std::string::npos) << status;
    std::ofstream(root + "/report.txt") << "figures-from-lpr\n";
    auto lpr = [&](const std::string& file) {
        return lprng.run("cd '" + root + "' && '" + lprng.bin("lpr") + "' -P " + queue + " " +
                         file);
    };
    const std::string output = lpr("report.txt");
    const std::string printed = root + "/printed";
    ASSERT_TRUE(eventually([&] { return !files_in(printed).empty(); }, 30s))
        << "nothing printed; lpr said: " << output;
    std::string text;
    EXPECT_TRUE(eventually([&] {
        text = lpdtest::run_shell("pdftotext -layout '" + files_in(printed)[0] + "' - 2>/dev/null");
        return text.find("figures-from-lpr") != std::string::npos;
    })) << text;

    // Jobs held in a paused queue are listed in its window, normal and maximised. Where the
    // list's lines are, relative to the frame: the queue window opens at (20, 20) in the MDI
    // client; maximised, its own client area fills the client, its caption (19 - 1) and frame
    // (4) outside it. A line is counted by its user name's glyphs, a
    // band of at least three rows with dark (anti-aliased) pixels; the one-pixel dotted rows of the
    // focus rectangle, drawn also in an empty list, are not lines.
    const ScreenRect user_names{area.x + 35, area.y + 135, 30, 230};
    const ScreenRect user_names_maximised{area.x + 15 - 4, area.y + 115 - 22, 30, 370};
    auto lines_in = [&](const ScreenRect& names) {
        const kvt::testing::Screenshot shot = kvt::testing::capture(x, names);
        int lines = 0, band = 0;
        auto dark_pixel = [&](int px, int py) {
            const std::uint32_t c = shot.at(px, py);
            return (c >> 16) < 0x90 && ((c >> 8) & 0xFF) < 0x90 && (c & 0xFF) < 0x90;
        };
        for (int y = 0; y <= shot.height; ++y) {
            bool dark = false;
            for (int px = 0; y < shot.height && px < shot.width && !dark; ++px)
                dark = dark_pixel(px, y);
            if (dark) {
                ++band;
                continue;
            }
            if (band >= 3) ++lines;
            band = 0;
        }
        return lines;
    };
    auto lpq_lists = [&](const std::string& file) {
        return lprng.run("'" + lprng.bin("lpq") + "' -P " + queue).find(file) != std::string::npos;
    };
    // Queue > Stop Printing Queued Jobs; the state in the window's header reads "Paused" then.
    const ScreenRect state{area.x + 265, area.y + 113, 60, 16};
    const auto ready = kvt::testing::capture(x, state).pixels;
    x.key("q", true);
    x.key("q");
    ASSERT_TRUE(eventually([&] { return kvt::testing::capture(x, state).pixels != ready; }))
        << "the queue did not pause";
    std::ofstream(root + "/second.txt") << "second-job\n";
    lpr("second.txt");
    ASSERT_TRUE(eventually([&] { return lpq_lists("second.txt"); })) << "the job is not held";
    EXPECT_TRUE(eventually([&] { return lines_in(user_names) == 1; }))
        << "the held job is not listed";
    // The queue window's maximise button, then a job more.
    const ScreenRect maximised_header{area.x + 12, area.y + 90, 300, 20};
    const auto normal_header = kvt::testing::capture(x, maximised_header).pixels;
    x.click(area.x + 293, area.y + 103);
    ASSERT_TRUE(eventually([&] {
        return kvt::testing::capture(x, maximised_header).pixels != normal_header;
    })) << "the queue window did not maximise";
    // Its caption joins the frame's.
    EXPECT_TRUE(eventually([&] { return x.has_window("LPD Print Server - ["); }))
        << "the frame's caption does not name the maximised queue";
    std::ofstream(root + "/third.txt") << "third-job\n";
    lpr("third.txt");
    ASSERT_TRUE(eventually([&] { return lpq_lists("third.txt"); })) << "the job is not held";
    EXPECT_TRUE(eventually([&] { return lines_in(user_names_maximised) == 2; }))
        << "the held jobs are not listed in the maximised window";
    // Queue > Print Queued Jobs: both print, and their lines go.
    x.key("q", true);
    x.key("p");
    EXPECT_TRUE(eventually([&] { return files_in(printed).size() == 3; }, 30s))
        << "the held jobs did not print";
    EXPECT_TRUE(eventually([&] { return lines_in(user_names_maximised) == 0; }))
        << "printed jobs stay listed";

    // A queue ends by Delete LPD Queue alone: its window's system menu has no Close, so the
    // close button its maximised caption puts at the right end of the frame's menu bar is
    // greyed, while the restore button beside it is not. The bar lies below the frame (4) and
    // caption (19), 19 high; each button is 19 + 2 wide, its glyph inside its raised edge.
    auto bar_button = [&](int from_right) { // 0 the close button, 1 the restore button
        const int left = area.width - 4 - 21 * (from_right + 1);
        return ScreenRect{area.x + left + 4, area.y + 23 + 5, 13, 9};
    };
    auto glyph_share = [&](int from_right, std::uint32_t colour) {
        const kvt::testing::Screenshot glyph = kvt::testing::capture(x, bar_button(from_right));
        return kvt::testing::share_of(glyph, ScreenRect{0, 0, glyph.width, glyph.height}, colour);
    };
    auto buttons_show_no_close = [&] {
        return glyph_share(1, 0x000000) > 0 && glyph_share(0, 0x000000) == 0 &&
               glyph_share(0, 0x808080) > 0;
    };
    EXPECT_TRUE(eventually(buttons_show_no_close)) << "the close button on the bar looks enabled";

    // A second queue, made while the first is maximised, comes up maximised in its place.
    x.key("q", true);
    x.key("n");
    setup = x.wait_for_window("Printer Setup for New LPD Queue", 10s);
    ASSERT_NE(setup, 0u) << "Queue > New LPD Queue did not open its dialog again";
    ASSERT_TRUE(x.wait_for_focus(setup, 10s)) << "the dialog did not get the keyboard";
    const ScreenRect second_dialog = x.area(setup);
    x.move_pointer(second_dialog.x + second_dialog.width / 2,
                   second_dialog.y + second_dialog.height / 2);
    for (int i = 0; i < 3; ++i) x.key_seen("BackSpace", second_dialog);
    x.type("lp2", &second_dialog);
    x.key("Return");
    ASSERT_TRUE(eventually([&] { return !x.has_window("Printer Setup for New LPD Queue"); }));
    ASSERT_TRUE(eventually([&] { return x.has_window("LPD Print Server - [lp2]"); }))
        << "the new queue's window is not maximised in the first one's place";
    ASSERT_TRUE(x.wait_for_focus(frame, 10s)) << "the panel did not get the keyboard back";
    // Queue > Stop Printing Queued Jobs, seen in the maximised header's state: at its right
    // end, in the row below the toolbar.
    const ScreenRect state_maximised{area.x + area.width / 2, area.y + 72, area.width / 2 - 10, 15};
    const auto second_ready = kvt::testing::capture(x, state_maximised).pixels;
    x.key("q", true);
    x.key("q");
    ASSERT_TRUE(eventually([&] {
        return kvt::testing::capture(x, state_maximised).pixels != second_ready;
    })) << "the second queue did not pause";

    // Queue > Delete LPD Queue asks first, in a message box that carries the panel's title,
    // answered once it has the keyboard.
    auto ask_to_delete_queue = [&] {
        x.key("q", true);
        x.key("d");
        return x.wait_for_window("LPD Print Server", 10s, kvt::testing::TitleMatch::exact);
    };
    auto answer = [&](unsigned long box, const char* key) {
        if (!x.wait_for_focus(box, 10s)) return false;
        x.key(key);
        return true;
    };
    // A job that comes while it asks is the new queue's first: its worker must tell the frame
    // of it, not the box.
    const std::string second_queue = "lp2@127.0.0.1%" + std::to_string(port);
    unsigned long box = ask_to_delete_queue();
    ASSERT_NE(box, 0u) << "Delete LPD Queue did not ask";
    std::ofstream(root + "/fourth.txt") << "fourth-job\n";
    lprng.run("cd '" + root + "' && '" + lprng.bin("lpr") + "' -P " + second_queue + " fourth.txt");
    ASSERT_TRUE(eventually([&] {
        return lprng.run("'" + lprng.bin("lpq") + "' -P " + second_queue).find("fourth.txt") !=
               std::string::npos;
    })) << "the job is not held";
    ASSERT_TRUE(answer(box, "Escape")) << "the message box did not get the keyboard";
    ASSERT_TRUE(x.wait_gone("LPD Print Server", 10s, kvt::testing::TitleMatch::exact));
    EXPECT_TRUE(eventually([&] { return lines_in(user_names_maximised) == 1; }))
        << "the job that came while the message box was up is not listed";
    ASSERT_TRUE(x.wait_for_focus(frame, 10s)) << "the panel did not get the keyboard back";

    // Deleted, the maximised queue hands its state to the one left: maximised, named in the
    // frame's caption, its buttons on the frame's bar.
    box = ask_to_delete_queue();
    ASSERT_NE(box, 0u) << "Delete LPD Queue did not ask";
    ASSERT_TRUE(answer(box, "Return")) << "the message box did not get the keyboard";
    ASSERT_TRUE(x.wait_gone("LPD Print Server - [lp2]", 10s)) << "the second queue stayed";
    EXPECT_TRUE(eventually([&] { return x.has_window("LPD Print Server - [lp]"); }))
        << "the queue left did not come up maximised";
    EXPECT_TRUE(eventually(buttons_show_no_close)) << "the queue left has no buttons on the bar";

    // Ctrl+F4, the queue window's close key, leaves it as its greyed button does: a Delete LPD
    // Queue pressed after it still finds the queue and asks, and the frame's caption names it.
    x.key("F4", false, true);
    box = ask_to_delete_queue();
    ASSERT_NE(box, 0u) << "Ctrl+F4 closed the queue window: Delete LPD Queue did not ask";
    ASSERT_TRUE(answer(box, "Escape")) << "the message box did not get the keyboard";
    ASSERT_TRUE(x.wait_gone("LPD Print Server", 10s, kvt::testing::TitleMatch::exact));
    EXPECT_TRUE(x.has_window("LPD Print Server - [lp]")) << "Ctrl+F4 closed the queue window";
    ASSERT_TRUE(x.wait_for_focus(frame, 10s)) << "the panel did not get the keyboard back";

    // A click on the greyed close button leaves the queue; one on the restore button after it
    // (the pointer's events keep their order, where keys may overtake a click that a window
    // manager holds) restores the queue window, which still prints what comes.
    x.click(area.x + area.width - 4 - 21 + 10, area.y + 23 + 9);
    x.click(area.x + area.width - 4 - 42 + 10, area.y + 23 + 9);
    ASSERT_TRUE(eventually([&] {
        return x.has_window("LPD Print Server", kvt::testing::TitleMatch::exact);
    })) << "the restore button on the bar did not restore the queue window";
    std::ofstream(root + "/fifth.txt") << "fifth-job\n";
    lpr("fifth.txt");
    EXPECT_TRUE(eventually([&] { return files_in(printed).size() == 4; }, 30s))
        << "the queue is gone after a click on its greyed close button";

    // A job held in the paused queue, listed by lpq under the number the panel's log names.
    const auto normal_ready = kvt::testing::capture(x, state).pixels;
    x.key("q", true);
    x.key("q");
    ASSERT_TRUE(eventually([&] { return kvt::testing::capture(x, state).pixels != normal_ready; }))
        << "the queue did not pause again";
    std::ofstream(root + "/sixth.txt") << "sixth-job\n";
    lpr("sixth.txt");
    std::string job_number, listing;
    ASSERT_TRUE(eventually([&] {
        listing = lprng.run("'" + lprng.bin("lpq") + "' -P " + queue);
        const size_t at = listing.find("sixth.txt");
        if (at == std::string::npos) return false;
        // LPRng's lpq asks for the long form: "[job NNNhost]" heads the job's files.
        const size_t job = listing.rfind("[job ", at);
        if (job == std::string::npos) return false;
        int number = -1;
        std::istringstream(listing.substr(job + 5)) >> number;
        job_number = std::to_string(number);
        return number >= 0;
    })) << "the job is not held";
    EXPECT_TRUE(eventually([&] { return lines_in(user_names) == 1; }))
        << "the held job is not listed";
    // The log is where a fresh root puts it: under the root.
    const std::string log_file = root + "/c/KVT/CONFIG/PRTLOG.TXT";
    auto logged = [&](const std::string& line) {
        std::ifstream in(log_file);
        return std::string(std::istreambuf_iterator<char>(in), {}).find(line) != std::string::npos;
    };
    EXPECT_TRUE(eventually([&] { return logged("job #" + job_number + " entered"); }))
        << "the log does not name job " << job_number << " of\n"
        << listing;
    const size_t printed_before = files_in(printed).size();

    // The panel's window: painted everywhere, with a menu bar and its caption.
    const kvt::testing::Screenshot shot = kvt::testing::capture(x, area);
    const ScreenRect whole{0, 0, shot.width, shot.height};
    EXPECT_FALSE(kvt::testing::has_black_block(shot, whole, 24)) << "an unpainted area";
    EXPECT_GT(kvt::testing::distinct_colours(shot, whole), 4) << "a blank window";
    // The frame and caption are the layer's own (a window manager is asked for no decoration):
    // most of the band around the title in the active or the inactive caption colour.
    const ScreenRect caption_band{0, 6, shot.width, 10};
    EXPECT_GT(std::max(kvt::testing::share_of(shot, caption_band, 0x000080),
                       kvt::testing::share_of(shot, caption_band, 0x808080)),
              0.4)
        << "no caption";
    const ScreenRect menu_bar{0, 24, shot.width / 2, 16};
    EXPECT_GE(kvt::testing::distinct_colours(shot, menu_bar), 2) << "no menu bar";
    EXPECT_NE(kvt::testing::dominant_colour(shot, menu_bar), 0u) << "a black menu bar";

    // Queue > Exit; the next start asks about the job left over, which is printed as answered.
    x.key("q", true);
    x.key("x");
    ASSERT_TRUE(x.wait_gone("LPD Print Server", 20s)) << "the panel did not end";
    // A second panel started while the first is still there would only bring it forward.
    ASSERT_TRUE(eventually([&] { return process_ended(panel.pid); }, 20s))
        << "the panel's process did not end";
    const kvt::testing::StartedProgram again{
        kvt::testing::start_program(LPDPANEL_PROGRAM, {}, display.display_name(), root, desktop)};
    ASSERT_GT(again.pid, 0);
    const unsigned long leftover = x.wait_for_window("lp", 20s, kvt::testing::TitleMatch::exact);
    ASSERT_NE(leftover, 0u) << "the left-over job was not asked about";
    ASSERT_TRUE(x.wait_for_focus(leftover, 10s)) << "the question did not get the keyboard";
    const ScreenRect question = x.area(leftover);
    x.move_pointer(question.x + question.width / 2, question.y + question.height / 2);
    x.key("p", true); // Print Jobs
    x.key("Return");
    EXPECT_TRUE(eventually([&] { return files_in(printed).size() == printed_before + 1; }, 30s))
        << "the left-over job was not printed";
    EXPECT_TRUE(eventually([&] {
        for (const std::string& file : files_in(printed))
            if (lpdtest::run_shell("pdftotext -layout '" + file + "' - 2>/dev/null")
                    .find("sixth-job") != std::string::npos)
                return true;
        return false;
    })) << "the printed job is not the one left over";
}

// The status bar's lock panes as the user sees them: blank while the X server's locks are off,
// a name while a lock is on, after a key on the server turns it on and again when it goes off.
// Read from the screen: the ink (near-black pixels) of the bar's right end, where the panes are.
TEST_P(PanelUserPath, TheLockPanesFollowTheServersLocks) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    const std::string place = with_window_manager() ? "/wm-locks" : "/bare-locks";
    const std::string root = kvt::testing::root_dir() + place;
    const std::string desktop = kvt::testing::desktop_dir() + place;
    std::filesystem::create_directories(desktop);
    std::filesystem::create_directories(root + "/c/WINDOWS");
    // A queue of its own, whose window is the panel's active child as it starts.
    std::filesystem::create_directories(root + "/c/SPOOL/LP");
    std::ofstream(root + "/c/WINDOWS/KVTPRO.INI")
        << "[LPD Print Server]\nPort=" << lpdtest::free_port()
        << "\nStartUp=1\nAliases=lp\n[lp]\nSpoolDirectory=C:\\SPOOL\\LP\n";
    ASSERT_NO_FATAL_FAILURE(start_display());
    kvt::testing::XInput& x = display.input();
    const kvt::testing::StartedProgram panel{
        kvt::testing::start_program(LPDPANEL_PROGRAM, {}, display.display_name(), root, desktop)};
    ASSERT_GT(panel.pid, 0);
    kvt::testing::ScreenOnFailure keep{x, std::string(PANEL_TEST_OUTPUT_DIR) +
                                              "/panel_lock_panes_" + place.substr(1) + ".ppm"};
    unsigned long frame = x.wait_for_window("LPD Print Server", 20s);
    ASSERT_NE(frame, 0u) << "the panel did not open";
    ASSERT_TRUE(x.wait_for_focus(frame, 10s));
    const ScreenRect area = x.area(frame);
    const ScreenRect panes{area.x + area.width - 130, area.y + area.height - 22, 120, 18};
    auto ink = [&] {
        const kvt::testing::Screenshot shown = kvt::testing::capture(x, panes);
        return int(std::count_if(shown.pixels.begin(), shown.pixels.end(), [](uint32_t rgb) {
            return ((rgb >> 16) & 0xFF) < 0x40 && ((rgb >> 8) & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40;
        }));
    };
    EXPECT_TRUE(eventually([&] { return ink() == 0; }, 10s))
        << "no lock is on, yet the panes show " << ink() << " dark pixels";
    // The lock is set on the server as another program would set it, with no key event for the
    // panel: only the server's indicator change tells it.
    auto set_caps_lock = [&](bool on) { set_server_caps_lock(x.display(), on); };
    set_caps_lock(true);
    EXPECT_TRUE(eventually([&] { return ink() > 0; }, 10s)) << "Caps Lock on: no CAP";
    set_caps_lock(false);
    EXPECT_TRUE(eventually([&] { return ink() == 0; }, 10s)) << "Caps Lock off: CAP stays";
    x.key("Caps_Lock");
    EXPECT_TRUE(eventually([&] { return ink() > 0; }, 10s)) << "Caps Lock key: no CAP";
    x.key("Caps_Lock");
    EXPECT_TRUE(eventually([&] { return ink() == 0; }, 10s)) << "Caps Lock key again: CAP stays";
}

INSTANTIATE_TEST_SUITE_P(Desktop, PanelUserPath, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace

// Xlib's names clash with the test framework's: its header comes last, for this one call.
#include <X11/XKBlib.h>

namespace {

void set_server_caps_lock(void* display, bool on) {
    Display* d = static_cast<Display*>(display);
    XkbLockModifiers(d, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(d, False);
}

} // namespace
