// Shapes, fills, clipping and bitmaps drawn on a printer DC: the PDF reaching the file printer
// is rasterised at 30 dpi (one pixel per ten printer dots) and its pixels are checked.
#include "testing/testing.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

// The PDF covers the whole sheet while drawing coordinates start at the printable area, so at()
// adds this to both axes.
constexpr int margin_dots = 75; // the printable area starts a quarter inch in

// A directory that does not exist yet gives an empty list. Hidden files are included, and the
// order is whatever readdir returns.
std::vector<std::string> printed_files() {
    std::vector<std::string> names;
    std::string dir = kvt::testing::root_dir() + "/printed";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return names;
}

// The page as pixels at 30 dpi, addressed in logical printer units.
class RasterPage {
  public:
    // Any failure leaves surface_ null, so callers must check ok() before they ask for a size or a
    // pixel.
    explicit RasterPage(const std::string& pdf) {
        // With -singlefile, pdftoppm adds no page number, so the image is exactly the prefix plus
        // ".png", the name loaded below.
        std::string prefix = kvt::testing::root_dir() + "/page";
        std::string command = "pdftoppm -r 30 -png -singlefile '" + pdf + "' '" + prefix + "'";
        if (std::system(command.c_str()) != 0) return;
        surface_ = cairo_image_surface_create_from_png((prefix + ".png").c_str());
        // On failure cairo returns an error surface and not null, so the status has to be asked.
        // Resetting the pointer makes ok() false and keeps the destructor from releasing it again.
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface_);
            surface_ = nullptr;
        }
    }
    ~RasterPage() {
        if (surface_) cairo_surface_destroy(surface_);
    }
    // The destructor releases the surface, so a copied page would release it twice.
    RasterPage(const RasterPage&) = delete;
    RasterPage& operator=(const RasterPage&) = delete;
    bool ok() const { return surface_ != nullptr; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }

    // The colour at a logical point, as 0x00RRGGBB.
    uint32_t at(int x, int y) const {
        // Ten dots make one pixel: logical (315, 600) becomes (390 / 10, 675 / 10), that is pixel
        // (39, 67).
        int px = (x + margin_dots) / 10, py = (y + margin_dots) / 10;
        // A point off the page gives 0xFFFFFFFF, which near() reads as white because it looks only
        // at the low 24 bits.
        if (px < 0 || py < 0 || px >= width() || py >= height()) return 0xFFFFFFFF;
        auto* data = cairo_image_surface_get_data(surface_);
        int stride = cairo_image_surface_get_stride(surface_);
        // Rows may be padded, so the row is found by the stride in bytes and only then indexed by
        // pixel. The mask drops the top byte, which holds alpha or nothing.
        return reinterpret_cast<const uint32_t*>(data + size_t(py) * size_t(stride))[px] & 0xFFFFFF;
    }

  private:
    cairo_surface_t* surface_ = nullptr;
};

// Colours are compared coarsely: rasterising and PNG conversion may shift them slightly.
bool near(uint32_t pixel, COLORREF want) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 40; };
    // The pixel keeps red in its high byte and a COLORREF keeps it in the low one, so the channels
    // are compared one by one. For a wanted red of 220, 180 to 255 passes and 179 does not.
    return close(int((pixel >> 16) & 0xFF), GetRValue(want)) &&
           close(int((pixel >> 8) & 0xFF), GetGValue(want)) &&
           close(int(pixel & 0xFF), GetBValue(want));
}

// Any two of these colours differ by more than 80, twice the tolerance of near(), in at least one
// channel, so no pixel can match two of them. Keep that true when adding one.
constexpr COLORREF red = RGB(220, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 220);
constexpr COLORREF green = RGB(0, 160, 0);
constexpr COLORREF yellow = RGB(230, 200, 0);
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);

// SetUp leaves a page open for drawing, and the test calls finish() once before it reads the
// result. TearDown also runs after a failed SetUp, hence its null check.
class PrintedShapes : public ::testing::Test {
  protected:
    void SetUp() override {
        dc = CreateDCA("winspool", "Default Printer", nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOA info{sizeof(DOCINFOA), "Shapes", nullptr, nullptr, 0};
        ASSERT_GT(StartDocA(dc, &info), 0);
        ASSERT_GT(StartPage(dc), 0);
    }
    void TearDown() override {
        if (dc) DeleteDC(dc);
    }
    // Ends the document and reads its only page back.
    std::string finish() {
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        auto files = printed_files();
        // Exactly one file is expected, so output left by an earlier job also yields the empty
        // path that the tests treat as failure.
        if (files.size() != 1 || files[0].find(".pdf") == std::string::npos) return {};
        return files[0];
    }
    HDC dc = nullptr;
};

// x and y are in the same logical units as the drawing calls; at() turns them into pixels.
struct Probe {
    const char* what;
    int x, y;
    COLORREF colour;
};

TEST_F(PrintedShapes, PenLinesAndBrushFillsLandWhereDrawn) {
    // A pen of 30 dots is three pixels wide at 30 dpi, enough for a probe to find a pixel of full
    // colour.
    HPEN red_pen = CreatePen(PS_SOLID, 30, red);
    HPEN blue_pen = CreatePen(PS_SOLID, 30, blue);
    HBRUSH green_brush = CreateSolidBrush(green);
    HGDIOBJ old_pen = SelectObject(dc, red_pen);
    // Without the null brush Rectangle would paint its inside, where a probe expects bare paper.
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Rectangle(dc, 300, 300, 1200, 900));
    SelectObject(dc, blue_pen);
    ASSERT_TRUE(MoveToEx(dc, 300, 1200, nullptr));
    ASSERT_TRUE(LineTo(dc, 1500, 1200));
    RECT filled{1500, 300, 2100, 900};
    // FillRect paints with the brush it is given, so the null brush still selected has no effect
    // here.
    ASSERT_TRUE(FillRect(dc, &filled, green_brush));
    // A GDI object must not be deleted while it is selected into a DC, so the old ones go back
    // first.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(red_pen);
    DeleteObject(blue_pen);
    DeleteObject(green_brush);

    std::string pdf = finish();
    ASSERT_FALSE(pdf.empty());
    RasterPage page(pdf);
    ASSERT_TRUE(page.ok());
    const Probe probes[] = {
        {"rectangle's left edge", 315, 600, red},
        {"rectangle's bottom edge", 750, 885, red},
        {"rectangle's unfilled inside", 750, 600, white},
        {"line's middle", 900, 1200, blue},
        {"past the line's end", 1650, 1200, white},
        {"filled rectangle", 1800, 600, green},
        {"left of the filled rectangle", 1400, 600, white},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(page.at(p.x, p.y), p.colour))
            << p.what << ": 0x" << std::hex << page.at(p.x, p.y);
}

TEST_F(PrintedShapes, ClipRegionAndRopsAreHonoured) {
    // The clip keeps the fill to the left half of its rectangle.
    HRGN clip = CreateRectRgn(300, 300, 600, 900);
    ASSERT_NE(SelectClipRgn(dc, clip), ERROR);
    HBRUSH yellow_brush = CreateSolidBrush(yellow);
    RECT clipped{300, 300, 900, 900};
    ASSERT_TRUE(FillRect(dc, &clipped, yellow_brush));
    // A null region removes the clip. The old one ended at y 900, so the blackness drawn from y
    // 1200 would otherwise be lost.
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    DeleteObject(yellow_brush);

    // A ROP that needs neither source nor brush.
    ASSERT_TRUE(PatBlt(dc, 300, 1200, 300, 300, BLACKNESS));

    std::string pdf = finish();
    ASSERT_FALSE(pdf.empty());
    RasterPage page(pdf);
    ASSERT_TRUE(page.ok());
    // The fill itself runs to x 900 but the clip ends at 600, so the probe at 750 is white only if
    // the clip worked.
    const Probe probes[] = {
        {"inside the clip", 450, 600, yellow},
        {"clipped away", 750, 600, white},
        {"blackness", 450, 1350, black},
        {"beside the blackness", 750, 1350, white},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(page.at(p.x, p.y), p.colour))
            << p.what << ": 0x" << std::hex << page.at(p.x, p.y);
}

} // namespace
