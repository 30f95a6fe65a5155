// The display backend choice, and PNG snapshots of what windows show under the headless
// backend (top-level and child windows, and the errors).
#include "display/display_backend.h"
#include "testing/snapshot.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "win/gdi.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <filesystem>

namespace {

using kvt::display::Backend;

// Checks a table of backend choices, then takes PNG snapshots of windows and compares single
// pixels with what the window procedure painted. The fixture makes a borderless window of 40 by 30
// whose halves are red and blue, while child windows are green, so a pixel's colour tells which
// window drew it. A snapshot test lets the windows paint, writes the PNG, loads it back through
// cairo and probes points next to the edges.
TEST(DisplayBackend, ChosenFromKvtDisplayThenDisplay) {
    struct Case {
        const char* kvt_display;
        const char* display;
        Backend expected;
    };
    // An empty display counts as unset, and an unknown kvt_display is ignored, so the display
    // decides. Asking for x11 without a display still gives headless.
    const Case cases[] = {
        {nullptr, nullptr, Backend::headless}, {nullptr, ":0", Backend::x11},
        {nullptr, "", Backend::headless},      {"headless", ":0", Backend::headless},
        {"x11", ":3", Backend::x11},           {"x11", nullptr, Backend::headless},
        {"bogus", ":0", Backend::x11},         {"bogus", nullptr, Backend::headless},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvt::display::choose_backend(c.kvt_display, c.display), c.expected)
            << (c.kvt_display ? c.kvt_display : "(unset)") << " "
            << (c.display ? c.display : "(unset)");
    // The test main asks for headless whatever DISPLAY says.
    EXPECT_EQ(kvt::display::process_backend(), Backend::headless);
}

constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);
constexpr COLORREF green = RGB(0, 160, 0);

// Left half red, right half blue; children green.
LRESULT CALLBACK two_colour_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wparam, lparam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    bool is_child = GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD;
    RECT left = client, right = client;
    // A client width of 40 splits at 20: columns 0 to 19 are red and 20 to 39 blue.
    left.right = right.left = client.right / 2;
    HBRUSH a = CreateSolidBrush(is_child ? green : red);
    HBRUSH b = CreateSolidBrush(is_child ? green : blue);
    FillRect(dc, &left, a);
    FillRect(dc, &right, b);
    DeleteObject(a);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    return 0;
}

class Snapshot : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = two_colour_proc;
        wc.lpszClassName = "TwoColour";
        RegisterClassA(&wc);
        // A plain WS_POPUP has no frame or caption, so the client area fills the surface and the
        // image is exactly 40 by 30.
        top = CreateWindowExA(0, "TwoColour", "snap", WS_POPUP | WS_VISIBLE, 10, 10, 40, 30,
                              nullptr, nullptr, nullptr, nullptr);
        // The pictures go next to the test's root directory, not into it.
        dir = std::filesystem::path(kvt::testing::root_dir()).parent_path();
    }

    // The pixel of a PNG file as a COLORREF, and its size.
    struct Image {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        // Cairo keeps red in the high byte of the pixel and COLORREF keeps it in the low one, so
        // 0x00FF0000 becomes 0x000000FF. There is no range check: x and y must lie inside the
        // image.
        COLORREF at(int x, int y) const {
            uint32_t p = pixels[size_t(y * width + x)];
            return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    };
    // A file that can't be read gives an image of size 0 by 0, which the size assertions catch
    // before a pixel is read.
    static Image load(const std::string& path) {
        Image image;
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            image.width = cairo_image_surface_get_width(s);
            image.height = cairo_image_surface_get_height(s);
            int stride = cairo_image_surface_get_stride(s);
            for (int y = 0; y < image.height; ++y) {
                // The stride counts bytes and may be larger than the pixels of a row, so rows are
                // copied one at a time without their padding.
                auto* row =
                    reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride);
                image.pixels.insert(image.pixels.end(), row, row + image.width);
            }
        }
        cairo_surface_destroy(s);
        return image;
    }

    HWND top = nullptr;
    std::filesystem::path dir;
};

TEST_F(Snapshot, TopLevelWindowIsWrittenAsItsSurface) {
    // Paints at once, so the halves are on the surface before the picture is taken.
    UpdateWindow(top);
    std::string path = dir / "top.png";
    ASSERT_TRUE(kvt::testing::snapshot(top, path));
    Image image = load(path);
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 30);
    EXPECT_EQ(image.at(2, 2), red);
    // Columns 19 and 20 lie on either side of the split.
    EXPECT_EQ(image.at(19, 29), red);
    EXPECT_EQ(image.at(20, 0), blue);
    EXPECT_EQ(image.at(39, 29), blue);
}

TEST_F(Snapshot, ChildWindowIsItsPartOfTheSurface) {
    // Covers columns 15 to 24 and rows 5 to 12, across the red and blue split, so unbroken green
    // can't come from the parent.
    HWND child = CreateWindowExA(0, "TwoColour", "", WS_CHILD | WS_VISIBLE, 15, 5, 10, 8, top,
                                 nullptr, nullptr, nullptr);
    kvt::testing::pump_messages();
    std::string path = dir / "child.png";
    ASSERT_TRUE(kvt::testing::snapshot(child, path));
    Image image = load(path);
    ASSERT_EQ(image.width, 10);
    ASSERT_EQ(image.height, 8);
    // Points are in the child's own coordinates: two opposite corners and the middle.
    for (auto [x, y] : {std::pair{0, 0}, {9, 7}, {5, 4}}) EXPECT_EQ(image.at(x, y), green);
    // And the whole window shows the child over the halves.
    std::string whole = dir / "whole.png";
    ASSERT_TRUE(kvt::testing::snapshot(top, whole));
    Image all = load(whole);
    EXPECT_EQ(all.at(16, 6), green);
    // Column 14 is just left of the child, and 26 is past its last column, 24.
    EXPECT_EQ(all.at(14, 6), red);
    EXPECT_EQ(all.at(26, 6), blue);
}

TEST_F(Snapshot, FailuresSetTheLastError) {
    SetLastError(0);
    EXPECT_FALSE(kvt::testing::snapshot(reinterpret_cast<HWND>(0x7654), dir / "none.png"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(kvt::testing::snapshot(top, dir / "no-such-dir" / "x.png"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_MAKE));
    // The failed snapshot must not have created the missing directory on its way.
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-dir"));
}

} // namespace
