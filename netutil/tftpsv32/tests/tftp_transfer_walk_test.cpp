// The TFTP server as a user meets it: started from a fresh root and desktop in the directory it
// serves, with the README's command line (`tftpsv32 -p PORT -v -l transfers.log`, each word an
// argument as a shell passes them) on a private X server, with and without a window manager.
// Debian's tftp-hpa fetches a file and puts one; both are compared byte for byte, and the log names
// both transfers. The copy then listening keeps its window minimised; under a manager Alt+Tab (real
// keys) restores it, and it shows the server's state on the window colour.
#include "tftp_peer.h"

#include "walk_support.h"

#include "testing/desktop_walk.h"
#include "testing/screenshot_checks.h"
#include "testing/program_runs.h"
#include "testing/walk_display.h"
#include "testing/x_input.h"
#include "testing/xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace tftp_test;

class TftpTransferWalk : public ::testing::TestWithParam<bool> {
  protected:
    // The display, with a window manager in the second case, as the server's copies find it.
    void start_display() {
        std::string why;
        ASSERT_TRUE(display.start(GetParam(), &why)) << why;
        ::setenv("DISPLAY", display.display_name().c_str(), 1);
        ::setenv("KVT_DISPLAY", "x11", 1);
    }
    kvt::testing::WalkDisplay display;
};

TEST_P(TftpTransferWalk, AFetchAndAPutByteForByteThenTheWindowRestored) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (!tool_present("/usr/bin/tftp")) GTEST_SKIP() << "tftp-hpa is not installed";
    ASSERT_NO_FATAL_FAILURE(start_display());
    kvt::testing::XInput& x = display.input();
    // Every copy of the server takes the fresh root and desktop from its starter.
    kvt::testing::FreshDirectory root("tftp-root"), desktop("tftp-desk"), client("tftp-client");
    ::setenv("KVT_ROOT", root.path().c_str(), 1);
    ::setenv("KVT_DESKTOP", desktop.path().c_str(), 1);
    // The only setting: a put may replace the file an administrator left for it.
    std::filesystem::create_directories(root.path() + "/c/WINDOWS");
    write_file(root.path() + "/c/WINDOWS/KVTPRO.INI", "[TFTP Server]\nAllowOverwrite=1\n");
    const std::string served = make_served_directory();
    ASSERT_FALSE(served.empty());
    const std::string offered = random_bytes(5 * 512 + 77, 31);
    write_file(served + "/offered.bin", offered);
    write_file(served + "/incoming.bin", "", 0666);
    const std::string uploaded = random_bytes(3 * 512, 32);
    write_file(client.path() + "/upload.bin", uploaded);
    {
        Server server(served, ShellWords{{"-v", "-l", "transfers.log"}});
        ASSERT_TRUE(server.wait_listening());
        const std::string tftp =
            "/usr/bin/tftp 127.0.0.1 " + std::to_string(server.port()) + " -m binary -c ";
        EXPECT_EQ(run_command(tftp + "get offered.bin " + client.path() + "/fetched.bin"), 0);
        EXPECT_TRUE(file_contents(client.path() + "/fetched.bin") == offered)
            << "fetched " << file_contents(client.path() + "/fetched.bin").size() << " bytes";
        ASSERT_TRUE(server.wait_listening());
        EXPECT_EQ(run_command(tftp + "put " + client.path() + "/upload.bin incoming.bin"), 0);
        EXPECT_TRUE(file_contents(served + "/incoming.bin") == uploaded)
            << "stored " << file_contents(served + "/incoming.bin").size() << " bytes";
        // Eight more gets at once: each arrives whole, none waits for a retry.
        std::vector<std::thread> crowd;
        std::vector<int> status(8, -1);
        for (size_t i = 0; i < status.size(); ++i)
            crowd.emplace_back([&, i] {
                status[i] = run_command(tftp + "get offered.bin " + client.path() + "/crowd" +
                                        std::to_string(i));
            });
        for (std::thread& t : crowd) t.join();
        for (size_t i = 0; i < status.size(); ++i) {
            EXPECT_EQ(status[i], 0);
            EXPECT_TRUE(file_contents(client.path() + "/crowd" + std::to_string(i)) == offered)
                << "crowd get " << i;
        }
        // Each serving copy appends its session to the log as it ends.
        std::string log;
        EXPECT_TRUE(kvt::testing::eventually([&] {
            log = file_contents(served + "/transfers.log");
            return log.find("Command: RRQ - Send Data to client") != std::string::npos &&
                   log.find("Command: WRQ - Receive Data from client") != std::string::npos;
        })) << log;
        ASSERT_TRUE(server.wait_running_copies(1, 10s));
        EXPECT_EQ(server.copies_ended_by_signal(), "");
        // The put renamed its file over the old one: nothing else is left in the directory.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(served))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names,
                  (std::vector<std::string>{"incoming.bin", "offered.bin", "transfers.log"}));

        // The copy now listening is minimised: under a manager it shows no window until it is
        // restored (Alt+Tab, as a user would); without one it is a small caption at the bottom
        // of the screen that a double click restores.
        unsigned long window = 0;
        if (GetParam()) {
            EXPECT_FALSE(x.has_window("Serving TFTP")) << "the listening copy is not minimised";
            EXPECT_TRUE(kvt::testing::eventually([&] {
                x.key("Tab", true);
                return (window = x.wait_for_window("Serving TFTP", 1s)) != 0;
            })) << "Alt+Tab did not restore the server's window";
        } else {
            unsigned long caption = 0;
            EXPECT_TRUE(kvt::testing::eventually([&] {
                caption = x.wait_for_window("Serving TFTP", 1s);
                return caption && x.area(caption).height < 40;
            })) << "the listening copy is not minimised";
            if (caption) {
                const kvt::testing::ScreenRect small = x.area(caption);
                x.double_click(small.x + small.width / 3, small.y + small.height / 2);
                EXPECT_TRUE(kvt::testing::eventually([&] { return x.area(caption).height > 100; }))
                    << "a double click did not restore the server's window";
                window = caption;
            }
        }
        if (window) {
            // The server's state is written at the top of the client area, on the window colour;
            // the restored window is looked at once it is painted (a slow build paints the
            // state a moment after the frame).
            kvt::testing::Screenshot shot;
            auto state_line_of = [](const kvt::testing::Screenshot& s) {
                return kvt::testing::ScreenRect{8, 30, s.width - 16, 30};
            };
            EXPECT_TRUE(kvt::testing::eventually([&] {
                shot = kvt::testing::capture(x, x.area(window));
                return kvt::testing::faults_of_look(shot, false).empty() &&
                       netutil_test::shows_text(shot, state_line_of(shot));
            }));
            for (const std::string& fault : kvt::testing::faults_of_look(shot, false))
                ADD_FAILURE() << fault;
            const kvt::testing::ScreenRect client_area{8, 30, shot.width - 16, shot.height - 40};
            const kvt::testing::ScreenRect state_line = state_line_of(shot);
            EXPECT_TRUE(netutil_test::shows_text(shot, state_line)) << "the state is not shown";
            EXPECT_GT(kvt::testing::share_of(shot, client_area, 0xFFFFFF), 0.9)
                << "the client area is not in the window colour";
            if (HasFailure())
                shot.save_ppm(std::string(TFTP_TEST_OUTPUT_DIR) + "/tftp_transfer_walk.ppm");
        }
    }
    std::filesystem::remove_all(served);
}

// Refusals said where a user looks: with [TFTP Server] User=root (the server started as root),
// the listening copy's restored window says under its state why every request is refused; a
// second server started on the port in use says so in one box, which Enter closes, and ends
// without listening.
TEST_P(TftpTransferWalk, RefusalsAreShownInTheWindowAndInABox) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "the serving user applies only to a server run as root";
    ASSERT_NO_FATAL_FAILURE(start_display());
    kvt::testing::XInput& x = display.input();
    kvt::testing::FreshDirectory root("tftp-root"), desktop("tftp-desk");
    ::setenv("KVT_ROOT", root.path().c_str(), 1);
    ::setenv("KVT_DESKTOP", desktop.path().c_str(), 1);
    std::filesystem::create_directories(root.path() + "/c/WINDOWS");
    write_file(root.path() + "/c/WINDOWS/KVTPRO.INI", "[TFTP Server]\nUser=root\n");
    const std::string served = make_served_directory();
    ASSERT_FALSE(served.empty());
    {
        Server server(served);
        ASSERT_TRUE(server.wait_listening());

        // The second server, on the same port: its box is the one "Serving TFTP" window taller
        // than a caption.
        const std::string program =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tftpsv32";
        const std::string arguments = "-p" + std::to_string(server.port());
        const pid_t second = ::fork();
        if (second == 0) {
            if (::chdir(served.c_str()) != 0) ::_exit(127);
            ::execl(program.c_str(), program.c_str(), arguments.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        auto box_shown = [&] {
            for (unsigned long w : netutil_test::shown_windows(x, "Serving TFTP"))
                if (x.area(w).height > 60) return w;
            return 0ul;
        };
        int boxes = 0;
        int status = -1;
        bool ended = false;
        for (;;) {
            unsigned long box = 0;
            EXPECT_TRUE(kvt::testing::eventually(
                [&] {
                    ended = ::waitpid(second, &status, WNOHANG) == second;
                    return ended || (box = box_shown()) != 0;
                },
                10s))
                << "the second server neither showed a box nor ended";
            if (ended || !box || boxes > 4) break;
            ++boxes;
            const kvt::testing::ScreenRect area = x.area(box);
            x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
            if (GetParam()) {
                EXPECT_TRUE(x.wait_for_focus(box, 10s));
            }
            x.key("Return");
            EXPECT_TRUE(kvt::testing::eventually([&] { return box_shown() != box; }, 10s));
        }
        EXPECT_EQ(boxes, 1) << "one failure, one box";
        EXPECT_TRUE(ended) << "the second server did not end";
        if (!ended) {
            ::kill(second, SIGKILL);
            ::waitpid(second, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        // The listening copy's window, restored: the state, and under it why nothing is served.
        unsigned long window = 0;
        if (GetParam()) {
            EXPECT_TRUE(kvt::testing::eventually([&] {
                x.key("Tab", true);
                return (window = x.wait_for_window("Serving TFTP", 1s)) != 0;
            })) << "Alt+Tab did not restore the server's window";
        } else {
            unsigned long caption = 0;
            ASSERT_TRUE(kvt::testing::eventually([&] {
                caption = x.wait_for_window("Serving TFTP", 1s);
                return caption && x.area(caption).height < 40;
            }));
            const kvt::testing::ScreenRect small = x.area(caption);
            x.double_click(small.x + small.width / 3, small.y + small.height / 2);
            EXPECT_TRUE(kvt::testing::eventually([&] { return x.area(caption).height > 100; }));
            window = caption;
        }
        ASSERT_NE(window, 0u);
        // The caption and the state line take the top 46 pixels; the refusal is drawn below.
        kvt::testing::Screenshot shot;
        auto refusal_of = [](const kvt::testing::Screenshot& s) {
            return kvt::testing::ScreenRect{8, 48, s.width - 16, 40};
        };
        EXPECT_TRUE(kvt::testing::eventually([&] {
            shot = kvt::testing::capture(x, x.area(window));
            return netutil_test::shows_text(shot, refusal_of(shot));
        })) << "the window does not say why requests are refused";
        if (HasFailure())
            shot.save_ppm(std::string(TFTP_TEST_OUTPUT_DIR) + "/tftp_refusal_walk.ppm");
    }
    std::filesystem::remove_all(served);
}

INSTANTIATE_TEST_SUITE_P(Desktop, TftpTransferWalk, ::testing::Bool(), [](const auto& info) {
    return info.param ? "WithWindowManager" : "WithoutWindowManager";
});

} // namespace
