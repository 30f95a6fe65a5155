// The one table from X keycodes (evdev code + 8) to set-1 scan codes, the extended bit and
// virtual keys, and the US layout's characters for TranslateMessage.
#pragma once

#include "win/user.h"

#include <optional>

namespace kvt::user {

struct KeyCode {
    BYTE scan = 0;
    bool extended = false;
    BYTE vk = 0;
    BYTE vk_without_numlock = 0; // keypad keys: the navigation key they are when Num Lock is off
};

std::optional<KeyCode> key_from_x_keycode(unsigned x_keycode);
// The virtual key a scan code (with the extended bit) stands for, 0 when none.
UINT vk_from_scan(UINT scan, bool extended);
// The scan code of a virtual key, 0 when none.
UINT scan_from_vk(UINT vk);

// The character a key makes under the key state: 0 for none, -ch for a dead key.
int character_for_key(UINT vk, const BYTE* key_state);

} // namespace kvt::user
