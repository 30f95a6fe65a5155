// Finding windows and sending real input through XTest.
#include "testing/x_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace kvt::testing {
namespace {

// The header keeps the connection as a void*, so that its users do not get Xlib's names and macros
// with it.
Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

// Copies the name, since Xlib's buffer has to be freed here. A window without a name, or one
// already gone, gives an empty title.
std::string title_of(Display* display, Window w) {
    char* name = nullptr;
    if (XFetchName(display, w, &name) && name) {
        std::string title = name;
        XFree(name);
        return title;
    }
    return {};
}

// A window that goes away between the tree query and reading it (a dialog closing, a manager
// re-parenting) is an error on X; Xlib's default handler would end the test.
int ignore_vanished_windows(Display*, XErrorEvent*) {
    // Returning lets the failed call come back to its caller, which sees the failure in the result
    // and treats the window as absent.
    return 0;
}

bool titled(const std::string& shown, const std::string& title, TitleMatch match) {
    switch (match) {
    case TitleMatch::begins:
        // Searching backwards from position 0 can only match at the very start. An empty title
        // therefore matches every window here, as it does under contains.
        return shown.rfind(title, 0) == 0;
    case TitleMatch::contains:
        return shown.find(title) != std::string::npos;
    case TitleMatch::exact:
        return shown == title;
    }
    return false;
}

} // namespace

XInput::XInput(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    // Xlib has one error handler for the whole process, so this one also serves connections opened
    // elsewhere.
    if (display_) XSetErrorHandler(&ignore_vanished_windows);
}

XInput::~XInput() {
    if (display_) XCloseDisplay(dpy(display_));
}

bool XInput::has_xtest() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ && XTestQueryExtension(dpy(display_), &event, &error, &major, &minor);
}

// Searches depth first and returns the first match, so an outer window with a fitting title wins
// over those inside it. A window that is not viewable is skipped with all it holds, as nothing
// below it can be on the screen.
unsigned long XInput::find(unsigned long under, const std::string& title, TitleMatch match) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy(display_), Window(under), &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(dpy(display_), children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        if (titled(title_of(dpy(display_), children[i]), title, match))
            found = children[i];
        else
            found = find(children[i], title, match); // a manager's frame holds the client
    }
    if (children) XFree(children);
    return found;
}

bool XInput::has_window(const std::string& title, TitleMatch match) {
    return connected() && find(DefaultRootWindow(dpy(display_)), title, match) != 0;
}

unsigned long XInput::wait_for_window(const std::string& title, std::chrono::milliseconds bound,
                                      TitleMatch match) {
    if (!connected()) return 0;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The search comes before the check of the time, so even a bound of zero looks once.
    do {
        if (unsigned long w = find(DefaultRootWindow(dpy(display_)), title, match)) {
            // The frame is noted while the window still exists; once the client is destroyed there
            // is no way up from it to its frame. An older entry for the same frame is replaced, so
            // each frame is listed once.
            const unsigned long frame = frame_of(w);
            std::erase_if(frames_, [&](const Framed& f) { return f.frame == frame; });
            frames_.push_back({title_of(dpy(display_), w), w, frame});
            return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

// Answers for the windows remembered by wait_for_window and drops the entries that have become
// pointless: true from the lambda erases an entry. One whose window is still shown under a
// matching title stays but does not count, since has_window reports it.
bool XInput::frame_shown(const std::string& title, TitleMatch match) {
    auto viewable = [&](unsigned long w) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(dpy(display_), Window(w), &attributes) &&
               attributes.map_state == IsViewable;
    };
    bool shown = false;
    std::erase_if(frames_, [&](const Framed& framed) {
        if (!titled(framed.title, title, match)) return false;
        // A window still shown is found by its title; one that has another title now is
        // no longer the one asked about.
        if (viewable(framed.window))
            return !titled(title_of(dpy(display_), Window(framed.window)), title, match);
        // The window itself is no longer viewable. Where frame and window are the same there was
        // no manager's frame, so nothing can be left behind.
        const bool left = framed.frame != framed.window && viewable(framed.frame);
        shown = shown || left;
        return !left;
    });
    return shown;
}

bool XInput::wait_gone(const std::string& title, std::chrono::milliseconds bound,
                       TitleMatch match) {
    if (!connected()) return false;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The remembered frames are asked about only once no shown window matches. An entry whose
    // frame has gone too is erased on the way, so it cannot hold up a later wait for the same
    // title.
    while (has_window(title, match) || frame_shown(title, match)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool XInput::wait_for_focus(unsigned long window, std::chrono::milliseconds bound) {
    if (!connected()) return false;
    // Climbs from the focused window towards the root, because a program may give the focus to a
    // child of the window asked about.
    auto focus_inside = [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy(display_), &focus, &revert);
        const Window root_window = DefaultRootWindow(dpy(display_));
        // None (0) and PointerRoot are special focus values, not windows, and must not be passed
        // to XQueryTree.
        while (focus != 0 && focus != PointerRoot && focus != root_window) {
            if (focus == Window(window)) return true;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            // The focused window vanished during the climb. This round counts as unfocused, and
            // the next one asks for the focus afresh.
            if (!XQueryTree(dpy(display_), focus, &root, &parent, &children, &count)) return false;
            if (children) XFree(children);
            focus = parent;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!focus_inside()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

ScreenRect XInput::area(unsigned long window) {
    XWindowAttributes attributes{};
    // A window that has gone gives an area of all zeros.
    if (!XGetWindowAttributes(dpy(display_), Window(window), &attributes)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which under a manager is the
    // frame. Translating the window's own origin to the root gives the place on the screen.
    XTranslateCoordinates(dpy(display_), Window(window), DefaultRootWindow(dpy(display_)), 0, 0, &x,
                          &y, &child);
    return {x, y, attributes.width, attributes.height};
}

unsigned long XInput::frame_of(unsigned long window) {
    Window w = Window(window);
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // If a window vanishes on the way up, the last one reached is returned.
        if (!XQueryTree(dpy(display_), w, &root, &parent, &children, &count)) return w;
        if (children) XFree(children);
        // The climb ends at the child of the root; a parent of 0 means that w is the root itself.
        if (parent == root || parent == 0) return w;
        w = parent;
    }
}

void XInput::sync() {
    // Xlib buffers requests. This sends them and waits until the server has processed them, which
    // is not yet proof that a program has reacted.
    XSync(dpy(display_), False);
}

void XInput::destroy_window(unsigned long window) {
    XDestroyWindow(dpy(display_), ::Window(window));
    sync();
}

void XInput::move_pointer(int x, int y) {
    // Screen -1 means the one the pointer is on now.
    XTestFakeMotionEvent(dpy(display_), -1, x, y, CurrentTime);
    sync();
}

void XInput::click(int x, int y, int button) {
    move_pointer(x, y);
    XTestFakeButtonEvent(dpy(display_), unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(dpy(display_), unsigned(button), False, CurrentTime);
    sync();
    wait_for_buttons_up();
}

bool XInput::buttons_up() {
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(dpy(display_), DefaultRootWindow(dpy(display_)), &root, &child, &root_x, &root_y,
                  &x, &y, &mask);
    // The mask also reports modifiers such as Shift, which must not count as a held button.
    constexpr unsigned held = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    return (mask & held) == 0;
}

// Gives up silently after 5 seconds, so a pointer that stays held slows a test but does not hang
// it.
void XInput::wait_for_buttons_up() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!buttons_up() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void XInput::double_click(int x, int y) {
    // The second press follows the first at once, as a hand's does: the server stamps each
    // press with the time it takes it, and waiting for a manager that holds the first click
    // would stretch the pair beyond a double click.
    move_pointer(x, y);
    for (int press = 0; press < 2; ++press) {
        XTestFakeButtonEvent(dpy(display_), 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy(display_), 1, False, CurrentTime);
    }
    sync();
    wait_for_buttons_up();
}

void XInput::drag(int from_x, int from_y, int to_x, int to_y, const ScreenRect* watch) {
    move_pointer(from_x, from_y);
    XTestFakeButtonEvent(dpy(display_), 1, True, CurrentTime);
    sync();
    constexpr int steps = 4;
    for (int step = 1; step <= steps; ++step) {
        // Taken before the move, so that an effect drawn at once still shows as a difference.
        const std::string before = watch ? pixels_of(*watch) : std::string();
        // Multiplying before dividing makes the last step land exactly on the target: from 0 to 10
        // the stops are 2, 5, 7 and 10.
        move_pointer(from_x + (to_x - from_x) * step / steps,
                     from_y + (to_y - from_y) * step / steps);
        if (watch) wait_for_change(*watch, before);
    }
    XTestFakeButtonEvent(dpy(display_), 1, False, CurrentTime);
    sync();
    wait_for_buttons_up();
}

void XInput::key(const std::string& keysym, bool alt, bool control, bool shift) {
    Display* d = dpy(display_);
    auto code = [&](const char* name) { return XKeysymToKeycode(d, XStringToKeysym(name)); };
    const KeyCode main = code(keysym.c_str());
    // A name without a key on the server's keymap gives code 0, and nothing is sent, not even the
    // modifiers.
    if (!main) return;
    const KeyCode held[] = {alt ? code("Alt_L") : KeyCode(0),
                            control ? code("Control_L") : KeyCode(0),
                            shift ? code("Shift_L") : KeyCode(0)};
    // The modifiers go down before the key and come up after it, so that both its press and its
    // release carry them.
    for (KeyCode k : held)
        if (k) XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, main, True, CurrentTime);
    XTestFakeKeyEvent(d, main, False, CurrentTime);
    for (KeyCode k : held)
        if (k) XTestFakeKeyEvent(d, k, False, CurrentTime);
    sync();
}

void XInput::key_edge(const std::string& keysym, bool down) {
    Display* d = dpy(display_);
    if (const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str())))
        XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    sync();
}

void XInput::press_key(const std::string& keysym) {
    key_edge(keysym, true);
}

void XInput::release_key(const std::string& keysym) {
    key_edge(keysym, false);
}

bool XInput::wait_for_repeats(const std::vector<unsigned long>& windows, int count,
                              std::chrono::milliseconds bound) {
    // A second client may ask for a window's key presses without taking them from the window's
    // own: this connection hears those the windows are sent from now on.
    Display* d = dpy(display_);
    for (unsigned long w : windows) XSelectInput(d, w, KeyPressMask);
    sync();
    auto take_press = [&] {
        // Takes one press at a time from the queue without blocking, so each repeat is counted
        // once.
        XEvent event;
        for (unsigned long w : windows)
            if (XCheckTypedWindowEvent(d, w, KeyPress, &event)) return true;
        return false;
    };
    int seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (seen < count && std::chrono::steady_clock::now() < deadline) {
        if (take_press())
            ++seen;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Stops the reports, then empties the queue of presses already delivered; otherwise the next
    // call would count them as new repeats.
    for (unsigned long w : windows) XSelectInput(d, w, NoEventMask);
    sync();
    while (take_press()) {
    }
    return seen >= count;
}

// The raw bytes serve only to compare two pictures of the same area. A failed capture gives an
// empty string.
std::string XInput::pixels_of(const ScreenRect& area) {
    XImage* image = XGetImage(dpy(display_), DefaultRootWindow(dpy(display_)), area.x, area.y,
                              unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    if (!image) return {};
    std::string bytes(image->data, size_t(image->bytes_per_line) * size_t(image->height));
    XDestroyImage(image);
    return bytes;
}

// Any changed pixel ends the wait. After 2 seconds it returns all the same, so a key without
// visible effect costs time but does not fail.
void XInput::wait_for_change(const ScreenRect& area, const std::string& before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline && pixels_of(area) == before)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void XInput::key_seen(const std::string& keysym, const ScreenRect& watch, bool alt) {
    const std::string before = pixels_of(watch);
    key(keysym, alt);
    wait_for_change(watch, before);
}

void XInput::type(const std::string& text, const ScreenRect* watch) {
    // The three tables run in parallel: a position in either string picks the key's name. ':' is
    // at 16 in shifted, and names[16] is "semicolon", sent with Shift. A change to one table needs
    // the same change in the others.
    static const std::string shifted = "~!@#$%^&*()_+{}|:\"<>?";
    static const std::string plain = "`1234567890-=[]\\;',./";
    static const char* names[] = {
        "grave",     "1",         "2",          "3",           "4",
        "5",         "6",         "7",          "8",           "9",
        "0",         "minus",     "equal",      "bracketleft", "bracketright",
        "backslash", "semicolon", "apostrophe", "comma",       "period",
        "slash"};
    for (char c : text) {
        const std::string before = watch ? pixels_of(*watch) : std::string();
        // Letters and digits are their own keysym names. A capital is sent as the small letter
        // with Shift: 'A' becomes "a" with Shift held.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            const bool upper = std::isupper(static_cast<unsigned char>(c));
            key(std::string(1, char(std::tolower(static_cast<unsigned char>(c)))), false, false,
                upper);
        } else if (c == ' ') {
            key("space");
        } else if (c == '\r') {
            key("Return");
        } else if (c == '\t') {
            key("Tab");
        } else if (size_t at = plain.find(c); at != std::string::npos) {
            key(names[at]);
        } else if (size_t up = shifted.find(c); up != std::string::npos) {
            key(names[up], false, false, true);
        }
        if (watch) wait_for_change(*watch, before);
    }
}

} // namespace kvt::testing
