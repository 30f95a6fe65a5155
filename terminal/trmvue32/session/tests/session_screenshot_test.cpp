// A live session on a private X server written to PNG files beside the tests: the first screen
// of vttest and a coloured directory listing, both sent by the system's telnetd. A smoke test
// of the whole program's drawing on X11 (fonts, colours, attributes), looked at by eye, not a
// pixel golden.
#include "telnet_host.h"

#include "app_state.h"
#include "emu_facade.h"
#include "screen_model.h"
#include "session_profile.h"
#include "term_view.h"
#include "terminal_main.h"

#include "testing/snapshot.h"
#include "testing/testing.h"
#include "testing/xvfb.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace trmvue32;
using trmvue32_test::dos_path;
using trmvue32_test::TelnetHost;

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
        SessionProfile p{};
        ProfileSetDefaults(p);
        set_field_text(p.host_name, "127.0.0.1");
        set_field_text(p.session_name, "screenshot");
        set_field_text(p.transport_name, "tnprot");
        // The ISO colours of the palette choice, so that the listing shows its colours.
        p.colour_palette = 1;
        const auto image = profile_file_image(p);
        kvt::testing::write_root_file("c/PROFILES/shot.pqv",
                                      std::string(image.begin(), image.end()));
    }
    void TearDown() override { xvfb.stop(); }

    // Runs a session against the login command until the screen shows `ready_text`, then
    // writes the main window to a PNG.
    void shoot(const std::string& login, const std::string& ready_text, const std::string& png) {
        TelnetHost host(login, "", true);
        static std::string wanted;
        static std::string path;
        static bool written;
        static DWORD deadline;
        static int settle;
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
                DestroyMainWindow();
            } else if (GetTickCount() > deadline) {
                DestroyMainWindow();
            }
        });
        TerminalMain(GetModuleHandleA(nullptr), nullptr,
                     ("C:\\PROFILES\\shot.pqv /port " + std::to_string(host.port())).c_str(),
                     SW_SHOW);
        ASSERT_TRUE(written) << "the screen never showed " << ready_text;
        EXPECT_GT(std::filesystem::file_size(path), 2000u);
    }

    kvt::testing::Xvfb xvfb;
};

TEST_F(SessionScreenshot, VttestFirstScreen) {
    if (::access(kVttest, X_OK) != 0) GTEST_SKIP() << "no vttest on this machine";
    shoot(kVttest, "Choose test type", "session_vttest.png");
}

TEST_F(SessionScreenshot, ColouredListing) {
    shoot(std::string("/bin/sh -c \"") + kListing + "\"", "listing-done", "session_listing.png");
}

} // namespace
