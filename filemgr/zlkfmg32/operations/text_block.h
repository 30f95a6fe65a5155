// The volume layer takes names and paths as moveable blocks holding a NUL-terminated text.
#pragma once

#include "win/types.h"

namespace zlkfmg32 {

// A moveable copy of the text with its NUL (nullptr when out of memory).
HGLOBAL text_block(const char* text);

} // namespace zlkfmg32
