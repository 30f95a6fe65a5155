// The user's path for tests: X windows by title, XTest input, pixels read from the server,
// openbox and the program under test as child processes of the test.
#include "terminal_user_path.h"
#include "window_manager.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Drives a program through its X windows and reads back what they show. A test starts openbox and
// then the program as child processes, and an XUser opens its own connection to the same display.
// XUser::find walks the window tree by title and returns a copy of the window's id and place,
// which the focus wait, the clicks and the pixel reads then work from; a window that moves later
// has to be found again. Waiting is done by polling against a deadline, and the children are ended
// and reaped by stop_process.
extern char** environ;

namespace kvt::testing {
namespace {

using namespace std::chrono_literals;

// The header keeps the connection as void* so that its users need no Xlib headers; the cast back
// is done here.
Display* display_of(void* handle) {
    return static_cast<Display*>(handle);
}

std::string title_of(Display* display, Window window) {
    std::string title;
    char* name = nullptr;
    // XFetchName allocates the name, so it is copied and freed; a window without one gives an
    // empty title.
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Depth first, children before their parent's later siblings: the program's own windows are
// found whether a window manager reparented them or not.
std::optional<Window> search(Display* display, Window from, const std::string& title_part) {
    XWindowAttributes attributes{};
    // IsViewable also requires every ancestor to be mapped, so a window inside a hidden parent
    // does not match. The walk still goes on into the children of a window that fails the test.
    if (XGetWindowAttributes(display, from, &attributes) && attributes.map_state == IsViewable &&
        title_of(display, from).find(title_part) != std::string::npos)
        return from;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, from, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    // XQueryTree lists children from the bottom of the stack to the top, so counting down tries
    // the topmost window first when several titles match.
    for (unsigned i = count; i-- > 0 && !found;) found = search(display, children[i], title_part);
    if (children) XFree(children);
    return found;
}

int ignore_errors(Display*, XErrorEvent*) {
    return 0; // a window that went away while the tree was walked
}

bool executable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

pid_t spawn(const std::string& path, const std::vector<std::string>& args,
            const std::vector<std::string>& extra_environment) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // Names are compared whole, up to the '=': an inherited DISPLAY entry is dropped for the
        // new one, while a longer name that begins the same way stays. Without this the child
        // could get two entries of one name.
        for (const std::string& extra : extra_environment)
            replaced =
                replaced || entry.substr(0, entry.find('=')) == extra.substr(0, extra.find('='));
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // argv and envp only point into path, args and environment, so those strings must stay
    // unchanged until posix_spawn has returned.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

} // namespace

int ScreenPixels::black_blocks(int size) const {
    int blocks = 0;
    // Steps by size, which must be above 0. Only whole grid cells count: at width 100 and size 16
    // the last 4 columns are not looked at, and a black square from (8, 8) to (23, 23) fills no
    // cell and adds nothing.
    for (int top = 0; top + size <= height; top += size)
        for (int left = 0; left + size <= width; left += size) {
            bool black = true;
            for (int y = top; y < top + size && black; ++y)
                for (int x = left; x < left + size && black; ++x) black = at(x, y) == 0;
            blocks += black;
        }
    return blocks;
}

double ScreenPixels::share_of(std::uint32_t colour, int left, int top, int right,
                              int bottom) const {
    int total = 0, matching = 0;
    // right and bottom are exclusive, and the rectangle is cut to the picture; if nothing is left,
    // total stays 0 and the share is 0.0.
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
            ++total;
            matching += at(x, y) == colour;
        }
    return total ? double(matching) / total : 0.0;
}

ScreenPixels read_png(const std::string& linux_path) {
    ScreenPixels out;
    cairo_surface_t* image = cairo_image_surface_create_from_png(linux_path.c_str());
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(image);
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const cairo_format_t format = cairo_image_surface_get_format(image);
        // The pixel loop reads 32-bit words with the colour in the low 24 bits, as these two
        // formats have; with another one the result stays 0 x 0.
        if (data && (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32)) {
            out.width = cairo_image_surface_get_width(image);
            out.height = cairo_image_surface_get_height(image);
            for (int y = 0; y < out.height; ++y) {
                // The stride is in bytes and can exceed width * 4, so it is applied before the
                // cast.
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                for (int x = 0; x < out.width; ++x) out.rgb.push_back(row[x] & 0xFFFFFF);
            }
        }
    }
    cairo_surface_destroy(image);
    return out;
}

std::vector<std::string> faults_of_window_look(const ScreenPixels& shown, int black_square) {
    std::vector<std::string> faults;
    // The checks below read fixed positions, so a smaller picture gets this one fault and no more.
    if (shown.width < 100 || shown.height < 50) {
        faults.push_back("too small: " + std::to_string(shown.width) + "x" +
                         std::to_string(shown.height));
        return faults;
    }
    constexpr std::uint32_t active_caption = 0x000080, inactive_caption = 0x808080;
    if (shown.at(0, shown.height / 2) == 0 || shown.at(1, 1) == 0) faults.push_back("no frame");
    // The band around the title and the caption buttons: most of it in one caption colour.
    const double active = shown.share_of(active_caption, 0, 6, shown.width, 14);
    const double inactive = shown.share_of(inactive_caption, 0, 6, shown.width, 14);
    if (std::max(active, inactive) < 0.4) faults.push_back("no caption band");
    // black_blocks steps by its size and would not end with 0, so a black_square of 0 skips the
    // call.
    if (const int black = black_square > 0 ? shown.black_blocks(black_square) : 0; black > 0)
        faults.push_back(std::to_string(black) + " black squares of " +
                         std::to_string(black_square) + " pixels");
    return faults;
}

XUser::XUser(const std::string& display_name) {
    display_ = XOpenDisplay(display_name.c_str());
    // Xlib's default handler ends the process on an error, such as a request for a window that has
    // just closed. The handler is set for the whole process, not for this connection, and stays
    // after the XUser is gone.
    if (display_) XSetErrorHandler(&ignore_errors);
}

XUser::~XUser() {
    if (display_) XCloseDisplay(display_of(display_));
}

bool XUser::has_xtest() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ && XTestQueryExtension(display_of(display_), &event, &error, &major, &minor);
}

std::optional<XWindowFound> XUser::find(const std::string& title_part) {
    Display* display = display_of(display_);
    if (!display) return std::nullopt;
    auto window = search(display, DefaultRootWindow(display), title_part);
    if (!window) return std::nullopt;
    XWindowAttributes attributes{};
    // If the window went away since the search, the attributes stay zero, and pixels() returns an
    // empty picture for such a size.
    XGetWindowAttributes(display, *window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which is the manager's frame once
    // the window is reparented; clicks and pixel reads need it relative to the root.
    XTranslateCoordinates(display, *window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return XWindowFound{*window, x, y, attributes.width, attributes.height};
}

std::optional<XWindowFound> XUser::wait_for(const std::string& title_part,
                                            std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Looks before it checks the time, so even a limit of 0 gets one try.
        if (auto found = find(title_part)) return found;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

bool XUser::wait_for_focus(const XWindowFound& window, std::chrono::milliseconds limit) {
    Display* display = static_cast<Display*>(display_);
    auto focus_inside = [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        const Window root_window = DefaultRootWindow(display);
        // Walks from the focused window up through its parents, so focus on a child control counts
        // for the window that holds it. No focus, PointerRoot and the root itself name no such
        // window and end the walk with false.
        while (focus != 0 && focus != PointerRoot && focus != root_window) {
            if (focus == Window(window.id)) return true;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, focus, &root, &parent, &children, &count)) return false;
            if (children) XFree(children);
            focus = parent;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!focus_inside()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool XUser::wait_gone(const std::string& title_part, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (find(title_part)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void XUser::sync() {
    // Sends the queued requests and waits until the server has handled them; False keeps received
    // events in the queue. It needs an open connection, which its callers check first.
    XSync(display_of(display_), False);
}

void XUser::move_to(int x, int y) {
    if (!display_) return;
    // Screen -1 means the screen the pointer is on now.
    XTestFakeMotionEvent(display_of(display_), -1, x, y, CurrentTime);
    sync();
}

void XUser::click_at(int x, int y) {
    if (!display_) return;
    // The pointer has to be there first, because a button event carries no position of its own.
    move_to(x, y);
    XTestFakeButtonEvent(display_of(display_), 1, True, CurrentTime);
    XTestFakeButtonEvent(display_of(display_), 1, False, CurrentTime);
    sync();
}

// The modifier goes down before the key and up after it, so the key arrives with it held. A key
// the keyboard map lacks has code 0 and is not sent. Shift is not added here: "A" presses the key
// for a without it, and type() is the method that works Shift out.
void XUser::chord(const std::string& modifier, const std::string& keysym_name) {
    Display* display = display_of(display_);
    if (!display) return;
    const KeyCode held =
        modifier.empty() ? 0 : XKeysymToKeycode(display, XStringToKeysym(modifier.c_str()));
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym_name.c_str()));
    if (held) XTestFakeKeyEvent(display, held, True, CurrentTime);
    if (code) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
    if (held) XTestFakeKeyEvent(display, held, False, CurrentTime);
    sync();
}

void XUser::key(const std::string& keysym_name) {
    chord("", keysym_name);
}

void XUser::type(const std::string& text) {
    Display* display = display_of(display_);
    if (!display) return;
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (char c : text) {
        // Printable ASCII characters are their own keysyms.
        const KeySym sym = c == '\r' ? XK_Return : c == '\t' ? XK_Tab : KeySym(c);
        const KeyCode code = XKeysymToKeycode(display, sym);
        if (!code) continue;
        // Shift is needed when the character is on the key's second level and not its first: on a
        // US map '!' shares a key with '1' and gets Shift, while 'a' is on the first level and
        // does not.
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != sym &&
                             XkbKeycodeToKeysym(display, code, 0, 1) == sym;
        if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
        sync();
    }
}

ScreenPixels XUser::pixels(const XWindowFound& window) {
    ScreenPixels out;
    Display* display = display_of(display_);
    if (!display || window.width <= 0 || window.height <= 0) return out;
    // Reads the root at the place find() recorded, so a window lying over this one shows in the
    // result. The area has to be wholly on the screen: otherwise the server refuses, the error
    // handler swallows the error and the picture comes back empty.
    XImage* image = XGetImage(display, DefaultRootWindow(display), window.x, window.y,
                              unsigned(window.width), unsigned(window.height), AllPlanes, ZPixmap);
    if (!image) return out;
    out.width = window.width;
    out.height = window.height;
    out.rgb.reserve(std::size_t(out.width) * std::size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.rgb.push_back(std::uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return out;
}

pid_t start_window_manager(const std::string& display_name) {
    const std::string openbox = "/usr/bin/openbox";
    if (!executable(openbox)) return -1;
    const pid_t pid = spawn(openbox, {}, {"DISPLAY=" + display_name});
    if (pid <= 0) return -1;
    // Up once it owns the screen's window-manager selection.
    Display* display = XOpenDisplay(display_name.c_str());
    // From here on each failure stops the manager before returning -1, as the caller gets no pid
    // to stop it with.
    if (!display) {
        stop_process(pid);
        return -1;
    }
    const Atom selection = XInternAtom(display, "WM_S0", False);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool owned = false;
    // The assignment keeps the last answer, so after the loop owned tells success from a timeout.
    // WM_S0 is the selection for screen 0.
    while (!(owned = XGetSelectionOwner(display, selection) != None) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    XCloseDisplay(display);
    // Owning the selection is not enough: manager_frames_new_windows must agree too before the pid
    // is handed out.
    if (!owned || !manager_frames_new_windows(display_name, 10s)) {
        stop_process(pid);
        return -1;
    }
    return pid;
}

pid_t start_program(const std::string& path, const std::vector<std::string>& args,
                    const std::string& display_name, const std::string& root,
                    const std::string& desktop) {
    return spawn(path, args,
                 {"DISPLAY=" + display_name, "KVT_DISPLAY=x11", "KVT_ROOT=" + root,
                  "KVT_DESKTOP=" + desktop});
}

void stop_process(pid_t pid) {
    // The start functions return -1 on failure, and kill() takes 0 or -1 as a whole group of
    // processes, so neither may reach it.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    // waitpid gives 0 while the child runs. Its pid, once reaped, or -1, when there is no such
    // child, ends the loop.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

FreshDirectory::FreshDirectory(const std::string& name) {
    // Short, below /tmp: a desktop's sockets live in it, and socket paths are short.
    std::string pattern = "/tmp/kvt-" + name + "-XXXXXX";
    // mkdtemp writes the name it chose over the X's in pattern. On failure path_ stays empty,
    // which callers can test and the destructor takes as nothing to remove.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

FreshDirectory::~FreshDirectory() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal, as a destructor must
    // not.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

} // namespace kvt::testing
