// The view's fonts: the normal font of the profile's face and cell size, its seven attribute
// variants (bold, underline, italic and their mixes, as the colour options allow), and the
// double-height and double-width fonts made for one run of a double-size line.
#include "term_view.h"

#include "win/resource.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace trmvue32 {

namespace {

constexpr int kFontDeleteError = 922;

bool is_line_drawing_face(std::string_view face) {
    return face.size() == kLineDrawingFace.size() &&
           strncasecmp(face.data(), kLineDrawingFace.data(), face.size()) == 0;
}

} // namespace

int TermWindow::AttrFontIndex(int attribute) const {
    int index = 0;
    if ((attribute & kAttrBold) != 0 && !bold_by_colour_) index |= 1;
    if ((attribute & kAttrUnderline) != 0) index |= 2;
    if ((attribute & kAttrBlink) != 0 && !blink_by_colour_) index |= 4;
    return index;
}

// Variant k of a font description: bold for bit 0, underline for bit 1, italic for bit 2,
// each only as the options allow (the italic-only variant is italic in any case).
HFONT TermWindow::CreateVariant(const LOGFONTA& base, int k) const {
    LOGFONTA font = base;
    if ((k & 1) != 0 && !bold_by_colour_) font.lfWeight = FW_BOLD;
    if ((k & 2) != 0) font.lfUnderline = TRUE;
    if ((k & 4) != 0 && (!blink_by_colour_ || k == 4)) font.lfItalic = TRUE;
    return CreateFontIndirectA(&font);
}

bool TermWindow::SelectFonts(std::string_view face, std::uint16_t cell_size, std::uint8_t charset) {
    if (fonts_exist_) ReleaseFonts();
    fonts_exist_ = true;
    const bool held = AcquireDC();

    face_name_.fill(0);
    face.copy(face_name_.data(), std::min(face.size(), face_name_.size() - 1));
    line_drawing_face_ = is_line_drawing_face(face_name());
    double_byte_font_ = charset >= 128 && charset <= 254;

    normal_font_ = LOGFONTA{};
    normal_font_.lfHeight = cell_size >> 8;
    normal_font_.lfWidth = cell_size & 0xFF;
    normal_font_.lfWeight = FW_NORMAL;
    normal_font_.lfCharSet = charset;
    normal_font_.lfPitchAndFamily = FIXED_PITCH;
    std::memcpy(normal_font_.lfFaceName, face_name_.data(), face_name_.size());
    fonts_[0] = CreateFontIndirectA(&normal_font_);

    const int old_width = cell_width_;
    const int old_height = cell_height_;
    TEXTMETRICA metrics{};
    if (held) {
        SelectObject(dc_, fonts_[0]);
        GetTextMetricsA(dc_, &metrics);
        cell_width_ = metrics.tmAveCharWidth;
        cell_height_ = metrics.tmHeight + metrics.tmExternalLeading;
    }
    for (int k = 1; k < 8; ++k) fonts_[k] = CreateVariant(normal_font_, k);
    if (held) {
        SelectObject(dc_, fonts_[1]);
        GetTextMetricsA(dc_, &metrics);
        bold_cell_width_ = metrics.tmAveCharWidth;
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        ReleaseViewDC();
    }
    italic_cell_width_ = bold_cell_width_;
    return cell_width_ != old_width || cell_height_ != old_height;
}

void TermWindow::ReleaseFonts() {
    bool failed = false;
    for (HFONT& font : fonts_) {
        if (font != nullptr && !DeleteObject(font)) failed = true;
        font = nullptr;
    }
    fonts_exist_ = false;
    if (failed) {
        char text[128] = "Error deleting fonts";
        if (args_.resources != nullptr)
            LoadStringA(args_.resources, kFontDeleteError, text, sizeof text);
        MessageBoxA(args_.main_window, text, args_.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}

void TermWindow::SelectAttrFont(int attribute) {
    if (dc_ != nullptr)
        SelectObject(dc_, fonts_[static_cast<std::size_t>(AttrFontIndex(attribute))]);
}

namespace {

// Selects a font and returns its average width, or 0 without a DC.
int select_and_measure(HDC dc, HFONT font) {
    if (dc == nullptr) return 0;
    SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    return metrics.tmAveCharWidth;
}

} // namespace

// Both double fonts are made at twice the cell width, the double-height one also at twice the
// height; the variant follows the attribute as the attribute fonts do. While selected they set
// the cell width (and, for bold, the bold width) the run advances by.
HFONT TermWindow::MakeDoubleFont(int height, HFONT& base, HFONT& variant, int attribute) {
    HFONT previous = dc_ != nullptr ? static_cast<HFONT>(GetCurrentObject(dc_, OBJ_FONT)) : nullptr;
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWidth = 2 * cell_width_;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = normal_font_.lfCharSet;
    font.lfPitchAndFamily = FIXED_PITCH;
    std::memcpy(font.lfFaceName, normal_font_.lfFaceName, sizeof font.lfFaceName);
    base = CreateFontIndirectA(&font);
    if (const int w = select_and_measure(dc_, base); w > 0) cell_width_ = w;
    const int k = AttrFontIndex(attribute);
    if (k != 0) {
        variant = CreateVariant(font, k);
        const int w = select_and_measure(dc_, variant);
        if ((k & 1) != 0 && w > 0) bold_cell_width_ = w;
    }
    return previous;
}

HFONT TermWindow::MakeDoubleHeightFont(int attribute) {
    DeleteDoubleHeightFont(attribute);
    return MakeDoubleFont(2 * cell_height_, double_height_base_, double_height_variant_, attribute);
}

HFONT TermWindow::MakeDoubleWidthFont(int attribute) {
    DeleteDoubleWidthFont(attribute);
    return MakeDoubleFont(cell_height_, double_width_base_, double_width_variant_, attribute);
}

void TermWindow::DeleteDoubleHeightFont(int) {
    if (double_height_variant_ != nullptr) DeleteObject(double_height_variant_);
    if (double_height_base_ != nullptr) DeleteObject(double_height_base_);
    double_height_variant_ = nullptr;
    double_height_base_ = nullptr;
}

void TermWindow::DeleteDoubleWidthFont(int) {
    if (double_width_variant_ != nullptr) DeleteObject(double_width_variant_);
    if (double_width_base_ != nullptr) DeleteObject(double_width_base_);
    double_width_variant_ = nullptr;
    double_width_base_ = nullptr;
}

} // namespace trmvue32
