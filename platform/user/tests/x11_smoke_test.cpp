// The X11 backend against a private Xvfb server: a painted window shows its pixels (the
// screenshot kept as a smoke test), and the server's events reach the window core — the
// close box, moves and sizes, title, size hints, keys, buttons, the wheel and file drops.
#include <gtest/gtest.h>

#include "display/x11/x11_window.h"
#include "recorder.h"
#include "testing/snapshot.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "testing/xvfb.h"
#include "win/gdi.h"
#include "win/shellapi.h"

// Xlib's macros (None, Bool, Status) come last, after every header that could use the names.
#include <X11/Xatom.h>
#include "x11_pump.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <atomic>
#include <cairo.h>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kvt::user::tests;
using namespace std::chrono_literals;

namespace {

// A private X server for one test, with the test's own connection to it as another client.
class XServer : public ::testing::Test {
  protected:
    // A skip or failed assertion here still leads to TearDown, with peer possibly null.
    void SetUp() override {
        std::string why;
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
        display_name = xvfb.display_name();
        peer = XOpenDisplay(display_name.c_str());
        ASSERT_TRUE(peer);
        // The class must exist before popup creates a window of it. The recorder outlives a single
        // test, so what earlier tests left in it is cleared.
        register_recording_class();
        recorder().seen.clear();
    }

    // The test's connection is closed while the server still runs, since Xlib by default ends the
    // process when a connection in use breaks.
    void TearDown() override {
        if (peer) XCloseDisplay(peer);
        xvfb.stop();
    }

    // Runs the window system until the condition holds (bounded).
    template <typename Condition>
    bool run_until(Condition condition, std::chrono::milliseconds limit = 5s) {
        // With a condition that is never true this is a plain wait that keeps pumping messages for
        // the whole limit; tests use it to show that something does not happen.
        return pump_x11_until(peer, condition, limit);
    }

    // Looks at all that was recorded since the last clear, so a test clears the list just before
    // the action it wants to judge.
    bool saw(UINT message) const {
        for (const Seen& s : recorder().seen)
            if (s.message == message) return true;
        return false;
    }
    // Points into the recorder's own list: use the result before the list is cleared or more
    // messages are pumped. It is null when the message never came.
    const Seen* first(UINT message) const {
        for (const Seen& s : recorder().seen)
            if (s.message == message) return &s;
        return nullptr;
    }

    // A WS_POPUP window has no caption or border, so its client area starts at (x, y) and is cx by
    // cy. The coordinate checks in the tests rely on that.
    HWND popup(int x, int y, int cx, int cy, const char* title = "kvt") {
        HWND hwnd = CreateWindowExA(0, "Recording", title, WS_POPUP | WS_VISIBLE, x, y, cx, cy,
                                    nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(hwnd);
        EXPECT_TRUE(run_until([&] { return is_viewable(hwnd); }));
        return hwnd;
    }

    bool is_viewable(HWND hwnd) {
        ::Window xid = kvt::display::x11::x11_window_of(hwnd);
        XWindowAttributes a{};
        // An id of 0 means there is no X window, and asking the server about it would be a
        // protocol error, so it is tested first.
        return xid && XGetWindowAttributes(peer, xid, &a) && a.map_state == IsViewable;
    }

    // With NoEventMask and no propagation the server delivers the event to the client that created
    // the window, whatever that client selected. The event is changed in place, so callers can
    // send it again with other fields. Without the flush it could stay in Xlib's output buffer.
    void send_to(::Window xid, XEvent& event, long mask = NoEventMask) {
        event.xany.window = xid;
        XSendEvent(peer, xid, False, mask, &event);
        XFlush(peer);
    }

    kvt::testing::Xvfb xvfb;
    std::string display_name;
    Display* peer = nullptr; // the test's own connection, as another X client
};

// Text, two lines and an inverted rectangle on white.
LRESULT CALLBACK painter_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wparam, lparam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    const char text[] = "Hello from the window core";
    // The size of the array includes the closing zero, which is not to be drawn.
    TextOutA(dc, 20, 20, text, int(sizeof text - 1));
    HPEN red = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    MoveToEx(dc, 20, 60, nullptr);
    LineTo(dc, 300, 60);
    MoveToEx(dc, 20, 70, nullptr);
    LineTo(dc, 300, 180);
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // DC.
    SelectObject(dc, old);
    DeleteObject(red);
    // Inverting white gives black at x 200 to 299 and y 100 to 159; the test samples (250, 130)
    // and (210, 110) inside it.
    RECT inverted{200, 100, 300, 160};
    InvertRect(dc, &inverted);
    EndPaint(hwnd, &ps);
    return 0;
}

// Pixels are stored row by row, so in a grab 320 wide at(5, 2) reads index 645. A failed grab
// leaves pixels empty, and at does not check, so test for that first.
struct Grab {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB
    uint32_t at(int x, int y) const { return pixels[size_t(y * width + x)]; }
};

Grab grab(Display* display, ::Window xid, int width, int height) {
    Grab g;
    // The window must be viewable and contain the whole rectangle, otherwise the request is a
    // protocol error rather than a null image.
    XImage* image =
        XGetImage(display, xid, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return g;
    g.width = width;
    g.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            g.pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return g;
}

void write_png(const Grab& g, const std::string& path) {
    // CAIRO_FORMAT_RGB24 keeps each pixel in 32 bits as 0xRRGGBB, the layout of Grab, so values
    // are stored unchanged. Writing straight to the memory has to stand between the flush and the
    // mark_dirty call.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, g.width, g.height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = g.at(x, y);
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

TEST_F(XServer, PaintedWindowShowsTextLinesAndInvertedRectangle) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = painter_proc;
    wc.lpszClassName = "Painter";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "Painter", "smoke", WS_POPUP | WS_VISIBLE, 40, 30, 320, 200,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    ::Window xid = kvt::display::x11::x11_window_of(hwnd);
    ASSERT_NE(xid, 0u);
    Grab g;
    // Each call replaces g, so once the wait succeeds g holds the very picture that passed, and
    // the checks below and the PNG use it. One black and one white sample show that both the
    // background and the inversion have arrived.
    auto painted = [&] {
        XSync(peer, False);
        g = grab(peer, xid, 320, 200);
        return !g.pixels.empty() && g.at(250, 130) == 0x000000 && g.at(5, 5) == 0xFFFFFF;
    };
    // Viewability is asked first, as grab must not read an unmapped window.
    ASSERT_TRUE(run_until([&] { return is_viewable(hwnd) && painted(); }));
    // The inverted rectangle is black on white, the lines red, and the text made some ink.
    EXPECT_EQ(g.at(210, 110), 0x000000u);
    // The pen is 3 wide around y = 60, so this point lies in the middle of the horizontal line.
    EXPECT_EQ(g.at(150, 60), 0xFF0000u);
    // The box holds the text drawn at (20, 20) and ends above the red line and left of the
    // inverted rectangle, so only text can add to the count. Softened edge pixels count too.
    int ink = 0;
    for (int y = 18; y < 45; ++y)
        for (int x = 18; x < 200; ++x) ink += g.at(x, y) != 0xFFFFFF;
    EXPECT_GT(ink, 50);
    // A covering-up and re-exposure is repainted from the surface, without WM_PAINT.
    recorder().seen.clear();
    // The cover spans 500 by 400 from the screen's corner and so hides the whole window, which
    // takes up x 40 to 360 and y 30 to 230. Each XSync makes the server finish one step before the
    // next.
    XSetWindowAttributes white{};
    white.override_redirect = True;
    white.background_pixel = WhitePixel(peer, DefaultScreen(peer));
    ::Window cover =
        XCreateWindow(peer, DefaultRootWindow(peer), 0, 0, 500, 400, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &white);
    XMapRaised(peer, cover);
    XSync(peer, False);
    XDestroyWindow(peer, cover);
    XSync(peer, False);
    EXPECT_TRUE(run_until(painted));

    // The pictures go beside the test's root directory, not into it. The first holds the server's
    // pixels from the last grab; the second is taken through the window handle.
    std::filesystem::path dir = std::filesystem::path(kvt::testing::root_dir()).parent_path();
    write_png(g, dir / "x11-smoke.png");
    EXPECT_TRUE(kvt::testing::snapshot(hwnd, dir / "x11-smoke-surface.png"));
    std::cout << "screenshot: " << (dir / "x11-smoke.png").string() << "\n";
}

TEST_F(XServer, CloseBoxBecomesSysCommandCloseUnlessDisabledOrCloseIsGreyed) {
    HWND hwnd = popup(10, 10, 100, 80);
    ::Window xid = kvt::display::x11::x11_window_of(hwnd);
    XEvent close{};
    // The form in which a window manager asks for a close: a WM_PROTOCOLS message of 32-bit items,
    // the protocol's atom first and a timestamp second. The same event is sent three times below,
    // and only the state of the window changes.
    close.xclient.type = ClientMessage;
    close.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(peer, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;

    EnableWindow(hwnd, FALSE);
    send_to(xid, close);
    // Nothing is expected to happen, so there is no condition to wait for; 300 ms of pumping gives
    // a wrong close time to show.
    run_until([] { return false; }, 300ms);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(saw(WM_CLOSE));

    EnableWindow(hwnd, TRUE);
    // Close greyed in the system menu: the manager's close (its close key too) is refused. A
    // move sent after it shows the close was handled; what it posted is pumped before looking.
    HMENU system_menu = GetSystemMenu(hwnd, FALSE);
    EnableMenuItem(system_menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    recorder().seen.clear();
    send_to(xid, close);
    // Both requests use one connection, so the server handles the close first. The target (30, 40)
    // differs from the starting place (10, 10), so reaching it proves the move came through.
    XMoveWindow(peer, xid, 30, 40);
    XFlush(peer);
    ASSERT_TRUE(run_until([&] {
        RECT r{};
        // A window already destroyed also ends the wait, so the failure is reported at once by the
        // IsWindow check and not as a timeout.
        return !GetWindowRect(hwnd, &r) || (r.left == 30 && r.top == 40);
    }));
    kvt::testing::pump_messages();
    ASSERT_TRUE(IsWindow(hwnd)) << "a greyed Close let the manager close the window";
    // The refusal comes before any command is sent, so not even WM_SYSCOMMAND may be recorded.
    EXPECT_FALSE(saw(WM_SYSCOMMAND));

    EnableMenuItem(system_menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    send_to(xid, close);
    ASSERT_TRUE(run_until([&] { return !IsWindow(hwnd); }));
    const Seen* command = first(WM_SYSCOMMAND);
    ASSERT_TRUE(command);
    // The system uses the low four bits of wparam itself, so they are masked off before the
    // comparison.
    EXPECT_EQ(command->wparam & 0xFFF0, WPARAM(SC_CLOSE));
    // The command leads on to WM_CLOSE and that to the destruction of the window, so all three
    // must be in the record.
    EXPECT_TRUE(saw(WM_CLOSE));
    EXPECT_TRUE(saw(WM_DESTROY));
}

TEST_F(XServer, MovesAndSizesByOthersReachTheWindow) {
    HWND hwnd = popup(10, 10, 100, 80);
    ::Window xid = kvt::display::x11::x11_window_of(hwnd);
    recorder().seen.clear();
    XMoveResizeWindow(peer, xid, 50, 60, 200, 150);
    XFlush(peer);
    ASSERT_TRUE(run_until([&] {
        RECT r{};
        GetWindowRect(hwnd, &r);
        // The edges follow from the request: 50 + 200 = 250 and 60 + 150 = 210.
        return r.left == 50 && r.top == 60 && r.right == 250 && r.bottom == 210;
    }));
    const Seen* size = first(WM_SIZE);
    ASSERT_TRUE(size);
    // WM_SIZE carries the client size, which equals the window size here because the popup has no
    // frame.
    EXPECT_EQ(LOWORD(size->lparam), 200);
    EXPECT_EQ(HIWORD(size->lparam), 150);
    EXPECT_TRUE(saw(WM_MOVE));
    // And the core's own moves reach the server, without echoing back as a second change.
    recorder().seen.clear();
    MoveWindow(hwnd, 5, 6, 120, 90, TRUE);
    ASSERT_TRUE(run_until([&] {
        XWindowAttributes a{};
        XGetWindowAttributes(peer, xid, &a);
        // X gives the position relative to the parent window. No manager runs here to put a frame
        // around the window, so that is the position on the screen.
        return a.x == 5 && a.y == 6 && a.width == 120 && a.height == 90;
    }));
    // Leaves time for the server's notice of this move to come back; taken for a new change, it
    // would add a second WM_WINDOWPOSCHANGED to the count.
    run_until([] { return false; }, 200ms);
    EXPECT_EQ(recorder().windows_for(WM_WINDOWPOSCHANGED).size(), 1u);
}

TEST_F(XServer, TitleAndSizeHintsAreSet) {
    // Set before the window is created, because WM_GETMINMAXINFO is already sent during creation.
    recorder().hook = [](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
        if (message == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            info->ptMinTrackSize = {150, 100};
            // Kept within the maximised size, as a window that limits its width does: the
            // message arrives with every field filled in, that one too.
            info->ptMaxTrackSize = {std::min<LONG>(600, info->ptMaxSize.x),
                                    std::min<LONG>(500, info->ptMaxSize.y)};
            return 0;
        }
        return std::nullopt;
    };
    // The title is given as UTF-8 bytes, and _NET_WM_NAME, which holds UTF-8, has to return the
    // same bytes.
    HWND sizable = CreateWindowExA(0, "Recording", "Caf\xC3\xA9 \xE2\x80\x94 one",
                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_TRUE(run_until([&] { return is_viewable(sizable); }));
    // Removed before the fixed popup is created below, so that its limits come from its own size
    // and not from this hook.
    recorder().hook = nullptr;
    ::Window xid = kvt::display::x11::x11_window_of(sizable);

    // Reads up to 256 units of 32 bits, which is 1024 bytes. A missing property, or one of another
    // type, gives an empty string.
    auto net_name = [&] {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(peer, xid, XInternAtom(peer, "_NET_WM_NAME", False), 0, 256, False,
                               XInternAtom(peer, "UTF8_STRING", False), &type, &format, &count,
                               &after, &data) == Success &&
            data)
            name.assign(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        return name;
    };
    EXPECT_EQ(net_name(), "Caf\xC3\xA9 \xE2\x80\x94 one");
    SetWindowTextA(sizable, "plain");
    // Another client's requests reach the server in their own time: wait for them.
    EXPECT_TRUE(run_until([&] { return net_name() == "plain"; }));
    // The older WM_NAME property must follow the title as well; plain ASCII keeps its encoding out
    // of the comparison.
    char* wm_name = nullptr;
    ASSERT_TRUE(XFetchName(peer, xid, &wm_name));
    EXPECT_STREQ(wm_name, "plain");
    XFree(wm_name);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(peer, xid, &hints, &supplied));
    EXPECT_EQ(hints.min_width, 150);
    EXPECT_EQ(hints.min_height, 100);
    // The hook takes the smaller of 600 and ptMaxSize.x, so 600 arrives only if that field was
    // filled in before the message. A zero there would give 0.
    EXPECT_EQ(hints.max_width, 600);
    EXPECT_EQ(hints.max_height, 500);

    // Without a sizing border the size is fixed.
    HWND fixed = popup(400, 10, 120, 70);
    ASSERT_TRUE(
        XGetWMNormalHints(peer, kvt::display::x11::x11_window_of(fixed), &hints, &supplied));
    // Equal minimum and maximum sizes are how a client tells a window manager that a window cannot
    // be resized.
    EXPECT_EQ(hints.min_width, 120);
    EXPECT_EQ(hints.max_width, 120);
    EXPECT_EQ(hints.min_height, 70);
    EXPECT_EQ(hints.max_height, 70);
}

TEST_F(XServer, KeysButtonsAndWheelBecomeMessages) {
    HWND hwnd = popup(100, 100, 200, 150);
    ::Window xid = kvt::display::x11::x11_window_of(hwnd);
    // Keyboard messages go to the window with the focus, so without it the key checks below would
    // mean nothing.
    ASSERT_EQ(GetFocus(), hwnd);
    recorder().seen.clear();

    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.keycode = kvt::testing::x_key_a;
    key.xkey.same_screen = True;
    send_to(xid, key);
    key.xkey.type = KeyRelease;
    send_to(xid, key);
    // The release was sent last, so when it arrives the press and its character are already
    // recorded.
    ASSERT_TRUE(run_until([&] { return saw(WM_KEYUP); }));
    const Seen* down = first(WM_KEYDOWN);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->wparam, WPARAM('A'));
    // Bits 16 to 23 of lparam hold the scan code.
    EXPECT_EQ((down->lparam >> 16) & 0xFF, 0x1E); // the set-1 scan code of A
    const Seen* character = first(WM_CHAR);
    ASSERT_TRUE(character);
    // The virtual key is the capital letter in any case; the character is small because the
    // event's state has no Shift.
    EXPECT_EQ(character->wparam, WPARAM('a'));

    XEvent button{};
    button.xbutton.type = ButtonPress;
    button.xbutton.button = Button1;
    // These are relative to the window, and the root coordinates stay zero. The wheel event keeps
    // them, so its expected screen position is 100 + 30 = 130 and 100 + 40 = 140.
    button.xbutton.x = 30;
    button.xbutton.y = 40;
    button.xbutton.same_screen = True;
    send_to(xid, button);
    button.xbutton.type = ButtonRelease;
    send_to(xid, button);
    button.xbutton.type = ButtonPress;
    button.xbutton.button = Button5; // the wheel, towards the user
    send_to(xid, button);
    // The wheel event was sent last, so the button messages checked after this wait have come by
    // then.
    ASSERT_TRUE(run_until([&] { return saw(WM_MOUSEWHEEL); }));
    const Seen* press = first(WM_LBUTTONDOWN);
    ASSERT_TRUE(press);
    EXPECT_EQ(LOWORD(press->lparam), 30);
    EXPECT_EQ(HIWORD(press->lparam), 40);
    EXPECT_TRUE(saw(WM_LBUTTONUP));
    const Seen* wheel = first(WM_MOUSEWHEEL);
    EXPECT_EQ(wheel->hwnd, hwnd);
    // One notch is 120 (WHEEL_DELTA), and towards the user it is negative.
    EXPECT_EQ(SHORT(HIWORD(wheel->wparam)), -120);
    EXPECT_EQ(SHORT(LOWORD(wheel->lparam)), 130); // screen coordinates
    EXPECT_EQ(SHORT(HIWORD(wheel->lparam)), 140);
}

// A drag source in the test's own connection, speaking XDND to the window.
class DragSource {
  public:
    // The window is never mapped: it only gives the source an identity and owns the selection. It
    // must own XdndSelection before the drag begins, because the target asks that selection's
    // owner for the dragged data.
    DragSource(Display* display, std::string uri_list) : d_(display), list_(std::move(uri_list)) {
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        selection_ = XInternAtom(d_, "XdndSelection", False);
        XSetSelectionOwner(d_, selection_, window_, CurrentTime);
    }
    // The first item is the source window in each message, which tells the target where to reply;
    // the other four depend on the type.
    void message(::Window to, const char* type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = XInternAtom(d_, type, False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(window_);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(d_, to, False, NoEventMask, &e);
        XFlush(d_);
    }
    // Serves selection requests; returns the data.l of the reply of the type, if one came.
    std::optional<std::array<long, 5>> poll_for(const char* type) {
        Atom wanted = XInternAtom(d_, type, False);
        // Never blocks, so it has to be called again and again, and each call also answers the
        // target's requests for data. Events of other kinds are thrown away, so wait for one reply
        // type at a time. A match returns at once and leaves later events in the queue.
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == SelectionRequest) serve(e.xselectionrequest);
            if (e.type == ClientMessage && e.xclient.message_type == wanted) {
                std::array<long, 5> l;
                for (int i = 0; i < 5; ++i) l[size_t(i)] = e.xclient.data.l[i];
                return l;
            }
        }
        return std::nullopt;
    }

  private:
    void serve(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = request.property;
        // The data is stored on the requestor's window before the notice is sent, because the
        // requestor reads the property as soon as it is told. Any requested target gets the same
        // list.
        XChangeProperty(d_, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list_.data()), int(list_.size()));
        XSendEvent(d_, request.requestor, False, NoEventMask, &reply);
        XFlush(d_);
    }

    Display* d_;
    std::string list_;
    ::Window window_;
    Atom selection_;
};

TEST_F(XServer, FilesDraggedFromAnotherClientArriveAsDropFiles) {
    // The space in the name appears as %20 in the dragged list, so the test also covers the
    // decoding of the path.
    std::string file = kvt::testing::root_dir() + "/c/dropped file.txt";
    std::filesystem::create_directories(kvt::testing::root_dir() + "/c");
    std::ofstream(file) << "x";
    HWND hwnd = popup(100, 100, 200, 150);
    std::vector<std::string> received;
    POINT where{};
    // The hook fills received and where by reference, so the test takes it off the recorder at its
    // end, before those locals are gone.
    recorder().hook = [&](HWND, UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_DROPFILES) return std::nullopt;
        auto drop = reinterpret_cast<HDROP>(wparam);
        char name[MAX_PATH];
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        for (UINT i = 0; i < DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); ++i)
            if (DragQueryFileA(drop, i, name, sizeof name)) received.push_back(name);
        DragQueryPoint(drop, &where);
        // Frees the drop handle, so the names and the point have to be read before it.
        DragFinish(drop);
        return 0;
    };
    ::Window xid = kvt::display::x11::x11_window_of(hwnd);
    Atom uri_list = XInternAtom(peer, "text/uri-list", False);
    // Each entry ends with CR LF. The second is not a file URI and must be left out, hence the
    // single name expected at the end.
    DragSource source(peer, "file://" + kvt::testing::root_dir() + "/c/dropped%20file.txt\r\n" +
                                "http://example.invalid/skipped\r\n");
    // XDND packs the root position as x in the high and y in the low 16 bits. Here that is (115,
    // 125), which in the window at (100, 100) is the client point (15, 25) checked below.
    long at = ((100 + 15) << 16) | (100 + 25);
    auto status = [&] {
        std::optional<std::array<long, 5>> reply;
        // The condition stores the reply while it polls; it stays empty if none came before the
        // limit.
        run_until([&] { return (reply = source.poll_for("XdndStatus")).has_value(); });
        return reply;
    };

    // The window does not take files yet: refused.
    source.message(xid, "XdndEnter", 5L << 24, long(uri_list), 0, 0);
    source.message(xid, "XdndPosition", 0, at, CurrentTime, 0);
    auto refused = status();
    ASSERT_TRUE(refused);
    // Bit 0 of this item in XdndStatus says whether the target would take a drop.
    EXPECT_EQ((*refused)[1] & 1, 0);

    DragAcceptFiles(hwnd, TRUE);
    // No new XdndEnter is sent: the answer must follow the window's present setting at each
    // position, not the one at entry.
    source.message(xid, "XdndPosition", 0, at, CurrentTime, 0);
    auto accepted = status();
    ASSERT_TRUE(accepted);
    EXPECT_EQ((*accepted)[1] & 1, 1);
    source.message(xid, "XdndDrop", 0, CurrentTime, 0, 0);
    std::optional<std::array<long, 5>> finished;
    ASSERT_TRUE(run_until([&] {
        // Polling has to go on here because it also hands over the file list the target asks for.
        // Once the reply is in, polling stops, so an empty result cannot overwrite it.
        // WM_DROPFILES may come before or after it, so both are awaited.
        if (!finished) finished = source.poll_for("XdndFinished");
        return finished && !received.empty();
    }));
    // In XdndFinished bit 0 says that the target accepted the drop.
    EXPECT_EQ((*finished)[1] & 1, 1);
    ASSERT_EQ(received.size(), 1u);
    // The directory c under the test's root is seen by programs as drive C:.
    EXPECT_EQ(received[0], "C:\\dropped file.txt");
    EXPECT_EQ(where.x, 15);
    EXPECT_EQ(where.y, 25);
    recorder().hook = nullptr;
}

} // namespace

namespace {

// Returns an empty string when the clipboard cannot be opened or has no text, so a caller can poll
// it. The text is copied before the unlock, and the handle is not freed because it belongs to the
// clipboard.
std::string clipboard_text(HWND hwnd) {
    std::string text;
    if (!OpenClipboard(hwnd)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (auto* chars = static_cast<const char*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::string read_property(Display* d, ::Window w, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    // The property is deleted once it is read to the end, so one paste cannot be mistaken for the
    // next. The limit of 4096 units is 16384 bytes.
    if (XGetWindowProperty(d, w, property, 0, 4096, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data)
        text.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return text;
}

// Text crosses with its line ends as each side writes them: CR LF in the clipboard, LF in X.
TEST_F(XServer, ClipboardTextCrossesToAndFromOtherClients) {
    HWND hwnd = popup(10, 10, 100, 80);
    Atom clipboard = XInternAtom(peer, "CLIPBOARD", False);
    Atom property = XInternAtom(peer, "PEER_PASTE", False);

    // A program of the desktop copies: X clients can paste it, whichever text target they ask.
    struct Paste {
        const char* target;
        std::string copied, pasted;
    };
    // Only the UTF8_STRING row has an accented letter. The other two stay with ASCII, so their
    // check does not depend on the encoding chosen for those targets.
    const Paste pastes[] = {
        {"UTF8_STRING", "to X \xC3\xA9\r\nline two\r\n", "to X \xC3\xA9\nline two\n"},
        {"TEXT", "to X\r\nline two\r\n", "to X\nline two\n"},
        {"STRING", "to X\r\nline two\r\n", "to X\nline two\n"},
    };
    ::Window requestor = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    for (const Paste& paste : pastes) {
        SCOPED_TRACE(paste.target);
        // CF_TEXT needs movable memory and a closing zero, hence the extra byte. After
        // SetClipboardData the block belongs to the clipboard and is not freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, paste.copied.size() + 1);
        std::memcpy(GlobalLock(block), paste.copied.c_str(), paste.copied.size() + 1);
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(hwnd));
        EmptyClipboard();
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
        // With no owner the server would refuse the conversion, so the copy must first have become
        // an X selection.
        ASSERT_TRUE(run_until([&] { return XGetSelectionOwner(peer, clipboard) != None; }));
        XConvertSelection(peer, clipboard, XInternAtom(peer, paste.target, False), property,
                          requestor, CurrentTime);
        XFlush(peer);
        std::string pasted;
        // The owner of the selection is this same process, so the wait pumps messages instead of
        // blocking in XNextEvent.
        ASSERT_TRUE(run_until([&] {
            XEvent e;
            if (!XCheckTypedWindowEvent(peer, requestor, SelectionNotify, &e)) return false;
            // A property of None means the request was refused. The wait still ends, and the empty
            // text then fails the comparison below.
            if (e.xselection.property != None) pasted = read_property(peer, requestor, property);
            return true;
        }));
        EXPECT_EQ(pasted, paste.pasted);
    }

    // Another client copies (a separate program: its own connection and thread).
    std::atomic<bool> owning{false}, stop{false};
    // If reading the clipboard waits for the owner's answer, the reading thread cannot give it, so
    // the owner runs on its own thread. If its connection fails, owning stays false and the wait
    // below runs out.
    std::thread other([&] {
        Display* d = XOpenDisplay(display_name.c_str());
        if (!d) return;
        Atom cb = XInternAtom(d, "CLIPBOARD", False);
        ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d, cb, w, CurrentTime);
        // The server must have recorded the ownership before the flag tells the main thread to
        // start reading.
        XSync(d, False);
        owning = true;
        const std::string text = "from X\nline two\n";
        while (!stop) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != SelectionRequest) continue;
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.property = r.property;
                // Any request, whatever its target, is answered with the same text marked as
                // UTF8_STRING.
                XChangeProperty(d, r.requestor, r.property, XInternAtom(d, "UTF8_STRING", False), 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()),
                                int(text.size()));
                XSendEvent(d, r.requestor, False, NoEventMask, &reply);
                XFlush(d);
            }
            ::usleep(2000);
        }
        XCloseDisplay(d);
    });
    // The clipboard is opened only once the other client owns the selection. The result is kept
    // and checked after the join, because a fatal assertion here would leave while the thread is
    // still joinable, which ends the process.
    bool pasted_here =
        run_until([&] { return owning && clipboard_text(hwnd) == "from X\r\nline two\r\n"; });
    stop = true;
    other.join();
    EXPECT_TRUE(pasted_here);
}

} // namespace
