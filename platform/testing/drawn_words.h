// Words found on the screen by their picture, for walks that read what a window says: the words
// are drawn in the test's process with the layer's own fonts and looked for in a screenshot.
#pragma once

#include "testing/screenshot_checks.h"
#include "win/gdi.h"

#include <string>

namespace kvt::testing {

// Whether the picture shows `words` as a message box (or, on a list's white, a row) writes
// them. The words are the test's own; only their picture comes from the layer: drawn here in
// its system font (or the stock font given), dark on the background given (the letters'
// smoothed edges depend on it), their ink is looked for pixel for pixel anywhere in the
// picture (one letter changed does not match).
bool shows_words(const Screenshot& shot, const std::string& words,
                 COLORREF background = RGB(192, 192, 192), int stock_font = SYSTEM_FONT);

} // namespace kvt::testing
