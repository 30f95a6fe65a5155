// What a window must draw again after SetWindowPos changed its place, size or visibility:
// the rule alone, from the rectangles before and after, so that it can be read and tested
// apart from the moving.
#pragma once

#include "win/user.h"

#include <vector>

namespace kvt::user {

// The change as SetWindowPos carried it out. Rectangles are in the parent's client
// coordinates (the screen's for a top-level window).
struct PositionChange {
    RECT old_window{}, old_client{};
    RECT new_window{}, new_client{};
    UINT flags = 0; // as carried out: SWP_SHOWWINDOW and SWP_HIDEWINDOW only when they changed it
    bool was_visible = false;
    bool visible_now = false;
    bool top_level = false;
    DWORD class_style = 0; // CS_HREDRAW and CS_VREDRAW count
};

struct RepaintPlan {
    // The whole window: with every visible descendant, or with those its style does not clip.
    enum class Whole { none, with_descendants, unless_clipped };
    Whole whole = Whole::none;
    // Parts of the client area it gained (client coordinates), with what lies on them.
    std::vector<RECT> gained;
    // The parent draws again where the window was.
    bool parent_where_it_was = false;
    // A child's frame is drawn again after its parent's repaint.
    bool frame_after_parent = false;
};

RepaintPlan repaint_after(const PositionChange& change);

} // namespace kvt::user
