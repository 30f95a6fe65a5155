// The panel on a private X server with its log window, a queue window holding two job lines
// and its toolbar, written to a PNG kept beside the tests for a person to look at. Checked in
// the picture: the toolbar images (colours of the toolbar bitmap's palette) and the job list's
// fixed-pitch text.
#include "panel_fixture.h"
#include "testing/snapshot.h"
#include "testing/xvfb.h"

#include <cairo.h>

namespace paneltest {
namespace {

bool has_colour(cairo_surface_t* image, RECT r, uint32_t rgb) {
    int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = std::max<int>(0, r.top);
         y < std::min<int>(r.bottom, cairo_image_surface_get_height(image)); ++y)
        for (int x = std::max<int>(0, r.left);
             x < std::min<int>(r.right, cairo_image_surface_get_width(image)); ++x)
            if ((*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF) == rgb)
                return true;
    return false;
}

class PanelScreenshot : public Panel {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
        Panel::SetUp();
    }
    kvt::testing::Xvfb xvfb;
};

TEST_F(PanelScreenshot, PanelWithLogAndQueueWindow) {
    start();
    command(IDM_STOP_PRINTING);
    ASSERT_TRUE(submit("alice", "quarterly-report.txt", "figures\n", 11));
    ASSERT_TRUE(submit("bob", "minutes.txt", "minutes of the meeting\n", 12));
    ASSERT_TRUE(wait_lines("lp", 2));
    lpdpanel::QueueWindow* lp = queue("lp");
    SendMessageA(lp->form()->list(), LB_SETSEL, TRUE, 1);
    command(IDM_HOLD_JOBS);
    MoveWindow(lp->hwnd(), 10, 10, 520, 220, TRUE);
    if (auto* log = frame()->log().window()) MoveWindow(log->hwnd(), 60, 240, 560, 190, TRUE);
    lp->activate();
    app.on_idle(0);
    pump_for(300);
    UpdateWindow(frame()->hwnd());
    pump_for(200);

    std::string png = std::string(PANEL_TEST_OUTPUT_DIR) + "/lpdpanel.png";
    ASSERT_TRUE(kvt::testing::snapshot(frame()->hwnd(), png));
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    RECT window{}, bar{};
    GetWindowRect(frame()->hwnd(), &window);
    GetWindowRect(frame()->toolbar()->hwnd(), &bar);
    OffsetRect(&bar, -window.left, -window.top);
    // Green (accept, continue) and red (stop, delete) of the toolbar's 16-colour palette.
    EXPECT_TRUE(has_colour(image, bar, 0x00FF00));
    EXPECT_TRUE(has_colour(image, bar, 0xFF0000));
    // The queue window's close button is greyed: a queue ends by Delete LPD Queue.
    RECT child{};
    GetWindowRect(lp->hwnd(), &child);
    OffsetRect(&child, -window.left, -window.top);
    int edge = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    RECT close{child.right - edge - caption, child.top + edge, child.right - edge,
               child.top + edge + caption - 2};
    RECT glyph{close.left + 3, close.top + 3, close.right - 5, close.bottom - 3};
    EXPECT_TRUE(has_colour(image, glyph, 0x808080)) << "the grey cross";
    EXPECT_FALSE(has_colour(image, glyph, 0x000000)) << "no black cross";
    cairo_surface_destroy(image);
}

} // namespace
} // namespace paneltest
