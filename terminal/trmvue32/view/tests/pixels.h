// The pixels a window's client area shows, for comparing what incremental painting left on
// the window with a full repaint from the model.
#pragma once

#include "win/gdi.h"
#include "win/user.h"

#include <vector>

namespace trmvue32::testing {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> colours;
    COLORREF at(int x, int y) const { return colours[std::size_t(y * width + x)]; }
    friend bool operator==(const Pixels&, const Pixels&) = default;
};

inline Pixels client_pixels(HWND window, int width, int height) {
    Pixels p{width, height, {}};
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    p.colours.reserve(std::size_t(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.colours.push_back(GetPixel(memory, x, y));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return p;
}

} // namespace trmvue32::testing
