// The frame on a private X server written to a PNG beside the tests: the control panel while a
// PAUSE counts down, with the Trace and Status windows split across the client area. The
// picture is read back: frame, caption and nothing left unpainted.
#include "control_panel.h"
#include "cuevan_ids.h"
#include "cuevan_main.h"
#include "processor_state.h"

#include "testing/snapshot.h"
#include "testing/screenshot_checks.h"
#include "testing/testing.h"
#include "testing/xvfb.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <array>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The control panel's status line as it shows.
std::string panel_status() {
    std::array<char, 256> text{};
    if (HWND panel = cuevan::processor().panel; panel != nullptr)
        GetDlgItemTextA(panel, IDC_PANEL_STATUS, text.data(), int(text.size()));
    return text.data();
}

TEST(FrameScreenshot, PanelTraceAndStatusWindows) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    kvt::testing::write_root_file("c/SCRIPTS/shot.sqv", "DECLARE #i\n"
                                                        "TRACE ON\n"
                                                        "STATUS ON\n"
                                                        "MOVE CUEVANE 20 20 640 420\n"
                                                        "STATUS WRITE \"Logging on to the host\"\n"
                                                        "STATUS WRITE \"Login prompt answered\"\n"
                                                        "#i = 3\n"
                                                        "STATUS WRITE #i * 14\n"
                                                        "PAUSE 30\n");
    static std::string path;
    static bool written;
    static int settle;
    path = std::string(CUEVAN32_OUTPUT_DIR) + "/cuevan32_frame.png";
    written = false;
    settle = 0;
    std::filesystem::remove(path);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        const cuevan::ScriptProcessorState& p = cuevan::processor();
        if (p.frame == nullptr || panel_status().substr(0, 7) != "Pausing") return;
        if (++settle == 2) SendMessageA(p.frame, WM_SYSCOMMAND, IDM_VERTICAL_TILE, 0);
        if (settle < 8) return; // a few frames for everything to be painted
        if (!written) written = kvt::testing::snapshot(p.frame, path);
        cuevan::StopScript();
    });
    const std::string script = "C:\\SCRIPTS\\shot.sqv";
    const std::string line = std::to_string(script.size()) + " " + script;
    EXPECT_EQ(cuevan::CuevanMain(GetModuleHandleA(nullptr), nullptr, line.c_str(), SW_SHOW), 0);
    KillTimer(nullptr, timer);
    ASSERT_TRUE(written);
    const kvt::testing::Screenshot shown = kvt::testing::read_png(path);
    EXPECT_EQ(kvt::testing::faults_of_window_look(shown), std::vector<std::string>{});
    // The MDI client's two windows are white edits: most of the lower half is white.
    const kvt::testing::ScreenRect lower_half{0, shown.height / 2, shown.width,
                                              shown.height - shown.height / 2};
    EXPECT_GT(kvt::testing::share_of(shown, lower_half, 0xFFFFFF), 0.3);
}

} // namespace
