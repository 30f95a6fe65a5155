// Bitmap buttons: the owner-drawn button of a dialog that shows one of its four images.
#include "afx/bitmap_button.h"
#include "win/gdi.h"

#include <array>

namespace afx {

// Turns a dialog's button control into an owner-drawn one and paints it from bitmaps the object
// owns. Both autoload and attach_bitmaps release the old images, store four new handles and end in
// take_over, which restyles and resizes the control. Painting comes later, when the dialog hands
// WM_DRAWITEM to draw and image_for picks a picture from the item's state.
BitmapButton::~BitmapButton() {
    release();
}

void BitmapButton::release() {
    for (HBITMAP* b : {&up_, &down_, &focused_, &disabled_}) {
        if (*b) DeleteObject(*b);
        *b = nullptr;
    }
}

bool BitmapButton::take_over(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (!button || !up_) return false;
    LONG style = GetWindowLongA(button, GWL_STYLE);
    // The low four bits hold the button type, so they are cleared before BS_OWNERDRAW goes in.
    SetWindowLongA(button, GWL_STYLE, LONG((DWORD(style) & ~DWORD(0x0F)) | BS_OWNERDRAW));
    BITMAP info{};
    GetObjectA(up_, sizeof info, &info);
    SetWindowPos(button, nullptr, 0, 0, info.bmWidth, info.bmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!hwnd()) subclass(button);
    InvalidateRect(button, nullptr, TRUE);
    return true;
}

bool BitmapButton::autoload(HWND dialog, int id) {
    char caption[128] = {};
    GetDlgItemTextA(dialog, id, caption, int(sizeof caption));
    std::string base = caption;
    if (base.empty()) return false;
    HINSTANCE instance = resource_handle();
    // A caption of "Play" looks for PlayU, PlayD, PlayF and PlayX; take_over fails only for want
    // of the first.
    auto load = [&](char suffix) {
        std::string name = base + suffix;
        return LoadBitmapA(instance, name.c_str());
    };
    release();
    up_ = load('U');
    down_ = load('D');
    focused_ = load('F');
    disabled_ = load('X');
    return take_over(dialog, id);
}

bool BitmapButton::attach_bitmaps(HWND dialog, int id, HBITMAP up, HBITMAP down, HBITMAP focused,
                                  HBITMAP disabled) {
    release();
    up_ = up;
    down_ = down;
    focused_ = focused;
    disabled_ = disabled;
    return take_over(dialog, id);
}

// A state whose image is null falls through to the next test: pressed and focused without a down
// image gives the focused one.
HBITMAP BitmapButton::image_for(UINT state) const {
    HBITMAP chosen = up_;
    if ((state & ODS_SELECTED) && down_)
        chosen = down_;
    else if ((state & ODS_FOCUS) && focused_)
        chosen = focused_;
    else if ((state & ODS_DISABLED) && disabled_)
        chosen = disabled_;
    return chosen;
}

bool BitmapButton::draw(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem != hwnd()) return false;
    HBITMAP image = image_for(item.itemState);
    if (!image) return true;
    HDC memory = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(memory, image);
    const RECT& r = item.rcItem;
    BitBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that DC is deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

} // namespace afx
