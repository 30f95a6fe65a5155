// The cursor's state: position, clip rectangle, current cursor and show count.
#pragma once

#include "win/user.h"

namespace kvt::user {

POINT cursor_position();
// Moves the cursor as input does (clipped), without generating messages.
void move_cursor_to(POINT pt);

} // namespace kvt::user
