// The registration wizard as a user meets it: the built program started from a fresh root and
// desktop with the README's command line, on its shipped samples (the files the build puts
// beside it, copied from their source first, so that answers an earlier run wrote there do
// not count), on a private X server with and without a window
// manager, driven by real X input (XTest): Enter on the welcome screen, the details typed and
// tabbed through, Enter on the closing screen. Checked from outside: the
// program ends by itself, the answer file holds what was typed, and the screens were painted.
#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/walk_display.h"
#include "testing/walk_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

#ifndef REGWIZ_PROGRAM
#error "REGWIZ_PROGRAM names the built wizard"
#endif

namespace {

using namespace std::chrono_literals;
using kvt::testing::ScreenRect;
using kvt::testing::TitleMatch;

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The part of a window that lies on the screen, as the X server reports the screen's size.
ScreenRect on_screen(ScreenRect w, void* display_connection) {
    auto* display = static_cast<Display*>(display_connection);
    const int screen = DefaultScreen(display);
    const int right = std::min(w.x + w.width, DisplayWidth(display, screen));
    const int bottom = std::min(w.y + w.height, DisplayHeight(display, screen));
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
        ASSERT_TRUE(display.start(GetParam(), &why)) << why;
        x = &display.input();
    }
    void TearDown() override { kvt::testing::stop_process(wizard); }
    // Waits for a screen, points at it (keys go to the window under the pointer when no
    // window manager gives the focus) and checks that what shows of it is painted.
    bool reach(const std::string& title) {
        const unsigned long screen = x->wait_for_window(title, 30s, TitleMatch::contains);
        if (!screen) return false;
        const ScreenRect shown = on_screen(x->area(screen), x->display());
        reached.emplace_back(title, x->area(screen));
        x->move_pointer(shown.x + shown.width / 2, shown.y + shown.height / 2);
        const ScreenRect whole{0, 0, shown.width, shown.height};
        bool black = true;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (
            (black = kvt::testing::has_black_block(kvt::testing::capture(*x, shown), whole, 16)) &&
            std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(black) << title << " left unpainted";
        return true;
    }

    // Where each screen reached stood, by its title.
    std::vector<std::pair<std::string, ScreenRect>> reached;

    kvt::testing::WalkDisplay display;
    kvt::testing::XInput* x = nullptr;
    pid_t wizard = -1;
};

int centre_x(const ScreenRect& r) {
    return r.x + r.width / 2;
}
int centre_y(const ScreenRect& r) {
    return r.y + r.height / 2;
}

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
                                         display.display_name(), root.path(), desktop.path());
    ASSERT_GT(wizard, 0);

    ASSERT_TRUE(reach("Product Registration")) << "no welcome screen";
    x->key("Return");
    // The details: the name field has the focus; Tab goes on through Phone to Postcode.
    ASSERT_TRUE(reach("Your details")) << "no details screen";
    x->type("Alice Smith\t\t12345\r");
    EXPECT_FALSE(x->has_window("Integrity Failure", TitleMatch::contains));
    EXPECT_FALSE(x->wait_for_window("Validation Failed", 1s, TitleMatch::contains))
        << "a field took the wrong text";
    ASSERT_TRUE(reach("Registration complete")) << "no closing screen";
    // The closing screen opens where the others did: centred on the same point.
    ASSERT_EQ(reached.size(), 3u);
    for (const auto& [title, at] : reached) {
        EXPECT_LE(std::abs(centre_x(at) - centre_x(reached.front().second)), 24)
            << title << " at " << at.x << "," << at.y;
        EXPECT_LE(std::abs(centre_y(at) - centre_y(reached.front().second)), 24)
            << title << " at " << at.x << "," << at.y;
    }
    x->key("Return");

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

// Characters a field's rule refuses are dropped as they are typed: what each field holds is
// read back as the user would copy it (Shift+Home, Ctrl+Ins) from the X clipboard.
TEST_P(WizardUserPath, TypedCharactersAFieldRefusesAreDropped) {
    kvt::testing::FreshDirectory root("wiz-root"), desktop("wiz-desk"), data("wiz-data");
    for (const auto& sample : std::filesystem::directory_iterator(REGWIZ_SAMPLES))
        std::filesystem::copy_file(sample.path(),
                                   data.path() + "/" + sample.path().filename().string());
    const std::string suite = std::filesystem::path(REGWIZ_PROGRAM).parent_path().parent_path();
    setenv("KVT_LIBPATH", suite.c_str(), 1);
    wizard = kvt::testing::start_program(REGWIZ_PROGRAM, {"REGISTER.SEQ", "Z:" + data.path()},
                                         display.display_name(), root.path(), desktop.path());
    ASSERT_GT(wizard, 0);
    ASSERT_TRUE(reach("Product Registration")) << "no welcome screen";
    x->key("Return");
    ASSERT_TRUE(reach("Your details")) << "no details screen";
    // The field with the focus, as the clipboard gets it; the selection is given up again
    // so that what is typed next goes after the text.
    auto field_holds = [&](const std::string& expected) {
        std::string copied;
        kvt::testing::eventually([&] {
            x->key("Home", false, false, true);
            x->key("Insert", false, true);
            copied = kvt::testing::clipboard_text(display.display_name(), 2s);
            return copied == expected;
        });
        x->key("End");
        return copied;
    };
    // Name, a NAME field: no digits. Phone: digits and ( ) x - and space. Postcode, a
    // NUMERIC field: digits and space.
    x->type("7Alice Smith");
    EXPECT_EQ(field_holds("Alice Smith"), "Alice Smith");
    x->type("\t(555)q0100");
    EXPECT_EQ(field_holds("(555)0100"), "(555)0100");
    x->type("\t12az9");
    EXPECT_EQ(field_holds("129"), "129");
    x->type("45\r");
    EXPECT_FALSE(x->wait_for_window("Validation Failed", 1s, TitleMatch::contains))
        << "a refused character reached a field";
    ASSERT_TRUE(reach("Registration complete")) << "no closing screen";
    const std::string answers = file_text(data.path() + "/MARLDLG.DAT");
    EXPECT_NE(answers.find("20=Alice Smith"), std::string::npos) << answers;
    EXPECT_NE(answers.find("21=(555)0100"), std::string::npos) << answers;
    EXPECT_NE(answers.find("22=12945"), std::string::npos) << answers;
}

// The heights of the bands of rows, from the top, that are mostly a caption's colour (active
// or inactive): a window's caption, and a screen's caption inside it.
std::vector<int> caption_bands(const kvt::testing::Screenshot& shot) {
    std::vector<int> bands;
    int run = 0;
    for (int y = 0; y <= shot.height; ++y) {
        int caption = 0;
        for (int x = 0; y < shot.height && x < shot.width; ++x)
            caption += shot.at(x, y) == 0x000080 || shot.at(x, y) == 0x808080;
        if (y < shot.height && caption * 10 > shot.width * 6) {
            ++run;
        } else if (run > 0) {
            if (run >= 8) bands.push_back(run);
            run = 0;
        }
    }
    return bands;
}

// The tabbed sample opens at its screens' size, painted, with its caption and the tab's
// screen's caption both clear of the tab row.
TEST_P(WizardUserPath, TheTabbedSampleOpensAtItsScreensSize) {
    kvt::testing::FreshDirectory root("wiz-root"), desktop("wiz-desk"), data("wiz-data");
    for (const auto& sample : std::filesystem::directory_iterator(REGWIZ_SAMPLES))
        std::filesystem::copy_file(sample.path(),
                                   data.path() + "/" + sample.path().filename().string());
    const std::string suite = std::filesystem::path(REGWIZ_PROGRAM).parent_path().parent_path();
    setenv("KVT_LIBPATH", suite.c_str(), 1);
    wizard = kvt::testing::start_program(REGWIZ_PROGRAM, {"TABBED.SEQ", "Z:" + data.path()},
                                         display.display_name(), root.path(), desktop.path());
    ASSERT_GT(wizard, 0);
    ASSERT_TRUE(reach("Marlowen REGWIZ")) << "no tabbed window";
    const unsigned long window = x->wait_for_window("Marlowen REGWIZ", 1s, TitleMatch::contains);
    const ScreenRect area = on_screen(x->area(window), x->display());
    auto* connection = static_cast<Display*>(x->display());
    EXPECT_LT(area.width, DisplayWidth(connection, DefaultScreen(connection)))
        << "the window covers the screen";
    EXPECT_LT(area.height, DisplayHeight(connection, DefaultScreen(connection)))
        << "the window covers the screen";
    std::vector<int> bands;
    kvt::testing::eventually(
        [&] { return (bands = caption_bands(kvt::testing::capture(*x, area))).size() == 2; });
    EXPECT_EQ(bands.size(), 2u) << "the window's caption and its screen's, each clear";
    if (HasFailure())
        kvt::testing::capture(*x, area).save_ppm(std::string(REGWIZ_TEST_OUTPUT_DIR) +
                                                 "/wizard_tabbed_" + (GetParam() ? "wm" : "bare") +
                                                 ".ppm");
}

// Two wizards on one root and desktop would each rewrite the answer file with only their own
// answers: a second start brings the first forward and ends, and the first runs on to its
// closing screen with what was typed into it.
TEST_P(WizardUserPath, ASecondWizardBringsTheFirstForwardAndEnds) {
    kvt::testing::FreshDirectory root("wiz-root"), desktop("wiz-desk"), data("wiz-data");
    for (const auto& sample : std::filesystem::directory_iterator(REGWIZ_SAMPLES))
        std::filesystem::copy_file(sample.path(),
                                   data.path() + "/" + sample.path().filename().string());
    const std::string suite = std::filesystem::path(REGWIZ_PROGRAM).parent_path().parent_path();
    setenv("KVT_LIBPATH", suite.c_str(), 1);
    auto start = [&] {
        return kvt::testing::start_program(REGWIZ_PROGRAM, {"REGISTER.SEQ", "Z:" + data.path()},
                                           display.display_name(), root.path(), desktop.path());
    };
    auto ended = [](pid_t pid) {
        int status = -1;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return WIFEXITED(status);
    };
    wizard = start();
    ASSERT_GT(wizard, 0);
    ASSERT_TRUE(reach("Product Registration")) << "no welcome screen";
    x->key("Return");
    ASSERT_TRUE(reach("Your details")) << "no details screen";

    kvt::testing::StartedProgram second{start()};
    ASSERT_GT(second.pid, 0);
    EXPECT_TRUE(ended(second.pid)) << "a second wizard runs beside the first";
    second.pid = -1;
    EXPECT_FALSE(x->has_window("Product Registration", TitleMatch::contains))
        << "the second wizard showed its own welcome screen";

    ASSERT_TRUE(reach("Your details")) << "the first wizard's screen went";
    x->type("Alice Smith\t\t12345\r");
    ASSERT_TRUE(reach("Registration complete")) << "no closing screen";
    x->key("Return");
    EXPECT_TRUE(ended(wizard)) << "the wizard did not end";
    wizard = -1;
    const std::string answers = file_text(data.path() + "/MARLDLG.DAT");
    EXPECT_NE(answers.find("20=Alice Smith"), std::string::npos) << answers;
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WizardUserPath, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithOpenbox" : "WithoutWindowManager";
                         });

} // namespace
