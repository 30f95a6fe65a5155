// A Config keyboard window shown on a private X server and written to a PNG beside the tests:
// a smoke test of the drawing of the controls and key labels together, not a pixel golden.
#include "mapper_windows.h"

#include "testing/snapshot.h"
#include "testing/xvfb.h"

#include <cstdlib>

using namespace mapper_test;

namespace {

class KeyboardScreenshot : public MapperWindowTest {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(xvfb.start(&why)) << why;
        ::setenv("DISPLAY", xvfb.display_name().c_str(), 1);
        ::setenv("KVT_DISPLAY", "x11", 1);
        MapperWindowTest::SetUp();
    }
    void TearDown() override {
        MapperWindowTest::TearDown();
        xvfb.stop();
    }
    kvt::testing::Xvfb xvfb;
};

TEST_F(KeyboardScreenshot, ConfigKeyboardIsDrawn) {
    load_map("US101.KQV");
    ASSERT_NE(open_keyboard(1), nullptr);
    SetWindowPos(keyboard, nullptr, 10, 10, 660, 400, SWP_NOZORDER);
    for (int i = 0; i < 20; ++i) {
        kvt::testing::pump_messages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    const std::string png = std::string(KBDLAY32_TEST_OUTPUT_DIR) + "/keyboard_window.png";
    std::filesystem::remove(png);
    ASSERT_TRUE(kvt::testing::snapshot(keyboard, png)) << GetLastError();
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

} // namespace
