// The registration wizard as a user meets it: the built program started from a fresh root and
// desktop with the README's command line, on its shipped samples (the files the build puts
// beside it, copied from their source first, so that answers an earlier run wrote there do
// not count), on a private X server with and without a window
// manager, driven by real X input (XTest): Enter on the welcome screen, the details typed and
// tabbed through, Enter on the closing screen. Checked from outside: the
// program ends by itself, the answer file holds what was typed, and the screens were painted.
#include "testing/terminal_user_path.h"
#include "testing/xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>

#include <X11/Xlib.h>

#ifndef REGWIZ_PROGRAM
#error "REGWIZ_PROGRAM names the built wizard"
#endif

namespace {

using namespace std::chrono_literals;
using kvt::testing::XWindowFound;

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The screen's size as the X server reports it; 0 by 0 without a connection.
std::pair<int, int> screen_size(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return {0, 0};
    const int screen = DefaultScreen(display);
    const std::pair<int, int> size{DisplayWidth(display, screen), DisplayHeight(display, screen)};
    XCloseDisplay(display);
    return size;
}

// The part of a window that lies on the screen.
XWindowFound on_screen(XWindowFound w, std::pair<int, int> screen) {
    const int right = std::min(w.x + w.width, screen.first);
    const int bottom = std::min(w.y + w.height, screen.second);
    w.x = std::max(w.x, 0);
    w.y = std::max(w.y, 0);
    w.width = right - w.x;
    w.height = bottom - w.y;
    return w;
}

class WizardUserPath : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(xvfb.start(&why)) << why;
        user = std::make_unique<kvt::testing::XUser>(xvfb.display_name());
        ASSERT_TRUE(user->connected());
        // Asked while the user's connection is open: the server resets when its last client
        // leaves, and a connection made during the reset is refused.
        screen = screen_size(xvfb.display_name());
        ASSERT_GT(screen.first, 0) << "the X server's screen cannot be asked for";
        ASSERT_TRUE(user->has_xtest());
        if (GetParam()) {
            window_manager = kvt::testing::start_window_manager(xvfb.display_name());
            ASSERT_GT(window_manager, 0) << "openbox did not start";
        }
    }
    void TearDown() override {
        kvt::testing::stop_process(wizard);
        kvt::testing::stop_process(window_manager);
        user.reset();
        xvfb.stop();
    }
    // Waits for a screen, points at it (keys go to the window under the pointer when no
    // window manager gives the focus) and checks that what shows of it is painted.
    std::optional<XWindowFound> reach(const std::string& title) {
        auto found = user->wait_for(title, 30s);
        if (!found) return found;
        const XWindowFound shown = on_screen(*found, screen);
        user->move_to(shown.x + shown.width / 2, shown.y + shown.height / 2);
        int black = -1;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while ((black = user->pixels(shown).black_blocks(16)) != 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(black, 0) << title << " left unpainted";
        return found;
    }

    kvt::testing::Xvfb xvfb;
    std::pair<int, int> screen; // width, height
    std::unique_ptr<kvt::testing::XUser> user;
    pid_t window_manager = -1;
    pid_t wizard = -1;
};

// Typed through X, the text after a Tab must land in the field the Tab moved to: keys typed
// ahead are the focus window's of the moment they are taken.
TEST_P(WizardUserPath, TheRegistrationSampleRunsToItsClosingScreen) {
    kvt::testing::FreshDirectory root("wiz-root"), desktop("wiz-desk"), data("wiz-data");
    for (const auto& sample : std::filesystem::directory_iterator(REGWIZ_SAMPLES))
        std::filesystem::copy_file(sample.path(),
                                   data.path() + "/" + sample.path().filename().string());
    const std::string suite = std::filesystem::path(REGWIZ_PROGRAM).parent_path().parent_path();
    setenv("KVT_LIBPATH", suite.c_str(), 1);
    wizard = kvt::testing::start_program(REGWIZ_PROGRAM, {"REGISTER.SEQ", "Z:" + data.path()},
                                         xvfb.display_name(), root.path(), desktop.path());
    ASSERT_GT(wizard, 0);

    ASSERT_TRUE(reach("Product Registration")) << "no welcome screen";
    user->key("Return");
    // The details: the name field has the focus; Tab goes on through Phone to Postcode.
    ASSERT_TRUE(reach("Your details")) << "no details screen";
    user->type("Alice Smith\t\t12345\r");
    EXPECT_FALSE(user->find("Integrity Failure"));
    EXPECT_FALSE(user->wait_for("Validation Failed", 1s)) << "a field took the wrong text";
    ASSERT_TRUE(reach("Registration complete")) << "no closing screen";
    user->key("Return");

    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (::waitpid(wizard, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(WIFEXITED(status)) << "the wizard did not end";
    wizard = -1;
    const std::string answers = file_text(data.path() + "/MARLDLG.DAT");
    EXPECT_NE(answers.find("20=Alice Smith"), std::string::npos) << answers;
    EXPECT_NE(answers.find("22=12345"), std::string::npos) << answers;
    EXPECT_NE(answers.find("FTPCHECK="), std::string::npos) << answers;
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WizardUserPath, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithOpenbox" : "WithoutWindowManager";
                         });

} // namespace
