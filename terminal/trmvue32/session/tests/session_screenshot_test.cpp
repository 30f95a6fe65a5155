// A live session on a private X server written to PNG files beside the tests: the first screen
// of vttest and a coloured directory listing, both sent by the system's telnetd. The pictures
// are read back: the frame, caption and menu bar, a client area of the screen's white with
// the listing's colours in it, and nothing left unpainted.
#include "telnet_host.h"

#include "app_state.h"
#include "emu_facade.h"
#include "screen_model.h"
#include "session_profile.h"
#include "term_view.h"
#include "terminal_main.h"

#include "testing/screenshot_checks.h"
#include "testing/snapshot.h"
#include "testing/testing.h"
#include "testing/xvfb.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

namespace {

using namespace trmvue32;
using trmvue32_test::dos_path;
using trmvue32_test::TelnetHost;
using namespace std::string_literals;

constexpr const char* kVttest = "/usr/bin/vttest";

// A listing as ls --color shows one: directories, links and programs in their colours.
constexpr const char* kListing =
    "printf 'total 48\\r\\n"
    "drwxr-xr-x 2 user user 4096 Dec 18 10:00 \\033[01;34mbin\\033[0m\\r\\n"
    "drwxr-xr-x 5 user user 4096 Dec 18 10:00 \\033[01;34mprojects\\033[0m\\r\\n"
    "lrwxrwxrwx 1 user user   11 Dec 18 10:00 \\033[01;36mlatest\\033[0m -> projects\\r\\n"
    "-rwxr-xr-x 1 user user 8312 Dec 18 10:00 \\033[01;32mbuild.sh\\033[0m\\r\\n"
    "-rw-r--r-- 1 user user  220 Dec 18 10:00 notes.txt\\r\\n"
    "-rw-r--r-- 1 user user 9001 Dec 18 10:00 \\033[01;31marchive.tar.gz\\033[0m\\r\\n"
    "\\033[7m reverse \\033[0m \\033[1mbold\\033[0m \\033[4munderline\\033[0m "
    "\\033[33;44m yellow on blue \\033[0m\\r\\nlisting-done\\r\\n'; sleep 30";

class SessionScreenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!trmvue32_test::telnetd_available()) GTEST_SKIP() << "no telnetd on this machine";
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      "[Paths]\nKVT_CFG=" + dos_path(TRMVUE32_CONFIG_DIR) +
                                          "\nPROFILE=C:\\PROFILES\n");
        write_profile(2);
    }
    void TearDown() override { xvfb.stop(); }

    // The session's profile with an emulation (0 VT52 .. 4 PC ANSI).
    static void write_profile(std::int16_t emulation) {
        SessionProfile p{};
        ProfileSetDefaults(p);
        set_field_text(p.host_name, "127.0.0.1");
        set_field_text(p.session_name, "screenshot");
        set_field_text(p.transport_name, "tnprot");
        // The ISO colours of the palette choice, so that the listing shows its colours.
        p.colour_palette = 1;
        p.emulation = emulation;
        // PC ANSI takes a keyboard map of its own family.
        if (emulation == 4) set_field_text(p.keyboard_map, "US101PC.KQV");
        const auto image = profile_file_image(p);
        kvt::testing::write_root_file("c/PROFILES/shot.pqv",
                                      std::string(image.begin(), image.end()));
    }

    // Runs a session against the login command until the screen shows `ready_text`, then
    // writes the main window to a PNG.
    void shoot(const std::string& login, const std::string& ready_text, const std::string& png) {
        TelnetHost host(login, "", true);
        static std::string wanted;
        static std::string path;
        static bool written;
        static DWORD deadline;
        static int settle;
        static std::vector<std::string>* rows;
        rows = &screen_rows;
        screen_rows.clear();
        wanted = ready_text;
        path = std::string(TRMVUE32_OUTPUT_DIR) + "/" + png;
        written = false;
        settle = 0;
        deadline = GetTickCount() + 20000;
        std::filesystem::remove(path);
        SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
            TermView* view = EmuCurrentView();
            if (view == nullptr || app().main_window == nullptr) return;
            bool shown = false;
            for (int row = 0; row < view->screen().rows(); ++row)
                shown = shown || view->screen().row_text(row).find(wanted) != std::string::npos;
            if (shown && ++settle >= 6) {
                // A few frames after the text arrived, everything is painted.
                written = kvt::testing::snapshot(app().main_window, path);
                for (int row = 0; row < view->screen().rows(); ++row)
                    rows->push_back(view->screen().row_text(row));
                DestroyMainWindow();
            } else if (GetTickCount() > deadline) {
                DestroyMainWindow();
            }
        });
        TerminalMain(GetModuleHandleA(nullptr), nullptr,
                     ("C:\\PROFILES\\shot.pqv /port " + std::to_string(host.port())).c_str(),
                     SW_SHOW);
        ASSERT_TRUE(written) << "the screen never showed " << ready_text;
        shown = kvt::testing::read_png(path);
        // The ISO palette's screen is black: the client area is checked against its own
        // background below, not for black squares.
        EXPECT_EQ(kvt::testing::faults_of_window_look(shown, 0), std::vector<std::string>{});
        if (shown.width < 100) return;
        EXPECT_EQ(shown.at(8, 30), 0xC0C0C0u) << "menu bar";
        EXPECT_EQ(shown.at(shown.width - 8, 30), 0xC0C0C0u) << "menu bar's right end";
        // The last row is blank: its colour is the screen's background, which fills most of
        // the client area, up to the scroll bar.
        background = shown.at(10, shown.height - 12);
        EXPECT_GT(client_pixels_of(background), 20000);
        for (int y = 50; y < shown.height - 8; y += 7)
            EXPECT_EQ(shown.at(shown.width - 26, y), background) << "right of the cells, row " << y;
    }
    // How many pixels of the client area (below the menu bar, inside the frame) have a colour.
    int client_pixels_of(std::uint32_t colour) const {
        int n = 0;
        for (int y = 50; y < shown.height - 6; ++y)
            for (int x = 6; x < shown.width - 24; ++x) n += shown.at(x, y) == colour;
        return n;
    }

    kvt::testing::Screenshot shown;
    std::uint32_t background = 0;
    // The screen's rows as they were when the shot was taken.
    std::vector<std::string> screen_rows;

    kvt::testing::Xvfb xvfb;
};

TEST_F(SessionScreenshot, VttestFirstScreen) {
    if (::access(kVttest, X_OK) != 0) GTEST_SKIP() << "no vttest on this machine";
    shoot(kVttest, "Choose test type", "session_vttest.png");
    // Its menu's text, drawn over the background.
    int text = 0;
    for (int y = 50; y < shown.height - 6; ++y)
        for (int x = 6; x < shown.width - 24; ++x) text += shown.at(x, y) != background;
    EXPECT_GT(text, 1000);
}

// The listing's colours, as the ISO palette gives them: blue for directories, the reverse
// video band and yellow on blue.
TEST_F(SessionScreenshot, ColouredListing) {
    shoot(std::string("/bin/sh -c \"") + kListing + "\"", "listing-done", "session_listing.png");
    int coloured = 0;
    for (int y = 50; y < shown.height - 6; ++y)
        for (int x = 6; x < shown.width - 24; ++x) {
            const std::uint32_t c = shown.at(x, y);
            const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60;
        }
    EXPECT_GT(coloured, 300) << "the listing's colours";
}

// SGR 0, and 39 with 49, return the colour to the session's own: the text after them is not
// green, and a screen cleared after a blue background and SGR 0 is not blue.
TEST_F(SessionScreenshot, ColourResetsReturnToTheSessionsColour) {
    shoot("/bin/sh -c \"printf '\\033[44mblue\\033[0m\\033[2J\\033[H"
          "\\033[32mgreen\\r\\n"
          "\\033[32m\\033[mafter-m\\r\\n"
          "\\033[32m\\033[0mafter-0\\r\\n"
          "\\033[32;44m\\033[39;49mafter-39-49\\r\\nsgr-done\\r\\n'; sleep 30\"",
          "sgr-done", "session_colour_resets.png");
    // The client area's corner in the window and the fresh profile's 8x12 cells.
    constexpr int left = 4, top = 42, cell_height = 12;
    const auto count_in_row = [&](int row, auto is_colour) {
        int n = 0;
        for (int y = top + row * cell_height; y < top + (row + 1) * cell_height; ++y)
            for (int x = left; x < shown.width - 24; ++x) n += is_colour(shown.at(x, y));
        return n;
    };
    const auto green = [](std::uint32_t c) {
        return ((c >> 8) & 0xFF) > 100 && (c >> 16) < 80 && (c & 0xFF) < 80;
    };
    const auto blue = [](std::uint32_t c) {
        return (c & 0xFF) > 100 && (c >> 16) < 80 && ((c >> 8) & 0xFF) < 80;
    };
    EXPECT_GT(count_in_row(0, green), 20) << "the green text";
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(count_in_row(row, green), 0) << "row " << row << " after a reset";
        EXPECT_EQ(count_in_row(row, blue), 0) << "row " << row << " after a reset";
    }
    EXPECT_EQ(client_pixels_of(blue(background) ? background : 0x0000FF), 0)
        << "the cleared screen is blue";
    EXPECT_FALSE(blue(background)) << std::hex << background;
}

// The sequences today's shells send before every prompt (bracketed paste on, a cursor style, a
// key-modifier request) are consumed in every emulation, and nothing of them shows.
class UnknownSequences : public SessionScreenshot, public ::testing::WithParamInterface<int> {};

TEST_P(UnknownSequences, BeforeAPromptAreNotShown) {
    write_profile(static_cast<std::int16_t>(GetParam()));
    {
        shoot("/bin/sh -c \"printf '\\033[?2004h\\033[2 q\\033[>4;1m$ first\\r\\n"
              "\\033[?2004l\\033[?1$p\\033[=5!C$ prompt-done'; sleep 30\"",
              "prompt-done",
              "session_unknown_sequences_" + std::to_string(GetParam()) + ".png");
        ASSERT_GE(screen_rows.size(), 2u);
        const auto shown_text = [](std::string row) {
            row.erase(row.find_last_not_of(" \0"s) + 1);
            return row;
        };
        EXPECT_EQ(shown_text(screen_rows[0]), "$ first");
        EXPECT_EQ(shown_text(screen_rows[1]), "$ prompt-done");
    }
}

std::string emulation_name(const ::testing::TestParamInfo<int>& info) {
    constexpr std::array<const char*, 5> names = {"Vt52", "Vt100", "Vt220Seven", "Vt220Eight",
                                                  "PcAnsi"};
    return names[static_cast<std::size_t>(info.param)];
}
INSTANTIATE_TEST_SUITE_P(Emulations, UnknownSequences, ::testing::Range(0, 5), emulation_name);

} // namespace
