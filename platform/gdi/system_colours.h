// The system colours as the GDI sees them: the window system owns the table (GetSysColor)
// and hands the GDI a provider when it loads, so that COLOR_* + 1 brushes fill in its colours.
#pragma once

#include "win/types.h"

namespace kvt::gdi {

using SystemColourProvider = DWORD (*)(int index);

// Installs (or, with null, removes) the provider; without one, system colour brushes draw nothing.
void set_system_colour_provider(SystemColourProvider provider);
// The colour of COLOR_* index `index`; false when no provider is installed.
bool system_colour(int index, COLORREF& colour);

} // namespace kvt::gdi
