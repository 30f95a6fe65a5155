// A push button drawn with bitmaps: one for up, one pressed, one with the focus and one
// disabled (the last two may be missing: the up image stands in). Its dialog passes it the
// WM_DRAWITEM of the button.
#pragma once

#include "afx/window.h"

#include <string>

namespace afx {

class BitmapButton : public Window {
  public:
    BitmapButton() = default;
    ~BitmapButton() override;

    // Takes over the dialog's button `id`: the bitmaps are the resources named by the button's
    // caption with "U", "D", "F" and "X" after it; the button takes the up image's size.
    // False when the up image is missing.
    bool autoload(HWND dialog, int id);
    // The same with bitmaps in hand; the button owns them from then on.
    bool attach_bitmaps(HWND dialog, int id, HBITMAP up, HBITMAP down, HBITMAP focused,
                        HBITMAP disabled);

    // Draws the button for its state; true when the item was this button.
    bool draw(const DRAWITEMSTRUCT& item);
    // The bitmap that the state shows (for tests and for painting).
    HBITMAP image_for(UINT item_state) const;

  private:
    bool take_over(HWND dialog, int id);
    void release();

    HBITMAP up_ = nullptr;
    HBITMAP down_ = nullptr;
    HBITMAP focused_ = nullptr;
    HBITMAP disabled_ = nullptr;
};

} // namespace afx
