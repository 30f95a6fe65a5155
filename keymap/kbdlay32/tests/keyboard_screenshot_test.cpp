// A Config keyboard window shown on a private X server and written to a PNG beside the tests:
// a smoke test of the drawing of the controls and key labels together, not a pixel golden.
#include "mapper_windows_on_x.h"

#include "testing/snapshot.h"

using namespace mapper_test;

namespace {

using KeyboardScreenshot = MapperWindowOnXTest;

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
