// Libraries a screen file names (its SlideShow wait library) are loaded only by plain
// name, so that the platform finds them in the suite's library directories alone.
#pragma once

#include <string_view>

namespace regwiz {

// A bare module name ("SLIDES32" or "SLIDES32.DLL"): no drive, separator or "..".
bool screen_library_name_allowed(std::string_view name);

} // namespace regwiz
