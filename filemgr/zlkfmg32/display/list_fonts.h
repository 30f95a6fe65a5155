// The list fonts (normal, italic, fixed-pitch), their metrics and logfont.fnt.
#pragma once

#include "win/user.h"

// The default fonts until logfont.fnt is read or a font is chosen.
void CreateDefaultListFonts(void);
void DeleteListFonts(void);
// 1 reads logfont.fnt, 0 runs the font dialog (offering only ANSI faces with bAnsiOnly); 1 when
// new fonts exist, else 0.
int ChooseListFont(int nMode, bool bAnsiOnly);
