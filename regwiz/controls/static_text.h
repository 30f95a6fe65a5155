// StaticText: a static control with a 3-D frame, showing a spinner's value on screens.
// Style 0x200 draws one sunken box, 0x100 one raised box, neither a sunken box with a
// raised one inside; the low style bits align the text (left, centre, right).
#pragma once

#include "win/user.h"

namespace regwiz {

inline constexpr UINT static_text_sunken = 0x200;
inline constexpr UINT static_text_raised = 0x100;

// Registers "StaticText" for the instance unless it is registered already; FALSE on failure.
BOOL RegisterStaticTextClass(HINSTANCE instance);

} // namespace regwiz
