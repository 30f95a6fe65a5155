// Words found on the screen by their picture: drawn in this process with the layer's own
// fonts and looked for, pixel for pixel, in a screenshot.
#include "testing/drawn_words.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kvt::testing {

// Draws the words into a bitmap of exactly their size, sorts its pixels into dark ink and light
// paper, then tries that pattern at each position of the picture that can hold it whole. A picture
// smaller than the words gives false.
bool shows_words(const Screenshot& shot, const std::string& words, COLORREF background,
                 int stock_font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(stock_font));
    constexpr UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP;
    RECT size{0, 0, 0, 0};
    DrawTextA(dc, words.c_str(), int(words.size()), &size, format | DT_CALCRECT);
    const int width = size.right, height = size.bottom;
    BITMAPINFO info{};
    // The negative height stores the top row first, and 32-bit pixels leave no padding between
    // rows, so pixel (x, y) is at y * width + x.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old_bitmap = SelectObject(dc, section);
    HBRUSH face = CreateSolidBrush(background);
    FillRect(dc, &size, face);
    DeleteObject(face);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextA(dc, words.c_str(), int(words.size()), &size, format);
    // GDI may batch drawing calls; they must be finished before the bits are read directly.
    GdiFlush();
    // Dark means a channel sum below 288: gray 95 gives 285 and is ink, gray 96 gives 288 and is
    // paper. The default background gives 576.
    auto dark = [](std::uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 0x60;
    };
    std::vector<std::pair<int, int>> ink, paper;
    const auto* drawn = static_cast<const std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            (dark(drawn[y * width + x]) ? ink : paper).emplace_back(x, y);
    SelectObject(dc, old_bitmap);
    DeleteObject(section);
    SelectObject(dc, old_font);
    DeleteDC(dc);
    // Without ink, as with blanks, any light area would match.
    if (ink.empty()) return false;
    for (int top = 0; top + height <= shot.height; ++top)
        for (int left = 0; left + width <= shot.width; ++left) {
            auto same = [&](const std::pair<int, int>& at, bool ink_here) {
                return dark(shot.at(left + at.first, top + at.second)) == ink_here;
            };
            // Paper is compared too, or a solid dark area would pass for any words.
            if (std::all_of(ink.begin(), ink.end(),
                            [&](const auto& at) { return same(at, true); }) &&
                std::all_of(paper.begin(), paper.end(),
                            [&](const auto& at) { return same(at, false); }))
                return true;
        }
    return false;
}

} // namespace kvt::testing
