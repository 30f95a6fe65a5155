// Polling, files and the X clipboard read from outside, and the look of a window in a
// screenshot.
#include "testing/desktop_walk.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Status) would rename its declarations.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace kvt::testing {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The clock is checked before each try, so a slow done() can overrun the bound.
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last try, for a condition that came true during the final sleep; with a zero bound it is
    // the only one.
    return done();
}

std::string file_text(const std::string& path) {
    // Binary, so the bytes come back untouched. A stream that did not open yields no characters,
    // hence the empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string clipboard_text(const std::string& display_name, std::chrono::milliseconds bound) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return {};
    // Never mapped, so nothing shows on the screen. It exists to own the property the answer is
    // written to and to receive the event announcing it.
    const Window asker =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom into = XInternAtom(display, "KVT_WALK_PASTE", False);
    // Only a request: the clipboard's owner converts the text, stores it in the property `into` on
    // asker, and SelectionNotify reports the outcome.
    XConvertSelection(display, clipboard, utf8, into, asker, CurrentTime);
    XFlush(display);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (bool answered = false; !answered && std::chrono::steady_clock::now() < deadline;) {
        // XNextEvent blocks on an empty queue, so it is called only when XPending reports an
        // event; otherwise a silent owner would hold the walk past the bound.
        while (!answered && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify || event.xselection.requestor != asker) continue;
            answered = true;
            // answered is already true, so this ends the outer loop as well and the text stays
            // empty.
            if (event.xselection.property == 0) break; // refused, or nobody owns it
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so 1 << 20 allows 4 MiB. Only format 8, plain bytes,
            // is taken as text.
            if (XGetWindowProperty(display, asker, into, 0, 1 << 20, True, AnyPropertyType, &type,
                                   &format, &count, &after, &data) == Success &&
                data && format == 8)
                text.assign(reinterpret_cast<char*>(data), count);
            // Xlib allocated the buffer, and it is freed even when its format was not accepted.
            if (data) XFree(data);
        }
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(display, asker);
    XCloseDisplay(display);
    return text;
}

std::vector<std::string> faults_of_look(const Screenshot& shot, bool menu_bar) {
    std::vector<std::string> faults;
    // The strips below are placed from the size. At the least height, 40, mid_y is 20 and the left
    // strip runs from 0 to 40, just inside the picture.
    if (shot.width < 60 || shot.height < 40) {
        faults.push_back("the window is " + std::to_string(shot.width) + "x" +
                         std::to_string(shot.height));
        return faults;
    }
    const int mid_y = shot.height / 2, mid_x = shot.width / 2;
    // A raised 3-D frame: a highlight line near its top-left, a shadow line near its
    // bottom-right.
    if (share_of(shot, {0, mid_y - 20, 4, 40}, 0xFFFFFF) < 0.2)
        faults.push_back("no highlight on the frame's left edge");
    if (share_of(shot, {mid_x - 20, shot.height - 4, 40, 4}, 0x808080) < 0.2)
        faults.push_back("no shadow on the frame's bottom edge");
    const ScreenRect caption{8, 6, shot.width - 80, 12};
    // One of the two colours must fill 40% of the strip by itself; the shares are not added up.
    if (std::max(share_of(shot, caption, 0x000080), share_of(shot, caption, 0x808080)) < 0.4)
        faults.push_back("no caption band");
    if (menu_bar) {
        const ScreenRect bar{4, 24, shot.width / 2, 16};
        // A second colour is required because a bar of bare grey would mean that no titles were
        // drawn.
        if (dominant_colour(shot, bar) != 0xC0C0C0 || distinct_colours(shot, bar) < 2)
            faults.push_back("no menu bar with titles");
    }
    // Leaves out 4 pixels on every side: a 200x100 window is searched over 192x92 from (4, 4).
    if (has_black_block(shot, {4, 4, shot.width - 8, shot.height - 8}, 16))
        faults.push_back("a black block: an area nobody painted");
    return faults;
}

bool shows_raised_edge(const Screenshot& shot, const ScreenRect& control) {
    // Both strips are 3 pixels high and stop 4 pixels short of the corners, where the edges meet.
    // A control at (10, 20) sized 75x23 is read at x 14 to 80, in rows 20 to 22 and 40 to 42.
    const ScreenRect top{control.x + 4, control.y, control.width - 8, 3};
    const ScreenRect bottom{control.x + 4, control.y + control.height - 3, control.width - 8, 3};
    return share_of(shot, top, 0xFFFFFF) >= 0.25 && share_of(shot, bottom, 0x808080) >= 0.25;
}

ScreenOnFailure::~ScreenOnFailure() {
    // Runs on leaving the scope, so a failed ASSERT that returns early is caught too. x_ is a
    // reference: the XInput must outlive this object.
    if (::testing::Test::HasFailure()) capture(x_, {0, 0, 1024, 768}).save_ppm(path_);
}

} // namespace kvt::testing
