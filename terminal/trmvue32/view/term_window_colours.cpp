// The view's colours: text and background from the profile or the Windows defaults, the bold
// and blink colours, the 8- and 16-colour palettes that map the screen's colour indexes, the
// colours of one run, and reverse video of the whole screen.
#include "term_view.h"

namespace trmvue32 {

namespace {

// Turns a cell's attribute word into the text and background colours of a run. ViewApplyColours
// loads the defaults, the brush and both palettes from a profile; SetRunColours then combines them
// with the cell's bits and puts the result into the device context. While neither palette is
// selected, colour indexes are ignored and the default pair applies.
constexpr std::array<COLORREF, 8> kIso8Palette = {
    RGB(0, 0, 0),   RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255), RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

constexpr std::array<COLORREF, 16> kExtended16Palette = {
    RGB(0, 0, 0),       RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255), RGB(128, 128, 0), RGB(255, 255, 255),
    RGB(128, 128, 128), RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128), RGB(255, 255, 0), RGB(192, 192, 192),
};

} // namespace

COLORREF TermWindow::Nearest(COLORREF colour) const {
    return dc_ != nullptr ? GetNearestColor(dc_, colour) : colour;
}

// The brush is also the window class's background, so that erasing uses the same colour.
void TermWindow::ReplaceBackgroundBrush(COLORREF colour) {
    // The class gets the new brush before the old one is deleted, so it does not refer to a dead
    // handle in between.
    HBRUSH old = background_brush_;
    background_brush_ = CreateSolidBrush(colour);
    if (args_.main_window != nullptr)
        SetClassLongPtrA(args_.main_window, GCLP_HBRBACKGROUND,
                         reinterpret_cast<LONG_PTR>(background_brush_));
    if (old != nullptr) DeleteObject(old);
}

void TermWindow::ViewApplyColours(const SessionProfile& p) {
    // Nearest matches colours against the device context. If none can be had, the profile's
    // colours are used unchanged, and the release below is skipped.
    const bool held = AcquireDC();
    if (p.system_colours != 0) {
        background_colour_ = GetSysColor(COLOR_WINDOW);
        text_colour_ = GetSysColor(COLOR_WINDOWTEXT);
    } else {
        background_colour_ = Nearest(p.background_colour);
        text_colour_ = Nearest(p.text_colour);
    }
    ReplaceBackgroundBrush(background_colour_);
    iso8_palette_ = kIso8Palette;
    extended16_palette_ = kExtended16Palette;
    // Entry 0 becomes the profile's background, so that cells of colour 0 blend with the erased
    // window.
    if (p.system_colours == 0) {
        iso8_palette_[0] = background_colour_;
        extended16_palette_[0] = background_colour_;
    }
    bold_by_colour_ = p.bold_in_colour != 0;
    if (bold_by_colour_) bold_colour_ = Nearest(p.bold_colour);
    blink_by_colour_ = p.blink_in_colour != 0;
    if (blink_by_colour_) blink_colour_ = Nearest(p.blink_colour);
    run_text_ = text_colour_;
    run_background_ = background_colour_;
    if (held) ReleaseViewDC();
}

void TermWindow::RefreshSystemColours() {
    if (profile().system_colours == 0) return;
    background_colour_ = GetSysColor(COLOR_WINDOW);
    text_colour_ = GetSysColor(COLOR_WINDOWTEXT);
    ReplaceBackgroundBrush(background_colour_);
}

COLORREF TermWindow::PaletteColour(int index) const {
    // The mask keeps the index inside the 16 entries; in the 8-colour palette 8 to 15 fall back to
    // entry 0, so 9 gives 0.
    index &= 0x0F;
    if (palette_ == kPaletteIso8)
        return iso8_palette_[static_cast<std::size_t>(index < 8 ? index : 0)];
    return extended16_palette_[static_cast<std::size_t>(index)];
}

void TermWindow::SetRunColours(std::uint16_t attribute_word) {
    const std::uint8_t attribute = attribute_word & 0xFF;
    const std::uint8_t colour = attribute_word >> 8;
    COLORREF text = text_colour_;
    COLORREF background = background_colour_;
    if (palette_ == kPaletteIso8 || palette_ == kPaletteExtended16) {
        // The high nibble is the text, the low one the background: 0x14 in the 8-colour palette is
        // red (1) on blue (4).
        background = PaletteColour(colour & 0x0F);
        text = PaletteColour(colour >> 4);
    }
    COLORREF ink = text;
    COLORREF paper = background;
    if ((attribute & kAttrReverse) != 0) std::swap(ink, paper);
    // These colours replace the ink after the reverse swap, so the paper stays as swapped. Blink
    // is tested last and wins where both conditions hold.
    const int low = attribute & 0x0F;
    if (low != 0) {
        if ((attribute & kAttrBold) != 0 && bold_by_colour_) ink = bold_colour_;
        if ((low == 4 || low == 6 || low == 7) && blink_by_colour_) ink = blink_colour_;
    }
    run_text_ = ink;
    run_background_ = paper;
    if (dc_ != nullptr) {
        SetTextColor(dc_, ink);
        SetBkColor(dc_, paper);
    }
}

void TermWindow::FillBackground(const RECT& rect, std::uint8_t screen_colour) {
    if (dc_ == nullptr) return;
    if (palette_ == kPaletteIso8 || palette_ == kPaletteExtended16) {
        // The palette brush lives for this one fill; the shared background brush below must not be
        // deleted here.
        HBRUSH brush = CreateSolidBrush(PaletteColour(screen_colour & 0x0F));
        FillRect(dc_, &rect, brush);
        DeleteObject(brush);
        return;
    }
    FillRect(dc_, &rect, background_brush_);
}

// Swaps only the default pair, so a second call restores it; palette entries and the current run's
// colours stay as they are.
void TermWindow::ReverseColours() {
    std::swap(text_colour_, background_colour_);
    ReplaceBackgroundBrush(background_colour_);
}

} // namespace trmvue32
