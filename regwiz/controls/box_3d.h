// The 3-D box the wizard's own controls draw themselves with: a light top-left edge and a
// dark bottom-right one when raised, the other way round when sunken.
#pragma once

#include "win/gdi.h"

namespace regwiz {

inline constexpr COLORREF highlight_colour = 0xFFFFFF;
inline constexpr COLORREF face_colour = 0xC0C0C0;
inline constexpr COLORREF shadow_colour = 0x808080;

void draw_3d_box(HDC dc, bool raised, int x, int y, int w, int h, bool fill);

} // namespace regwiz
