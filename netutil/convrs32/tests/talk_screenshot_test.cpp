// The talk window during a conversation, shown on a private X server and written to a PNG
// beside the tests: the control bar, the labels and both panes drawn together, read back from
// the picture: frame and caption, the two white panes with their text, nothing unpainted.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "udp_peer.h"

#include "talk_program.h"
#include "testing/screenshot_checks.h"
#include "testing/snapshot.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "testing/xvfb.h"

#include "win/kernel.h"

using namespace talk;

namespace {

TEST(TalkScreenshot, ConversationWindowIsDrawn) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    kvt::testing::write_root_file(
        "c/WINDOWS/KVTPRO.INI", "[Talk]\nDaemonPort=" + std::to_string(talk_test::free_udp_port()) +
                                    "\nLeft=10\nTop=10\nRight=400\nBottom=420\n");
    ASSERT_TRUE(start_program(GetModuleHandleA(nullptr), "bob", SW_SHOWNORMAL));
    Program& p = program();
    // A conversation as the window shows it, without a peer behind it.
    p.remote_user = "alice";
    SetDlgItemTextA(p.control_bar, 201, "peer.example");
    SetDlgItemTextA(p.control_bar, 202, "alice");
    shared_state().state = TalkState::Talking;
    bar_conversation();
    SetWindowTextA(p.input, "Hello alice, are you there?\r\nYes.");
    SetWindowTextA(p.response, "hi bob\r\nhere I am");
    for (int i = 0; i < 20; ++i) {
        kvt::testing::pump_messages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    const std::string png = std::string(CONVRS32_TEST_OUTPUT_DIR) + "/talk_window.png";
    std::filesystem::remove(png);
    EXPECT_TRUE(kvt::testing::snapshot(p.window, png)) << GetLastError();
    const kvt::testing::Screenshot shown = kvt::testing::read_png(png);
    EXPECT_EQ(kvt::testing::faults_of_window_look(shown), std::vector<std::string>{});
    // The panes are white edits holding dark text, below the grey control bar.
    const kvt::testing::ScreenRect lower_half{0, shown.height / 2, shown.width,
                                              shown.height - shown.height / 2};
    EXPECT_GT(kvt::testing::share_of(shown, lower_half, 0xFFFFFF), 0.4);
    EXPECT_GT(kvt::testing::share_of(shown, lower_half, 0x000000), 0.001);
    shared_state().state = TalkState::Idle;
    DestroyWindow(p.window);
    kvt::testing::pump_messages();
    finish_program();
    xvfb.stop();
}

} // namespace
