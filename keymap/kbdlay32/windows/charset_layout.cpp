// The character-set window's cells and measurements.
#include "windows/charset_layout.h"
#include "windows/mapper_ids_b.h"

#include <array>

namespace kbdlay32 {
namespace {

// Turns cell numbers into codes, key map entries and pixels, without touching a window. Cells run
// down a column of sixteen and then on to the next, and the frame and the panes use the same
// functions, so drawing, hit testing and headings agree. The results depend on the family: VT
// cells have fixed sizes and show bytes from the host-to-PC tables, while PC ANSI cells are sized
// from the font and show the code itself.
constexpr int first_host_code = 0x20;

bool is_letter(int code) {
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

// A missing table or an index past its 128 entries gives 0, which a pane shows as an empty cell.
BYTE table_byte(LPBYTE table, int index) {
    return table && index < 128 ? table[index] : 0;
}

} // namespace

// Counts must be multiples of 16, as PaneColumns divides by the column height: 32 gives 2 columns,
// 96 gives 6 and 224 gives 14.
int PaneCellCount(CharSetPane pane, int family) {
    switch (pane) {
    case CharSetPane::c0:
        return 32;
    case CharSetPane::left:
        return family == KM_FAMILY_PCANSI ? 224 : 96;
    case CharSetPane::right:
        return 96;
    }
    return 0;
}

// In the left pane cell 65 stands for 0x20 + 65 = 97, 'a'. The Caps Lock flag goes on lower-case
// letters only in PC ANSI, but on both cases in VT, where the code is tested and not the
// translated byte. The right table is indexed by the code without its top bit: cell 0, under
// heading A, reads index 0x20.
KEYMAPENTRY CellEntry(const KEYMAPRECORD& record, CharSetPane pane, int cell) {
    const int code = first_host_code + cell;
    switch (pane) {
    case CharSetPane::c0:
        return KME_MAKE(KMK_CHARACTER, cell);
    case CharSetPane::left:
        if (record.family == KM_FAMILY_PCANSI)
            return KEYMAPENTRY(KME_MAKE(KMK_CHARACTER, code) |
                               (code >= 'a' && code <= 'z' ? KME_CAPS : 0));
        return KEYMAPENTRY(KME_MAKE(KMK_CHARACTER, table_byte(record.host_to_pc_left, code)) |
                           (is_letter(code) ? KME_CAPS : 0));
    case CharSetPane::right:
        return KME_MAKE(KMK_CHARACTER, table_byte(record.host_to_pc_right, code));
    }
    return 0;
}

CellMetrics FamilyCellMetrics(int family, int pc_char_width, int pc_char_height) {
    if (family == KM_FAMILY_PCANSI)
        return {pc_char_width + 4, 3 * pc_char_width + 4, pc_char_height + 2};
    return {10, 22, 14};
}

// Neighbouring frames share a border line. For cell 17 at 10 x 14 the result is (12, 14, 23, 29),
// and the next column begins at 22.
RECT CellFrame(int cell, int width, int height) {
    const int x = (cell / cells_per_column) * width + 3;
    const int y = (cell % cells_per_column) * height + 1;
    return RECT{x - 1, y - 1, x + width, y + height};
}

int CellAt(POINT point, int width, int height, int cell_count) {
    // Points left of the first frame are refused before dividing, since -1 / 10 is 0 and would
    // count as column 0. The size test avoids division by zero.
    if (width <= 0 || height <= 0 || point.x < 2 || point.y < 0) return -1;
    const int column = (point.x - 2) / width;
    const int row = point.y / height;
    if (row >= cells_per_column) return -1;
    const int cell = column * cells_per_column + row;
    return cell < cell_count ? cell : -1;
}

// With VT cells of 10, 22 and 14 the panes span x = 24 to 72, 78 to 142 and 148 to 212, in a
// window 228 wide, or 158 without the right pane.
CharSetGeometry FrameGeometry(const KEYMAPRECORD& record, const CellMetrics& cells) {
    CharSetGeometry g{};
    g.three_panes = record.family != KM_FAMILY_PCANSI && record.second_table_wanted;
    const int pane_height = cells_per_column * cells.height + 4;
    const int left_columns = PaneColumns(CharSetPane::left, record.family);
    const int c0_x = 24;
    const int left_x = c0_x + 2 * cells.c0_width + 10;
    g.c0 = RECT{c0_x, pane_top, c0_x + 2 * cells.c0_width + 4, pane_top + pane_height};
    g.left =
        RECT{left_x, pane_top, left_x + left_columns * cells.width + 4, pane_top + pane_height};
    if (g.three_panes) {
        const int right_x = c0_x + 2 * cells.c0_width + 20 + 6 * cells.width;
        g.right = RECT{right_x, pane_top, right_x + 6 * cells.width + 4, pane_top + pane_height};
        g.window_width =
            2 * cells.c0_width + 2 * (3 * cells.width + 10) + 20 + 24 + 6 * cells.width;
    } else {
        g.window_width = left_columns * cells.width + 2 * cells.c0_width + 54;
    }
    g.window_height = 10 + pane_top + cells_per_column * cells.height;
    return g;
}

UINT NationalSetNameId(int national_set) {
    static constexpr std::array<UINT, 17> names{
        IDS_CS_NORTH_AMERICAN, IDS_CS_BRITISH, IDS_CS_FRENCH,  IDS_CS_FR_CANADIAN,
        IDS_CS_DANISH,         IDS_CS_FINNISH, IDS_CS_GERMAN,  IDS_CS_DUTCH,
        IDS_CS_ITALIAN,        IDS_CS_SWISS,   IDS_CS_SWISS,   IDS_CS_SWEDISH,
        IDS_CS_NORWEGIAN,      IDS_CS_FRENCH,  IDS_CS_SPANISH, IDS_CS_MULTINATIONAL,
        IDS_CS_ISO_LATIN1};
    // The number is an index into the table, so the order of the names is fixed; some sets share a
    // name, such as 9 and 10. Numbers outside 0 to 16 get the multinational name.
    if (national_set < 0 || national_set >= int(names.size())) return IDS_CS_MULTINATIONAL;
    return names[size_t(national_set)];
}

} // namespace kbdlay32
