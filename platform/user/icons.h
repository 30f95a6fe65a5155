// Icon and cursor objects behind HICON and HCURSOR: the image (with an AND mask and XOR
// image, or 32-bit alpha), the hot spot, and for the system's cursors the shape a display
// maps to its own cursor.
#pragma once

#include "win/user.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kvt::user {

// The shapes of the standard cursors; a display backend shows its own cursor for each.
enum class CursorShape {
    none, // an application's own cursor: drawn from its image
    arrow,
    ibeam,
    wait,
    cross,
    up_arrow,
    size_nwse,
    size_nesw,
    size_we,
    size_ns,
    size_all,
    no,
    hand,
    app_starting,
    help,
};

// The same type for code that also includes Xlib, whose headers define CursorShape as a macro.
using PointerShape = CursorShape;

struct IconObject {
    bool is_icon = true;
    int width = 0;
    int height = 0;
    POINT hotspot{};
    bool has_alpha = false;
    // Straight (not premultiplied) 0xAARRGGBB with alpha, else 0x00RRGGBB XOR image.
    std::vector<uint32_t> image;
    std::vector<uint8_t> and_mask; // one byte a pixel: 1 where the screen shows through
    CursorShape shape = CursorShape::none;
    bool shared = false; // the system's, or loaded with LR_SHARED: never destroyed
};

using IconPtr = std::shared_ptr<IconObject>;

HICON insert_icon(IconPtr icon);
IconPtr find_icon(HICON handle);

// The shape a display shows for a cursor: CursorShape::none for a cursor with its own image
// (draw it from GetIconInfo), arrow for a null or unknown handle.
CursorShape cursor_shape(HCURSOR cursor);

// The system's icon or cursor for an IDI_* or IDC_* ordinal, or null.
HICON system_icon(WORD ordinal);
HCURSOR system_cursor(WORD ordinal);

// An icon or cursor from one RT_ICON / RT_CURSOR resource's bytes (for a cursor, the hot
// spot first); null when the bytes do not hold a valid image.
IconPtr icon_from_resource(std::span<const uint8_t> bits, bool is_icon);

} // namespace kvt::user
