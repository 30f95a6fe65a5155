// The launcher on a private X server, written to a PNG kept beside the tests for a person to
// look at. Checked in the picture: the logo's colours fill the client area and the disabled
// buttons show their greyed faces.
#include "launcher_fixture.h"
#include "launcher_start.h"
#include "testing/snapshot.h"
#include "testing/xvfb.h"

#include <cairo.h>
#include <cstdlib>

namespace launchertest {
namespace {

uint32_t pixel(cairo_surface_t* image, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
}

TEST(LauncherScreenshot, LogoWithLanguageButtons) {
    kvt::testing::Xvfb xvfb;
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    make_medium({"english", "deutsch", "espanol", "nihongo"});
    std::string png = std::string(LAUNCHER_TEST_OUTPUT_DIR) + "/gosetup.png";
    POINT client_origin{};
    kvt::testing::answer_dialog("#150", [&](kvt::testing::DialogAnswer& d) {
        for (int i = 0; i < 20; ++i) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            Sleep(10);
        }
        RECT window{};
        GetWindowRect(d.hwnd(), &window);
        ClientToScreen(d.hwnd(), &client_origin);
        client_origin.x -= window.left;
        client_origin.y -= window.top;
        EXPECT_TRUE(kvt::testing::snapshot(d.hwnd(), png));
        d.press(IDCANCEL);
    });
    afx::App app;
    gosetup::run_launcher(app, "C:\\MEDIA");
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    // The logo's band of gold (255, 204, 0) under the buttons, and a dark grey (128, 128, 128)
    // label on a disabled button (French, at 2gx + w - 15 = 137, gy = 28).
    EXPECT_EQ(pixel(image, client_origin.x + 250, client_origin.y + 212), 0xFFCC00u);
    bool grey_label = false;
    for (int y = 28 + 10; y < 28 + 30; ++y)
        for (int x = 137 + 10; x < 137 + 70; ++x)
            grey_label |= pixel(image, client_origin.x + x, client_origin.y + y) == 0x808080;
    EXPECT_TRUE(grey_label);
    cairo_surface_destroy(image);
}

} // namespace
} // namespace launchertest
