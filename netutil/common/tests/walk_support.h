// Test support for walking the network utilities as a user does on a private X server: a
// minimised window found and restored as a task list restores it, the About box reached from
// the keyboard, and the checks every walk makes of a window's pixels. Polling and the X
// clipboard are the shared walk helpers' (testing/desktop_walk.h).
#pragma once

#include "testing/screenshot_checks.h"
#include "testing/x_input.h"

#include <string>
#include <vector>

namespace netutil_test {

// A top-level window whose title begins with `title`, mapped or not (a minimised window is
// unmapped); 0 when there is none.
unsigned long find_any_window(kvt::testing::XInput& x, const std::string& title);
// The shown (viewable) top-level windows titled exactly `title`, frames looked through.
std::vector<unsigned long> shown_windows(kvt::testing::XInput& x, const std::string& title);
// Asks the window manager to activate (and so restore) the window, as a task list does.
void ask_manager_to_activate(kvt::testing::XInput& x, unsigned long window);

// Help > About from the keyboard (Alt+H, A) on the program whose window the pointer rests on:
// the box titled `title` opens and Enter closes it. Empty when so, else what went wrong.
std::string about_box_fault(kvt::testing::XInput& x, const std::string& title, bool window_manager);

// What every walked window shows, read from its pixels: the layer's own frame and caption (a
// window manager is asked for no decoration), a menu bar, grey controls with the light and
// dark lines of their 3-D edges, and no black block where nothing was painted. `form` is the
// part (relative to the window) that holds the controls. Each fault as a readable line.
std::vector<std::string> faults_of_window(const kvt::testing::Screenshot& shot,
                                          const kvt::testing::ScreenRect& form);

// Whether a part of the picture holds drawn text: dark pixels on a white ground.
bool shows_text(const kvt::testing::Screenshot& shot, const kvt::testing::ScreenRect& part);

} // namespace netutil_test
