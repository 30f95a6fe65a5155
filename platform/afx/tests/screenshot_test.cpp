// A small MDI application with toolbar and status bar on a private X server, written to a PNG
// that is kept beside the tests for a person to look at; the pixels checked are the toolbar
// images drawn by the fixture and the status bar's place at the bottom.
#include "fixture.h"
#include "testing/snapshot.h"
#include "testing/xvfb.h"

#include <gtest/gtest.h>

#include <array>
#include <cairo.h>
#include <cstdlib>
#include <string>

namespace {

// The handler for IDM_ALPHA does nothing, but its entry in the map matters:
// ToolBar::update_buttons probes for a handler and disables the button of a command that has none.
class Frame : public afx::Mapped<Frame, afx::MdiFrame> {
  public:
    static std::span<const afx::MapEntry<Frame>> message_map() {
        static constexpr std::array map{
            afx::on_command(IDM_ALPHA, &Frame::on_nothing),
            afx::on_command(IDM_BETA, &Frame::on_nothing),
            afx::on_update(IDM_BETA, &Frame::on_update_beta),
        };
        return map;
    }
    void on_nothing() {}
    // Disables the second button, so the picture holds a disabled image as well as enabled ones.
    // The colour checks look for the first and third images only.
    void on_update_beta(afx::CmdUI& ui) { ui.enable(false); }
    afx::ToolBar toolbar;
    afx::StatusBar status;
};

// Separators take no image, so the three commands use images 0, 1 and 2. This must agree with the
// count of 3 given to toolbar_bitmap below.
constexpr std::array<UINT, 5> buttons{IDM_ALPHA, afx::ID_SEPARATOR, IDM_BETA, afx::ID_SEPARATOR,
                                      afx::ID_APP_EXIT};
constexpr std::array<UINT, 4> indicators{afx::ID_SEPARATOR, afx::ID_INDICATOR_CAPS,
                                         afx::ID_INDICATOR_NUM, afx::ID_INDICATOR_SCRL};

// Searches a rectangle whose right and bottom edges are excluded, clipped to the image so that a
// bar reaching past the picture cannot cause a read outside the pixel data. An empty overlap gives
// false.
bool has_colour(cairo_surface_t* image, int x0, int y0, int x1, int y1, uint32_t rgb) {
    int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = std::max(0, y0); y < std::min(y1, cairo_image_surface_get_height(image)); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, cairo_image_surface_get_width(image)); ++x) {
            // Rows are `stride` bytes apart, which may exceed width * 4. Each pixel is a native
            // 32-bit word with red, green and blue in the low 24 bits, and the mask drops the
            // alpha or unused byte above them.
            uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            if ((pixel & 0xFFFFFF) == rgb) return true;
        }
    return false;
}

TEST(AfxScreenshot, MdiFrameWithToolbarAndStatusBar) {
    // Declared before the app so that it is destroyed after it: the display must outlast the
    // windows shown on it.
    kvt::testing::Xvfb xvfb;
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;

    afx::App app;
    auto owned = std::make_unique<Frame>();
    Frame* frame = owned.get();
    app.set_main_frame(std::move(owned));
    RECT r{40, 40, 680, 520};
    ASSERT_TRUE(frame->create_frame("Framework test", afx_test::work_menu(), nullptr,
                                    WS_OVERLAPPEDWINDOW, &r));
    ASSERT_TRUE(frame->toolbar.create(*frame));
    ASSERT_TRUE(frame->toolbar.set_buttons(buttons, 0, afx_test::toolbar_bitmap(3)));
    ASSERT_TRUE(frame->status.create(*frame));
    ASSERT_TRUE(frame->status.set_indicators(indicators));
    // The toolbar was created with zero size after the frame already existed, so the layout has to
    // be worked out again before the children are placed.
    frame->recalc_layout();
    for (int i = 0; i < 2; ++i) {
        // The second child lands at {50, 50, 350, 250}, overlapping the first but leaving its top
        // and left edges in view.
        RECT place{20 + 30 * i, 20 + 30 * i, 320 + 30 * i, 220 + 30 * i};
        ASSERT_NE(frame->create_child(std::make_unique<afx::MdiChild>(),
                                      "Queue " + std::to_string(i + 1), &place),
                  nullptr);
    }
    ShowWindow(frame->hwnd(), SW_SHOW);
    // The idle work is called directly, so that the status text and button states are settled
    // before the picture is taken.
    frame->show_idle_message();
    app.on_idle(0);
    UpdateWindow(frame->hwnd());
    // Painting takes several exchanges with the X server, so messages are pumped for at least 200
    // ms in all; a single pump could leave the picture half drawn.
    for (int i = 0; i < 20; ++i) {
        afx_test::pump();
        Sleep(10);
    }

    std::string png = std::string(AFX_TEST_OUTPUT_DIR) + "/afx_mdi_frame.png";
    ASSERT_TRUE(kvt::testing::snapshot(frame->hwnd(), png));
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);

    // Where the bars are in the picture: the picture starts at the window's top left corner.
    RECT window{}, bar{}, status{};
    GetWindowRect(frame->hwnd(), &window);
    GetWindowRect(frame->toolbar.hwnd(), &bar);
    GetWindowRect(frame->status.hwnd(), &status);
    // Moves a screen rectangle to the picture's origin: with the window at (40, 40), a bar whose
    // top is at 100 on the screen starts at row 60 of the image.
    auto in_picture = [&](RECT r) {
        return RECT{r.left - window.left, r.top - window.top, r.right - window.left,
                    r.bottom - window.top};
    };
    RECT b = in_picture(bar);
    EXPECT_TRUE(has_colour(image, b.left, b.top, b.right, b.bottom, 0x0078FF))
        << "the first image, colour (0, 120, 255)";
    EXPECT_TRUE(has_colour(image, b.left, b.top, b.right, b.bottom, 0x5078AF))
        << "the third image, colour (80, 120, 175)";
    RECT s = in_picture(status);
    RECT client{};
    GetClientRect(frame->hwnd(), &client);
    // Toolbar, MDI client and status bar heights must add up to the frame's client height, so a
    // layout that forgets a bar or counts it twice fails here. Differences of screen coordinates
    // serve as heights without conversion.
    EXPECT_EQ(
        status.bottom - status.top + bar.bottom - bar.top +
            [&] {
                RECT c{};
                GetWindowRect(frame->client(), &c);
                return int(c.bottom - c.top);
            }(),
        client.bottom);
    EXPECT_GT(s.top, b.bottom);
    cairo_surface_destroy(image);
    DestroyWindow(frame->hwnd());
}

} // namespace
