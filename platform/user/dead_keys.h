// Dead keys: accents that the X keyboard layout marks as dead, remembered per key, and the
// composition of the next character with a pending accent in TranslateMessage.
#pragma once

#include "win/user.h"

#include <optional>
#include <string>

namespace kvt::user {

// What the display's layout says a key makes with the present Shift state: a dead keysym
// (the X dead_* range) makes the key dead, anything else makes it an ordinary key again.
void note_x_keysym(unsigned x_keycode, bool shifted, unsigned long keysym);

// The accent a dead key stands for, as a Unicode code point, for a key message's scan code
// (lParam bits 16..24) and Shift state; nothing when the key is not dead.
std::optional<char32_t> dead_key_accent(LPARAM key_lparam, bool shifted);

// The character an accent and a following character compose to; nothing when they do not.
std::optional<char32_t> compose_accent(char32_t accent, char32_t base);

// A code point in the ANSI code page, one WM_CHAR byte after another; empty when it has none.
std::string ansi_bytes(char32_t code_point);

// TranslateMessage's part: true when it has dealt with the key down (a dead key posted as
// WM_DEADCHAR/WM_SYSDEADCHAR, or a character composed with the pending accent).
bool translate_dead_key(const MSG& key_down, int character, bool shifted);

} // namespace kvt::user
