// Text carried from one code page to another (a pane's or a list's and the clipboard's), through
// UTF-16.
#pragma once

#include "win/kernel.h"

#include <string>
#include <string_view>

namespace netutil {

// A character the target lacks becomes its default character; text that cannot be read in
// `from` comes back unchanged.
std::string text_in_code_page(std::string_view text, UINT from, UINT to);

} // namespace netutil
