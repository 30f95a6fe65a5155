// What the character-set window shows: its panes (control codes, the printable host codes and,
// for the VT family with a second host-to-PC table, the right half), the entry behind each cell,
// the cell geometry and the frame's measurements.
#pragma once

#include "kbdlay32.h"

namespace kbdlay32 {

enum class CharSetPane { c0, left, right };

inline constexpr int cells_per_column = 16;

// The number of cells and columns of a pane in a family.
int PaneCellCount(CharSetPane pane, int family);
inline int PaneColumns(CharSetPane pane, int family) {
    return PaneCellCount(pane, family) / cells_per_column;
}

// The character entry sent or dragged for a cell; the byte it shows is its value.
KEYMAPENTRY CellEntry(const KEYMAPRECORD& record, CharSetPane pane, int cell);

// Cell sizes of a family: VT fixed, PC ANSI from the PC font.
struct CellMetrics {
    int width;
    int c0_width;
    int height;
};
CellMetrics FamilyCellMetrics(int family, int pc_char_width, int pc_char_height);

// The rectangle framed around cell i of a pane whose cells are width x height.
RECT CellFrame(int cell, int width, int height);
// The cell under a point of a pane, or -1.
int CellAt(POINT point, int width, int height, int cell_count);

// Where the frame puts its panes (client coordinates) and how big the window is.
struct CharSetGeometry {
    bool three_panes;
    RECT c0, left, right; // right is empty without a right pane
    int window_width;
    int window_height; // without the caption and menu
};
CharSetGeometry FrameGeometry(const KEYMAPRECORD& record, const CellMetrics& cells);
inline constexpr int pane_top = 44;

// The string naming a national set in the frame's label.
UINT NationalSetNameId(int national_set);

} // namespace kbdlay32
