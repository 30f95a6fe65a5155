// Line ends between the platform's clipboard text (CR LF, as Win32 programs write and read it)
// and the text of X selections (LF, as X programs write and read it).
#pragma once

#include <string>
#include <string_view>

namespace kvt::display::x11 {

// Each CR LF becomes LF; a lone CR or LF stays as it is.
std::string text_for_x(std::string_view clipboard_text);
// Each LF not already after a CR becomes CR LF.
std::string text_from_x(std::string_view x_text);

} // namespace kvt::display::x11
