// Text given to the clipboard by the utilities' Copy commands.
#pragma once

#include "win/user.h"

#include <string_view>

namespace netutil {

// Replaces the clipboard's content with `text` as CF_TEXT, the clipboard opened for `owner`;
// false when the clipboard or the memory cannot be had.
bool put_text_on_clipboard(HWND owner, std::string_view text);

} // namespace netutil
