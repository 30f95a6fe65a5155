// The repaint rule of SetWindowPos.
#include "position_repaint.h"

namespace kvt::user {
namespace {

LONG width(const RECT& r) {
    return r.right - r.left;
}
LONG height(const RECT& r) {
    return r.bottom - r.top;
}

} // namespace

RepaintPlan repaint_after(const PositionChange& c) {
    RepaintPlan plan;
    const bool sized =
        width(c.new_window) != width(c.old_window) || height(c.new_window) != height(c.old_window);
    const bool moved =
        c.new_window.left != c.old_window.left || c.new_window.top != c.old_window.top;
    // What a hidden window covered must be drawn again.
    if (c.flags & SWP_HIDEWINDOW) plan.parent_where_it_was = true;
    if (c.flags & SWP_NOREDRAW) return plan;

    const bool client_sized =
        width(c.new_client) != width(c.old_client) || height(c.new_client) != height(c.old_client);
    // A top-level window keeps its pixels at the same place in its surface, so a client area
    // that moved inside the frame is drawn again, as is a child that moved: only the top-level
    // surface holds pixels, and they stayed where the child was.
    const bool client_shifted =
        c.new_client.left - c.new_window.left != c.old_client.left - c.old_window.left ||
        c.new_client.top - c.new_window.top != c.old_client.top - c.old_window.top;
    if ((c.flags & SWP_SHOWWINDOW) || (c.was_visible && (c.top_level ? client_shifted : moved))) {
        plan.whole = RepaintPlan::Whole::with_descendants;
    } else if (client_sized) {
        const bool redraw_all =
            ((c.class_style & CS_HREDRAW) && width(c.new_client) != width(c.old_client)) ||
            ((c.class_style & CS_VREDRAW) && height(c.new_client) != height(c.old_client));
        if (redraw_all) {
            plan.whole = RepaintPlan::Whole::unless_clipped;
        } else {
            // Only what the window gained, with what lies on it there.
            RECT right{width(c.old_client), 0, width(c.new_client), height(c.new_client)};
            RECT bottom{0, height(c.old_client), width(c.new_client), height(c.new_client)};
            if (right.left < right.right) plan.gained.push_back(right);
            if (bottom.top < bottom.bottom) plan.gained.push_back(bottom);
        }
    }
    if ((moved || sized) && !c.top_level && c.was_visible) plan.parent_where_it_was = true;
    // A child's frame is drawn again where it moved or grew, after its parent's own repaint:
    // a parent restored from its icon fits its child to itself while that repaint is still to
    // come, and would cover the frame drawn at the resize.
    if ((moved || sized) && !c.top_level && c.visible_now &&
        !EqualRect(&c.new_window, &c.new_client))
        plan.frame_after_parent = true;
    return plan;
}

} // namespace kvt::user
