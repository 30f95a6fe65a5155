// Loading and drawing a screen's bitmaps.
#include "controls/screen_bitmaps.h"

#include "win/kernel.h"

namespace regwiz {

// Loads bitmaps through an outside library and draws them as dialog backgrounds and owner-drawn
// buttons. BackgroundBitmap reads its settings from the screen file once in load, keeps the bitmap
// and palette until it is destroyed, and paints them in erase. Buttons keep nothing:
// draw_owner_button loads, draws and deletes its bitmap each time. When the library, its function
// or the file name is lacking, the loader returns null and callers skip the bitmap.
HBITMAP load_screen_bitmap(const std::string& file, HPALETTE* palette) {
    // The library stays loaded while bitmaps it made may still be drawn.
    static HMODULE kit = LoadLibraryA("BMPKIT32.DLL");
    auto load = kit ? reinterpret_cast<HBITMAP (*)(const char*, HPALETTE*)>(
                          GetProcAddress(kit, "MarlowenLoadBitmap"))
                    : nullptr;
    return load && !file.empty() ? load(file.c_str(), palette) : nullptr;
}

namespace {

// The source size matters only when stretching; a plain copy takes cx by cy pixels from the
// bitmap's top-left corner.
void copy_bitmap(HDC dc, HBITMAP bitmap, int x, int y, int cx, int cy, int source_cx, int source_cy,
                 bool stretch) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (stretch)
        StretchBlt(dc, x, y, cx, cy, memory, 0, 0, source_cx, source_cy, SRCCOPY);
    else
        BitBlt(dc, x, y, cx, cy, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

} // namespace

BackgroundBitmap::~BackgroundBitmap() {
    if (bitmap_) DeleteObject(bitmap_);
    if (palette_) DeleteObject(palette_);
}

void BackgroundBitmap::load(const ScreenFile& screen) {
    std::string file = screen.text.text("Misc", "Bitmap", "", 64);
    if (file.empty()) return;
    stretch_ = screen.text.number("Misc", "StretchBitmap", 0) != 0;
    // Stretching wins when the screen file asks for both.
    tile_ = !stretch_ && screen.text.number("Misc", "TileBitmap", 0) != 0;
    bitmap_ = load_screen_bitmap(file, &palette_);
    if (!bitmap_) return;
    BITMAP info{};
    GetObjectA(bitmap_, sizeof info, &info);
    size_ = {info.bmWidth, info.bmHeight};
}

void BackgroundBitmap::erase(HWND dialog, HDC dc) const {
    RECT client{};
    GetClientRect(dialog, &client);
    // The grey fill comes first, so the client area is covered even with no bitmap or a smaller
    // one. A stock brush needs no deletion.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    // The size check also protects the divisions in the tiling branch from a zero divisor.
    if (!bitmap_ || size_.cx <= 0 || size_.cy <= 0) return;
    HPALETTE old_palette = palette_ ? SelectPalette(dc, palette_, FALSE) : nullptr;
    if (palette_) RealizePalette(dc);
    if (stretch_) {
        copy_bitmap(dc, bitmap_, 0, 0, client.right, client.bottom, size_.cx, size_.cy, true);
    } else if (tile_) {
        // The added one covers the remainder: a client 200 wide with 64-pixel tiles gives 3 + 1 =
        // 4 columns. On an exact fit the extra tile falls outside the client and is clipped.
        int columns = client.right / size_.cx + 1, rows = client.bottom / size_.cy + 1;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                copy_bitmap(dc, bitmap_, column * size_.cx, row * size_.cy, size_.cx, size_.cy, 0,
                            0, false);
    } else {
        copy_bitmap(dc, bitmap_, 0, 0, size_.cx, size_.cy, 0, 0, false);
    }
    if (old_palette) SelectPalette(dc, old_palette, FALSE);
}

// The field's name doubles as the bitmap file name, and a control without a field record is left
// undrawn. The bitmap keeps its own size and is not fitted to the button.
void draw_owner_button(const DRAWITEMSTRUCT& item, const ScreenFile& screen) {
    const FieldRecord* field = screen.field_by_id(static_cast<std::uint16_t>(item.CtlID));
    if (!field) return;
    std::string file = field->name;
    // While button 105 is pressed, key "105" in the "ButtonDown" section names the bitmap; without
    // that key the normal one stays.
    if (item.itemState & ODS_SELECTED)
        file = screen.text.text("ButtonDown", std::to_string(item.CtlID), field->name, 24);
    HBITMAP bitmap = load_screen_bitmap(file, nullptr);
    if (!bitmap) return;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    copy_bitmap(item.hDC, bitmap, item.rcItem.left, item.rcItem.top, info.bmWidth, info.bmHeight, 0,
                0, false);
    DeleteObject(bitmap);
}

} // namespace regwiz
