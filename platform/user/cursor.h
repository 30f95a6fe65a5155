// The cursor's state: position, clip rectangle, current cursor and show count.
#pragma once

#include "icons.h"
#include "win/user.h"

namespace kvt::user {

POINT cursor_position();
// Moves the cursor as input does (clipped), without generating messages.
void move_cursor_to(POINT pt);

// The shape of the cursor SetCursor chose, for the display to show (CursorShape::none: an
// application's cursor, drawn from its image; a null cursor shows as the arrow).

} // namespace kvt::user
