// Window restoring, the About box and the pixel checks of the network utilities' walks.
#include "walk_support.h"

#include "testing/desktop_walk.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace netutil_test {

using kvt::testing::ScreenRect;
using kvt::testing::Screenshot;
using namespace std::chrono_literals;

namespace {

// Finds windows by title in the X window tree, drives the About box from the keyboard and judges a
// window by the pixels of its screenshot. The two tree walks differ on purpose: one takes the
// first window whose title begins with the text, mapped or not, the other gathers viewable windows
// with exactly that title. The checks return their findings as text instead of asserting, so an
// empty result means that no fault was found.
Display* display_of(kvt::testing::XInput& x) {
    return static_cast<Display*>(x.display());
}

// A window without a name gives an empty string. Xlib allocates the name, so it is copied and then
// released with XFree.
std::string title_of(Display* d, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Depth-first: a child's own title is tried before its descendants, and the first match ends the
// search. The rfind from position 0 matches only at the start, so "About " finds "About Finger"
// but not "The About box".
Window find_titled(Display* d, Window under, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = title_of(d, children[i]).rfind(title, 0) == 0 ? children[i]
                                                              : find_titled(d, children[i], title);
    // Xlib allocates the child list at each level, and each level frees its own once the recursion
    // below it is done.
    if (children) XFree(children);
    return found;
}

void collect_shown(Display* d, Window under, const std::string& title,
                   std::vector<unsigned long>& found) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // Passing over a window that is not viewable drops its whole subtree too, which loses
        // nothing: no descendant of an unmapped window can be viewable.
        if (!XGetWindowAttributes(d, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        // A match is not searched further, so a titled window inside another of the same title is
        // not counted twice.
        if (title_of(d, children[i]) == title)
            found.push_back(children[i]);
        else
            collect_shown(d, children[i], title, found);
    }
    if (children) XFree(children);
}

} // namespace

unsigned long find_any_window(kvt::testing::XInput& x, const std::string& title) {
    Display* d = display_of(x);
    return d ? find_titled(d, DefaultRootWindow(d), title) : 0;
}

std::vector<unsigned long> shown_windows(kvt::testing::XInput& x, const std::string& title) {
    std::vector<unsigned long> found;
    if (Display* d = display_of(x)) collect_shown(d, DefaultRootWindow(d), title, found);
    return found;
}

void ask_manager_to_activate(kvt::testing::XInput& x, unsigned long window) {
    Display* d = display_of(x);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2; // from a pager, for the user
    // The message goes to the root window with the substructure masks because the window manager
    // listens there; the window to activate is only named inside it.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &message);
    // Without the flush the request could stay in Xlib's output buffer while the caller waits for
    // its effect.
    XFlush(d);
}

std::string about_box_fault(kvt::testing::XInput& x, const std::string& title,
                            bool window_manager) {
    x.key("h", true);
    x.key("a");
    // Any about box, so that one with the wrong title is named and closed all the same.
    const unsigned long box = x.wait_for_window("About ", 10s);
    if (!box) return "no about box opened";
    std::string fault;
    const std::string shown = title_of(display_of(x), box);
    // A wrong title is only noted here, so that the box is still closed below; a later failure is
    // returned in its place.
    if (shown != title) fault = "the about box is titled \"" + shown + "\"";
    const ScreenRect area = x.area(box);
    // Without a window manager to pass the focus on, keys go to the window under the pointer, so
    // it must rest on the box before Return is pressed.
    x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    if (window_manager && !x.wait_for_focus(box, 10s)) return "the about box has no keyboard";
    x.key("Return");
    if (!x.wait_gone("About ", 10s)) return "Enter did not close the about box";
    return fault;
}

std::vector<std::string> faults_of_window(const Screenshot& shot, const ScreenRect& form) {
    std::vector<std::string> faults;
    if (shot.empty()) return {"no picture"};
    const ScreenRect whole{0, 0, shot.width, shot.height};
    if (kvt::testing::has_black_block(shot, whole, 24)) faults.push_back("an unpainted area");
    // The frame's outer line is light grey or white, never the black of no frame.
    if (shot.at(1, shot.height / 2) == 0 || shot.at(shot.width - 2, shot.height / 2) == 0)
        faults.push_back("no frame at the window's sides");
    const ScreenRect caption_band{0, 6, shot.width, 10};
    // Either caption colour will do, dark blue or grey, if it fills 40% of the band: of 300 by 10
    // pixels, 1200 must have the same one of the two.
    if (std::max(kvt::testing::share_of(shot, caption_band, 0x000080),
                 kvt::testing::share_of(shot, caption_band, 0x808080)) < 0.4)
        faults.push_back("no caption");
    const ScreenRect menu_bar{0, 24, shot.width / 2, 16};
    // A bar of one colour has no item text on it, so at least two colours are asked for.
    if (kvt::testing::distinct_colours(shot, menu_bar) < 2 ||
        kvt::testing::dominant_colour(shot, menu_bar) != 0xC0C0C0)
        faults.push_back("no menu bar");
    // A form of zero width skips the checks of the controls.
    if (form.width > 0) {
        // Controls on the grey face, each edged by a white highlight and a dark grey shadow.
        if (kvt::testing::dominant_colour(shot, form) != 0xC0C0C0)
            faults.push_back("the controls' face is not grey");
        if (kvt::testing::share_of(shot, form, 0xFFFFFF) < 0.001 ||
            kvt::testing::share_of(shot, form, 0x808080) < 0.001)
            faults.push_back("no 3-D edges on the controls");
    }
    return faults;
}

bool shows_text(const Screenshot& shot, const ScreenRect& part) {
    if (shot.empty()) return false;
    int dark = 0;
    for (int y = part.y; y < part.y + part.height && y < shot.height; ++y)
        for (int x = part.x; x < part.x + part.width && x < shot.width; ++x)
            if ((shot.at(x, y) & 0xFF) < 0x40 && ((shot.at(x, y) >> 8) & 0xFF) < 0x40) ++dark;
    // The ground must be mostly white and at least 21 pixels dark, so a few stray dots do not pass
    // for text.
    return kvt::testing::dominant_colour(shot, part) == 0xFFFFFF && dark > 20;
}

} // namespace netutil_test
