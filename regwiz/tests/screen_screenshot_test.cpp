// The sample details screen on a private X server, written to a PNG beside the tests: a
// smoke test of the built template drawn with its fonts, spinner, frames and buttons,
// not a pixel golden.
#include "controls/picture_controls.h"
#include "controls/spin_control.h"
#include "controls/static_text.h"
#include "screens/screen_dialog.h"

#include "testing/dialog_answer.h"
#include "testing/snapshot.h"
#include "testing/screenshot_checks.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "testing/xvfb.h"

#include "win/kernel.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace regwiz;

namespace {

// Whether a part of the picture holds grey writing and nothing dark: the grey of disabled text
// (smoothed at its edges), as opposed to black text, whose smoothed edges are grey too.
bool shows_only_grey_writing(const kvt::testing::Screenshot& shot,
                             const kvt::testing::ScreenRect& part) {
    int grey = 0;
    for (int y = part.y; y < part.y + part.height; ++y)
        for (int x = part.x; x < part.x + part.width; ++x) {
            const std::uint32_t pixel = shot.at(x, y);
            const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF),
                      b = int(pixel & 0xFF);
            if (r < 0x40 && g < 0x40 && b < 0x40) return false;
            grey += r < 0xE0 && r == g && g == b;
        }
    return grey > 10;
}

} // namespace

TEST(ScreenScreenshot, TheDetailsScreenIsDrawn) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    for (const char* name : {"USERINFO.FRM", "LOGO.BMP"})
        kvt::testing::write_root_file(
            std::string("c/WIZ/") + name,
            kvt::testing::read_file(std::string(REGWIZ_SAMPLES) + "/" + name));
    kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT",
                                  "[User]\r\n20=Alice Smith\r\n21=555 0100\r\n30=Yes\r\n34=3\r\n");
    RegisterSpinCtrlClass(nullptr);
    RegisterStaticTextClass(nullptr);
    register_picture_classes(nullptr);
    const std::string png = std::string(REGWIZ_TEST_OUTPUT_DIR) + "/regwiz_details_screen.png";
    std::filesystem::remove(png);
    bool written = false;
    // The empty masked fields (Serial ###-@@, Bought M/D/Y) and the filled name field, as
    // parts of the snapshot.
    struct Field {
        int id;
        bool shows_mask;
        kvt::testing::ScreenRect part;
    } fields[] = {{23, true, {}}, {24, true, {}}, {20, false, {}}, {21, false, {}}};
    kvt::testing::answer_dialog("Your details", [&](kvt::testing::DialogAnswer& a) {
        for (int i = 0; i < 20; ++i) {
            kvt::testing::pump_messages();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        RECT window{};
        GetWindowRect(a.hwnd(), &window);
        for (Field& field : fields) {
            RECT r{};
            GetWindowRect(GetDlgItem(a.hwnd(), field.id), &r);
            // Inside its sunken edge, whose shadow is that grey too.
            field.part = {r.left - window.left + 3, r.top - window.top + 3, r.right - r.left - 6,
                          r.bottom - r.top - 6};
        }
        written = kvt::testing::snapshot(a.hwnd(), png);
        a.press(10);
    });
    SequenceState state;
    state.directories = {"C:\\WIZ\\", "C:\\WIZ", "C:\\WIZ"};
    AutomaticIds ids;
    EXPECT_EQ(run_screen_dialog(nullptr, "C:\\WIZ\\USERINFO.FRM", state, ids, {}), 10);
    EXPECT_TRUE(written) << GetLastError();
    const kvt::testing::Screenshot shown = kvt::testing::read_png(png);
    EXPECT_EQ(kvt::testing::faults_of_window_look(shown), std::vector<std::string>{});
    // The dialog's grey face, with the white name field holding the saved name.
    const kvt::testing::ScreenRect below_caption{0, 20, shown.width, shown.height - 20};
    EXPECT_GT(kvt::testing::share_of(shown, below_caption, 0xC0C0C0), 0.4);
    EXPECT_GT(kvt::testing::share_of(shown, below_caption, 0xFFFFFF), 0.02);
    // An empty masked field shows its mask in the grey of disabled text; a filled one its text.
    for (const Field& field : fields)
        EXPECT_EQ(shows_only_grey_writing(shown, field.part), field.shows_mask)
            << "field " << field.id;
}
