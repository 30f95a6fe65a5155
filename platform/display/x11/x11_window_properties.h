// The properties by which a window manager knows a window: no decoration of its own (the
// window draws its frame), the program and suite it belongs to, its process and host, the
// protocols it speaks, what kind of window it is and which window it stays with.
#pragma once

#include "display/x11/x11_connection.h"
#include "display/x11/x11_window_role.h"

#include <X11/Xlib.h>
#include <cstdint>
#include <vector>

namespace kvt::display::x11 {

// The class every window of the suite carries in WM_CLASS beside the program's name.
inline constexpr char suite_class[] = "Kvt";

// Set once, before the window is first mapped.
void describe_window(Connection& connection, ::Window xid, WindowRole role);
// WM_TRANSIENT_FOR: the owner's X window, or none.
void set_transient_for(Connection& connection, ::Window xid, ::Window owner);

// _NET_WM_ICON's cardinals for an icon image: width, height, then 0xAARRGGBB rows. Straight
// alpha as the icon has it, else opaque but where the AND mask lets the background through.
std::vector<long> net_wm_icon_cardinals(int width, int height, bool has_alpha,
                                        const std::vector<uint32_t>& image,
                                        const std::vector<uint8_t>& and_mask);
// Sets _NET_WM_ICON (the cardinals) or removes it (none).
void set_icon(Connection& connection, ::Window xid, const std::vector<long>& cardinals);

} // namespace kvt::display::x11
