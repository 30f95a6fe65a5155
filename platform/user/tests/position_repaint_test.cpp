// The repaint rule of SetWindowPos alone: for each kind of change, what the window, its
// parent and its frame must draw again.
#include "position_repaint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvt::user::PositionChange;
using kvt::user::repaint_after;
using kvt::user::RepaintPlan;
using Whole = RepaintPlan::Whole;

namespace {

// A child 100x80 at (10,10) with a 2-pixel border, and a top-level window 300x200 at
// (50,50) with a frame of 4 and a caption of 20.
constexpr RECT child_window{10, 10, 110, 90}, child_client{12, 12, 108, 88};
// The client starts 4 in from the left and 24 down, frame plus caption, and measures 292x172. The
// child's client measures 96x76. Strips expected in the table begin at these old client sizes.
constexpr RECT top_window{50, 50, 350, 250}, top_client{54, 74, 346, 246};

// All four edges shift together, so the size stays the same.
RECT moved_by(RECT r, LONG dx, LONG dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
// The top left corner stays put and only the right and bottom edges move; negative amounts shrink.
// Growing window and client by the same amounts keeps the frame's thickness, so the change reads
// as a pure resize.
RECT grown_by(RECT r, LONG dx, LONG dy) {
    return {r.left, r.top, r.right + dx, r.bottom + dy};
}

// The old placement is always one of the two fixed windows above, chosen by top_level, so a row
// states only where the window ends up. A caller must derive the new rectangles from the matching
// pair, or the change would mix two windows.
PositionChange change(bool top_level, RECT new_window, RECT new_client, UINT flags = 0,
                      bool was_visible = true, DWORD class_style = 0) {
    PositionChange c;
    c.old_window = top_level ? top_window : child_window;
    c.old_client = top_level ? top_client : child_client;
    c.new_window = new_window;
    c.new_client = new_client;
    c.flags = flags;
    c.was_visible = was_visible;
    // Hiding wins over showing, and with neither flag the visibility carries over. A hidden window
    // with SWP_SHOWWINDOW becomes visible, while a hidden child moved with flags 0 stays hidden.
    c.visible_now = (was_visible || (flags & SWP_SHOWWINDOW)) && !(flags & SWP_HIDEWINDOW);
    c.top_level = top_level;
    c.class_style = class_style;
    return c;
}

// change() fills in the bordered child's client, so the old client is overwritten with the window
// rectangle. Client and window then coincide before and after, going from 100x80 to 110x80, which
// leaves the strip {100, 0, 110, 80} and no frame.
PositionChange frameless_child_grown() {
    PositionChange c = change(false, grown_by(child_window, 10, 0), grown_by(child_window, 10, 0));
    c.old_client = child_window;
    return c;
}

// One row of the table: a change, and the plan it must produce field by field.
struct Case {
    std::string name;
    PositionChange change;
    Whole whole;
    // In client coordinates, the right strip before the bottom one. Growing 292x172 by 20 and 10
    // gives {292, 0, 312, 182} and {0, 172, 312, 182}, which overlap in the new corner.
    std::vector<RECT> gained;
    bool parent_where_it_was;
    // Needs both a frame and a parent that draws: the bordered child sets it when moved or grown,
    // the frameless one does not.
    bool frame_after_parent;
};

// Neighbouring rows often differ in one input, such as a flag, a class style or the visibility, so
// a failing row points at the condition that decides it.
const std::vector<Case> cases = {
    {"a top-level window moved keeps its pixels",
     change(true, moved_by(top_window, 30, 5), moved_by(top_client, 30, 5)),
     Whole::none,
     {},
     false,
     false},
    {"a child moved is drawn whole, and its parent where it was",
     change(false, moved_by(child_window, 30, 5), moved_by(child_client, 30, 5)),
     Whole::with_descendants,
     {},
     true,
     true},
    {"a hidden child moved draws nothing of its own",
     change(false, moved_by(child_window, 30, 5), moved_by(child_client, 30, 5), 0, false),
     Whole::none,
     {},
     false,
     false},
    {"a window shown is drawn whole",
     change(true, top_window, top_client, SWP_SHOWWINDOW, false),
     Whole::with_descendants,
     {},
     false,
     false},
    {"a child hidden leaves its parent to draw what it covered",
     change(false, child_window, child_client, SWP_HIDEWINDOW),
     Whole::none,
     {},
     true,
     false},
    {"a child hidden without redrawing still uncovers its parent",
     change(false, child_window, child_client, SWP_HIDEWINDOW | SWP_NOREDRAW),
     Whole::none,
     {},
     true,
     false},
    {"nothing is drawn for a move without redrawing",
     change(false, moved_by(child_window, 30, 5), moved_by(child_client, 30, 5), SWP_NOREDRAW),
     Whole::none,
     {},
     false,
     false},
    {"a top-level window grown draws only what its client area gained",
     change(true, grown_by(top_window, 20, 10), grown_by(top_client, 20, 10)),
     Whole::none,
     {{292, 0, 312, 182}, {0, 172, 312, 182}},
     false,
     false},
    {"a window grown only in width gains a strip on the right",
     change(true, grown_by(top_window, 20, 0), grown_by(top_client, 20, 0)),
     Whole::none,
     {{292, 0, 312, 172}},
     false,
     false},
    {"a window shrunk gains nothing",
     change(true, grown_by(top_window, -20, -10), grown_by(top_client, -20, -10)),
     Whole::none,
     {},
     false,
     false},
    {"a class that redraws on a width change draws all when the width changes",
     change(true, grown_by(top_window, 20, 0), grown_by(top_client, 20, 0), 0, true, CS_HREDRAW),
     Whole::unless_clipped,
     {},
     false,
     false},
    {"a class that redraws on a height change gains strips when only the width changes",
     change(true, grown_by(top_window, 20, 0), grown_by(top_client, 20, 0), 0, true, CS_VREDRAW),
     Whole::none,
     {{292, 0, 312, 172}},
     false,
     false},
    {"a top-level window whose client area moved in its frame is drawn whole",
     change(true, top_window, {54, 94, 346, 246}, SWP_FRAMECHANGED),
     Whole::with_descendants,
     {},
     false,
     false},
    {"a child grown gains its strips and redraws its frame after its parent",
     change(false, grown_by(child_window, 10, 0), grown_by(child_client, 10, 0)),
     Whole::none,
     {{96, 0, 106, 76}},
     true,
     true},
    {"a child without a frame grown has no frame to redraw",
     frameless_child_grown(),
     Whole::none,
     {{100, 0, 110, 80}},
     true,
     false},
};

TEST(PositionRepaint, EachChangeDrawsWhatItUncoveredOrGained) {
    for (const Case& c : cases) {
        // Adds the row's name to a failure, since the checks below are the same for each row.
        SCOPED_TRACE(c.name);
        const RepaintPlan plan = repaint_after(c.change);
        EXPECT_EQ(plan.whole, c.whole);
        // The loop below indexes both lists by the same i, so a differing count has to stop the
        // test here. Rows after the failing one are then not run.
        ASSERT_EQ(plan.gained.size(), c.gained.size());
        for (size_t i = 0; i < c.gained.size(); ++i)
            EXPECT_TRUE(EqualRect(&plan.gained[i], &c.gained[i])) << i;
        EXPECT_EQ(plan.parent_where_it_was, c.parent_where_it_was);
        EXPECT_EQ(plan.frame_after_parent, c.frame_after_parent);
    }
}

} // namespace
