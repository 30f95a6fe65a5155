// The list fonts (normal, italic, fixed-pitch), their metrics, logfont.fnt and the layout of a
// display after a font change.
#pragma once

#include "win/user.h"

// The default fonts until logfont.fnt is read or a font is chosen.
void CreateDefaultListFonts(void);
void DeleteListFonts(void);
// 1 reads logfont.fnt, 0 runs the font dialog; 1 when new fonts exist, else 0.
int ChooseListFont(int nMode);
// Geometry after a font change (while layouts are pending).
void LayoutDisplay(HWND hDisplay, int bRepaint);
// Title and child positions of a display in the list font.
void PlaceDisplayTitle(HWND hDisplay);
