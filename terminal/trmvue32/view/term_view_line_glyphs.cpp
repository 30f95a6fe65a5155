// The VT view's DEC line-drawing characters: output as text in the face that has them, else
// drawn cell by cell with a 2-pixel pen; the special graphics diamond, drawn in every face; and
// the plain characters that stand for them in print.
#include "term_view.h"

#include <algorithm>
#include <string>

namespace trmvue32 {

namespace {

// The code (141-155) of a line-drawing character, or 0. On a double-byte system with a
// double-byte character set they are stored as 1-15.
int line_glyph_code(std::uint8_t c, bool double_byte) {
    if (double_byte) return c >= 1 && c <= 15 ? c + 140 : 0;
    return c >= kFirstLineGlyph && c <= kLastLineGlyph ? c : 0;
}

// The code of a cell the view draws itself, or 0 for a character that goes out as text.
int drawn_glyph_code(std::uint8_t c, bool double_byte, bool face_has_lines) {
    if (c == kDiamondGlyph && !double_byte) return kDiamondGlyph;
    return face_has_lines ? 0 : line_glyph_code(c, double_byte);
}

char print_stand_in(int code) {
    if (code == kDiamondGlyph) return '*';
    if (code >= 146 && code <= 150) return '-';
    if (code == 155) return '|';
    return '+';
}

} // namespace

void VtView::DrawRun(const std::uint8_t* text, int x, int y, int count,
                     std::uint16_t attribute_word) {
    const bool face_has_lines = line_drawing_face_ && !screen_->direct_addressing();
    const bool double_byte = double_byte_display();
    const int width = run_cell_width_ > 0 ? run_cell_width_ : cell_width_;
    int stretch = 0;
    int stretch_x = x;
    for (int i = 0; i < count; ++i) {
        const int code = drawn_glyph_code(text[i], double_byte, face_has_lines);
        if (code == 0) {
            if (stretch == 0) stretch_x = x + i * width;
            ++stretch;
            continue;
        }
        TextRun(text + i - stretch, stretch_x, y, stretch);
        stretch = 0;
        DrawLineGlyph(code, x + i * width, y, attribute_word);
    }
    TextRun(text + count - stretch, stretch_x, y, stretch);
}

std::string VtView::PrintableText(std::span<const std::uint8_t> text, bool double_byte) {
    std::string shown;
    shown.reserve(text.size());
    for (const std::uint8_t c : text) {
        const int code = drawn_glyph_code(c, double_byte, false);
        shown.push_back(code != 0 ? print_stand_in(code) : static_cast<char>(c));
    }
    return shown;
}

void VtView::PrintRun(const std::uint8_t* text, int x, int y, int count) {
    if (count <= 0) return;
    const std::string shown = PrintableText({text, std::size_t(count)}, double_byte_display());
    TermView::PrintRun(reinterpret_cast<const std::uint8_t*>(shown.data()), x, y, count);
}

// The pen is kept while the DC is held and made again only for a new colour; the object it
// first replaced goes back when the DC is released.
void TermView::SelectPen(COLORREF colour) {
    if (line_pen_ != nullptr && line_pen_colour_ == colour) return;
    HPEN pen = CreatePen(PS_SOLID, 2, colour);
    HGDIOBJ replaced = SelectObject(dc_, pen);
    if (line_pen_ == nullptr)
        pen_replaced_ = replaced;
    else
        DeleteObject(line_pen_);
    line_pen_ = pen;
    line_pen_colour_ = colour;
}

void TermView::DrawLineGlyph(int code, int x, int y, std::uint16_t) {
    if (dc_ == nullptr) return;
    // The run's colours are set: reversed or selected cells already have them swapped.
    SelectPen(run_text_);
    const std::uint8_t space = ' ';
    TextRun(&space, x, y, 1);

    const int w = run_cell_width_ > 0 ? run_cell_width_ : cell_width_;
    const int h = cell_height_;
    const int x0 = x + 1;
    const int y0 = y + 1;
    const int mx = w / 2 - (w % 2 == 0 ? 1 : 0);
    const int my = h / 2 - (h % 2 == 0 ? 1 : 0);
    const int cx = x0 + mx;
    const int cy = y0 + my;
    const int left = x0;
    const int right = x0 + w - 1;
    const int top = y0;
    const int bottom = y0 + h - 2;

    auto line = [&](int ax, int ay, int bx, int by) {
        MoveToEx(dc_, ax, ay, nullptr);
        LineTo(dc_, bx, by);
    };
    auto corner = [&](int edge_x, int edge_y) {
        const POINT points[3] = {{edge_x, cy}, {cx, cy}, {cx, edge_y}};
        Polyline(dc_, points, 3);
    };
    auto horizontal = [&](int row) { line(left, row, right, row); };
    auto vertical = [&] { line(cx, top, cx, bottom); };

    switch (code) {
    case 141:
        corner(left, top);
        break; // lower-right corner
    case 142:
        corner(left, bottom);
        break; // upper-right corner
    case 143:
        corner(right, bottom);
        break; // upper-left corner
    case 144:
        corner(right, top);
        break; // lower-left corner
    case 145:
        vertical();
        horizontal(cy);
        break;
    case 146:
        horizontal(y0);
        break;
    case 147:
        horizontal(y0 + (h > 12 ? 3 : 2));
        break;
    case 148:
        horizontal(cy);
        break;
    case 149:
        horizontal(y0 + h - (h > 12 ? 5 : 4));
        break;
    case 150:
        horizontal(y0 + h - 2);
        break;
    case 151: // left tee
        vertical();
        line(cx, cy, right, cy);
        break;
    case 152: // right tee
        vertical();
        line(cx, cy, left, cy);
        break;
    case 153: // bottom tee
        horizontal(cy);
        line(cx, cy, cx, top);
        break;
    case 154: // top tee
        horizontal(cy);
        line(cx, cy, cx, bottom);
        break;
    case 155:
        vertical();
        break;
    case kDiamondGlyph: {
        const int half = std::max(1, std::min(mx, my) - 1);
        const POINT points[4] = {
            {cx, cy - half}, {cx + half, cy}, {cx, cy + half}, {cx - half, cy}};
        HBRUSH brush = CreateSolidBrush(run_text_);
        HGDIOBJ replaced = SelectObject(dc_, brush);
        Polygon(dc_, points, 4);
        SelectObject(dc_, replaced);
        DeleteObject(brush);
        break;
    }
    default:
        break;
    }
}

} // namespace trmvue32
