// The bitmaps of a screen, all loaded through the bitmap library: the background named by
// [Misc] Bitmap (stretched, tiled or once at the top-left corner), and the owner-drawn
// buttons, whose field name is their bitmap file ([ButtonDown] <id> while pressed).
#pragma once

#include "files/screen_fields.h"

#include "win/gdi.h"
#include "win/user.h"

#include <string>

namespace regwiz {

// A BMP file as a bitmap (and its palette when asked for); none without the library or file.
HBITMAP load_screen_bitmap(const std::string& file, HPALETTE* palette);

class BackgroundBitmap {
  public:
    BackgroundBitmap() = default;
    ~BackgroundBitmap();
    BackgroundBitmap(const BackgroundBitmap&) = delete;
    BackgroundBitmap& operator=(const BackgroundBitmap&) = delete;

    void load(const ScreenFile& screen);
    bool loaded() const { return bitmap_ != nullptr; }
    // WM_ERASEBKGND: the client filled light grey, the bitmap drawn over it.
    void erase(HWND dialog, HDC dc) const;

  private:
    HBITMAP bitmap_ = nullptr;
    HPALETTE palette_ = nullptr;
    SIZE size_{};
    bool stretch_ = false, tile_ = false;
};

// WM_DRAWITEM of an owner-drawn button of the screen.
void draw_owner_button(const DRAWITEMSTRUCT& item, const ScreenFile& screen);

} // namespace regwiz
