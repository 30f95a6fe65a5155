// Damage: what has been drawn on a top-level window's surface and not shown yet. Every DC on
// a window adds what it drew; the window shows it when the last DC drawing on it is released,
// so a frame drawn under one held DC (its rows, the caret, the scroll bars) is one present
// of only what changed. All of these run with window_lock() held.
#pragma once

#include "gdi/region.h"
#include "win/types.h"

#include <span>
#include <vector>

namespace kvt::user {

void damage_dc_opened(HWND top);
// Adds what a DC drew (surface coordinates); true when no other DC is open on the window.
bool damage_dc_closed(HWND top, std::span<const RECT> drawn);
void add_damage(HWND top, const kvt::gdi::Region& area);
// The surface's pixels inside `moved` (where they land) came from (x - dx, y - dy): what
// waited to be shown there moves with them.
void move_damage(HWND top, const kvt::gdi::Region& moved, int dx, int dy);
// The window's pending damage as the rectangles to send, leaving none; nothing while a DC
// is still open on it.
std::vector<RECT> take_damage(HWND top, SIZE surface);

// The rectangles that show `damage` on a surface of `size`: its own rectangles when they
// are few, fewer and larger ones covering them when they are many, one box when the damage
// covers most of the surface.
std::vector<RECT> present_plan(const kvt::gdi::Region& damage, SIZE size);

} // namespace kvt::user
