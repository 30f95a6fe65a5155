// The menu bar's predefined bitmaps: what a maximized MDI child puts on its frame's bar in
// place of its own caption (its system menu at the left, its buttons at the right).
#pragma once

#include "win/types.h"

#define HBMMENU_SYSTEM (reinterpret_cast<HBITMAP>(1))
#define HBMMENU_MBAR_RESTORE (reinterpret_cast<HBITMAP>(2))
#define HBMMENU_MBAR_MINIMIZE (reinterpret_cast<HBITMAP>(3))
#define HBMMENU_MBAR_CLOSE (reinterpret_cast<HBITMAP>(5))
