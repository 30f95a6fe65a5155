// The key state tables: the asynchronous state (what the keyboard is doing now) and the
// thread's synchronous state (what the messages retrieved so far say), with the layer's own
// toggle state of the lock keys unless the display reports its indicators.
#pragma once

#include "win/user.h"

#include <array>

namespace kvt::user {

using KeyTable = std::array<BYTE, 256>;

// Called as a key event arrives (from the display or test injection).
void note_async_key(UINT vk, bool down);
// Called as a key or mouse-button message leaves the queue.
void note_retrieved_message(const MSG& msg);
// The modifier bits of mouse messages (MK_*) from the synchronous state.
WPARAM mouse_key_flags();
KeyTable sync_key_table();
// The asynchronous state of a key, with its left/right variant for modifiers.
void note_async_key_sided(UINT vk, UINT scan, bool extended, bool down);
bool async_key_down(UINT vk);
bool async_key_toggled(UINT vk);
// The display's lock indicators, at its start and at each change: from then on the toggle
// state of Caps Lock, Num Lock and Scroll Lock is theirs, in every thread's key state.
void note_lock_indicators(bool caps_lock, bool num_lock, bool scroll_lock);

} // namespace kvt::user
