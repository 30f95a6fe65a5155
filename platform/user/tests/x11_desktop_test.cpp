// The X11 backend on a desktop of today, under a real window manager (openbox, started by the
// test) and without one: the properties a manager reads, one frame per window, and the
// keyboard following the window activated by a click, by SetActiveWindow and from outside, and
// the menu bar's loop driven by the server's keys.
#include "x11_desktop_fixture.h"

#include "display/x11/x11_window_role.h"
#include "testing/dialog_answer.h"

// Xlib's macros (None, Bool, Status) come last, after every header that could use the names.
#include <X11/XKBlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <array>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kvt::user::tests;
using namespace std::chrono_literals;

namespace {

constexpr int screen_width = 1280;
constexpr int screen_height = 1024;

// The desktop of 1280x1024, with the messages its windows see recorded afresh for each test.
class X11Desktop : public X11DesktopFixture {
  protected:
    X11Desktop() : X11DesktopFixture(screen_width, screen_height, 5s) {}

    void SetUp() override {
        X11DesktopFixture::SetUp();
        recorder().seen.clear();
        recorder().hook = nullptr;
    }

    void TearDown() override {
        recorder().hook = nullptr;
        X11DesktopFixture::TearDown();
    }

    // A window of the class, shown and viewable on the server.
    HWND show_viewable(const char* class_name, const char* title, DWORD style, int x, int y, int cx,
                       int cy, HWND owner = nullptr) {
        HWND hwnd = CreateWindowExA(0, class_name, title, style, x, y, cx, cy, owner, nullptr,
                                    nullptr, nullptr);
        EXPECT_TRUE(hwnd);
        ShowWindow(hwnd, SW_SHOW);
        EXPECT_TRUE(run_until([&] { return is_viewable(hwnd); }));
        return hwnd;
    }

    HWND show(const char* title, DWORD style, int x, int y, int cx, int cy, HWND owner = nullptr) {
        HWND hwnd = show_viewable("Recording", title, style, x, y, cx, cy, owner);
        // A manager focuses a window it maps, a moment later: the test goes on once the
        // window holds the focus it was shown with, so that nothing of the showing is left
        // to cross what the test does next.
        EXPECT_TRUE(run_until([&] { return holds_focus(hwnd); }));
        return hwnd;
    }

    // A main window of a recording class of its own, with the icon or cursor the test gave
    // the class.
    HWND show_own_class(WNDCLASSA wc, const char* title, int x, int y, int cx, int cy) {
        wc.lpfnWndProc = recording_proc;
        EXPECT_TRUE(RegisterClassA(&wc));
        return show_viewable(wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, x, y, cx, cy);
    }

    ::Window input_focus() {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(peer, &focus, &revert);
        return focus;
    }

    // The window holds the keyboard, and a manager has seen it take it (it names the active
    // window on the root once it has handled the change).
    bool holds_focus(HWND hwnd) {
        if (GetActiveWindow() != hwnd || input_focus() != xid(hwnd)) return false;
        if (!managed()) return true;
        std::vector<long> active =
            cardinals(DefaultRootWindow(peer), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return active.size() == 1 && ::Window(active[0]) == xid(hwnd);
    }

    // Another program moves the focus: a pager asks the manager, without one it is set.
    void focus_from_outside(::Window w) {
        if (!managed()) {
            XSetInputFocus(peer, w, RevertToParent, CurrentTime);
            XFlush(peer);
            return;
        }
        ask_manager_to_activate(w);
    }

    // A window of another program, mapped, then given the keyboard from outside; 0 when it
    // never showed.
    ::Window another_program_takes_the_keyboard() {
        ::Window other =
            XCreateSimpleWindow(peer, DefaultRootWindow(peer), 800, 500, 100, 100, 0, 0, 0);
        XMapWindow(peer, other);
        if (!run_until([&] {
                XWindowAttributes a{};
                return XGetWindowAttributes(peer, other, &a) && a.map_state == IsViewable;
            }))
            return 0;
        focus_from_outside(other);
        return other;
    }

    // Real input through the server, as a user's.
    void pointer_to(int x, int y) {
        XTestFakeMotionEvent(peer, -1, x, y, CurrentTime);
        XFlush(peer);
    }
    void click_at(int x, int y) {
        pointer_to(x, y);
        XTestFakeButtonEvent(peer, 1, True, CurrentTime);
        XTestFakeButtonEvent(peer, 1, False, CurrentTime);
        XFlush(peer);
    }
    void type_a() {
        XTestFakeKeyEvent(peer, kvt::testing::x_key_a, True, CurrentTime);
        XTestFakeKeyEvent(peer, kvt::testing::x_key_a, False, CurrentTime);
        XFlush(peer);
    }
    bool got_char(HWND hwnd) {
        for (const Seen& s : recorder().seen)
            if (s.hwnd == hwnd && s.message == WM_CHAR && s.wparam == WPARAM('a')) return true;
        return false;
    }
    bool saw(HWND hwnd, UINT message) {
        for (const Seen& s : recorder().seen)
            if (s.hwnd == hwnd && s.message == message) return true;
        return false;
    }

    std::vector<long> cardinals(::Window w, const char* name, Atom type) {
        Atom actual;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(peer, w, XInternAtom(peer, name, False), 0, 4096, False, type,
                               &actual, &format, &count, &after, &data) == Success &&
            data && format == 32)
            values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data) XFree(data);
        return values;
    }
    Atom atom(const char* name) { return XInternAtom(peer, name, False); }
};

constexpr DWORD main_style = WS_OVERLAPPEDWINDOW;
constexpr unsigned escape_key = 9; // evdev 1 + 8
constexpr DWORD dialog_style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;

TEST_P(X11Desktop, PropertiesTellTheManagerWhatEachWindowIs) {
    HWND main = show("Main", main_style, 40, 40, 400, 300);
    HWND dialog = show("Dialog", dialog_style, 100, 100, 200, 150, main);
    ::Window main_x = xid(main), dialog_x = xid(dialog);

    for (::Window w : {main_x, dialog_x}) {
        // Decorations (bit 1 of the flags) asked for, and none wanted: our frame is the frame.
        std::vector<long> motif = cardinals(w, "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"));
        ASSERT_EQ(motif.size(), 5u);
        EXPECT_EQ(motif[0] & 2, 2);
        EXPECT_EQ(motif[2], 0);

        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(peer, w, &hint));
        EXPECT_STREQ(hint.res_name, "user_x11_desktop_test");
        EXPECT_STREQ(hint.res_class, "Kvt");
        XFree(hint.res_name);
        XFree(hint.res_class);

        EXPECT_EQ(cardinals(w, "_NET_WM_PID", XA_CARDINAL), std::vector<long>{long(getpid())});
        XTextProperty machine{};
        ASSERT_TRUE(XGetWMClientMachine(peer, w, &machine));
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
        XFree(machine.value);

        Atom* protocols = nullptr;
        int count = 0;
        ASSERT_TRUE(XGetWMProtocols(peer, w, &protocols, &count));
        std::vector<Atom> spoken(protocols, protocols + count);
        XFree(protocols);
        EXPECT_NE(std::find(spoken.begin(), spoken.end(), atom("WM_DELETE_WINDOW")), spoken.end());
        EXPECT_NE(std::find(spoken.begin(), spoken.end(), atom("WM_TAKE_FOCUS")), spoken.end());
    }
    EXPECT_EQ(cardinals(main_x, "_NET_WM_WINDOW_TYPE", XA_ATOM),
              std::vector<long>{long(atom("_NET_WM_WINDOW_TYPE_NORMAL"))});
    EXPECT_EQ(cardinals(dialog_x, "_NET_WM_WINDOW_TYPE", XA_ATOM),
              std::vector<long>{long(atom("_NET_WM_WINDOW_TYPE_DIALOG"))});
    ::Window owner = 0;
    EXPECT_FALSE(XGetTransientForHint(peer, main_x, &owner));
    ASSERT_TRUE(XGetTransientForHint(peer, dialog_x, &owner));
    EXPECT_EQ(owner, main_x);
}

TEST(X11WindowRole, ClassesAndStylesMakeTheKindOfWindow) {
    using kvt::display::x11::role_of;
    using kvt::display::x11::WindowRole;
    struct Case {
        const char* class_name;
        DWORD style;
        DWORD ex_style;
        bool owned;
        WindowRole role;
    };
    constexpr Case cases[] = {
        {"#32768", WS_POPUP, 0, true, WindowRole::popup_menu},
        {"combolbox", WS_POPUP | WS_BORDER, 0, true, WindowRole::combo_list},
        {"tooltips_class32", WS_POPUP, 0, true, WindowRole::tool_tip},
        {"#32770", WS_POPUP | WS_CAPTION, 0, false, WindowRole::dialog},
        {"Own", WS_POPUP, WS_EX_DLGMODALFRAME, false, WindowRole::dialog},
        {"Own", WS_POPUP | WS_CAPTION, 0, true, WindowRole::dialog},
        {"Own", WS_POPUP | WS_BORDER, 0, true, WindowRole::normal}, // a caption-less pop-up
        {"Own", WS_OVERLAPPEDWINDOW, 0, false, WindowRole::normal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(role_of(c.class_name, c.style, c.ex_style, c.owned), c.role) << c.class_name;
    EXPECT_TRUE(kvt::display::x11::placed_by_layer(WindowRole::popup_menu));
    EXPECT_FALSE(kvt::display::x11::placed_by_layer(WindowRole::dialog));
}

TEST_P(X11Desktop, EachWindowHasOneFrameItsOwn) {
    HWND main = show("Main", main_style, 200, 200, 400, 300);
    ::Window w = xid(main);
    ::Window root = DefaultRootWindow(peer);
    if (managed()) {
        ::Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(run_until([&] {
            if (!XQueryTree(peer, w, &r, &parent, &children, &count)) return false;
            if (children) XFree(children);
            return parent != root;
        })) << "the manager never framed the window";
        XWindowAttributes ours{}, frame{};
        ASSERT_TRUE(XGetWindowAttributes(peer, w, &ours));
        ASSERT_TRUE(XGetWindowAttributes(peer, parent, &frame));
        // A titled frame would put our window well below the frame's top; a bare border at
        // most a pixel or two.
        EXPECT_LE(ours.y, 2);
        EXPECT_LE(ours.x, 2);
        EXPECT_LE(frame.height - ours.height, 4);
    }

    // The picture agrees: just inside the top of what the screen shows is our own caption
    // (the active caption colour, dark blue), not a title bar of the manager's.
    int x = 0, y = 0;
    ::Window child;
    ASSERT_TRUE(run_until([&] { return GetActiveWindow() == main; }));
    XTranslateCoordinates(peer, w, root, 0, 0, &x, &y, &child);
    bool caption_on_top = run_until([&] {
        XImage* image = XGetImage(peer, root, x + 100, y + 8, 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel == 0x000080;
    });
    EXPECT_TRUE(caption_on_top);
}

// A manager answers a move on its own time and may report the old geometry meanwhile (as
// openbox does when it maps a window back from its icon); the server stamps such a report with
// the serial of a later request. The window keeps the geometry it asked for.
TEST_P(X11Desktop, AManagersReportFromBeforeAMoveDoesNotUndoIt) {
    if (!managed()) return; // without a manager a move is done at once and reported by X
    HWND main = show("Main", main_style, 100, 100, 400, 300);
    RECT before{};
    ASSERT_TRUE(run_until([&] {
        before = on_screen(main);
        RECT core;
        GetWindowRect(main, &core);
        return EqualRect(&before, &core);
    }));
    // The manager is held while the program moves the window, so the report it would have
    // sent before taking up the request is sent in its place; the new title, set after the
    // move, tells when the server has the program's request.
    ASSERT_EQ(::kill(manager.pid(), SIGSTOP), 0);
    const RECT moved{200, 150, 700, 500};
    SetWindowPos(main, nullptr, moved.left, moved.top, moved.right - moved.left,
                 moved.bottom - moved.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextA(main, "Moved");
    const bool retitled = run_until([&] {
        char* name = nullptr;
        const bool seen =
            XFetchName(peer, xid(main), &name) && name && std::string(name) == "Moved";
        if (name) XFree(name);
        return seen;
    });
    XEvent report{};
    report.xconfigure.type = ConfigureNotify;
    report.xconfigure.event = report.xconfigure.window = xid(main);
    report.xconfigure.x = int(before.left);
    report.xconfigure.y = int(before.top);
    report.xconfigure.width = int(before.right - before.left);
    report.xconfigure.height = int(before.bottom - before.top);
    XSendEvent(peer, xid(main), False, StructureNotifyMask, &report);
    XFlush(peer);
    auto core_at_moved = [&] {
        RECT core;
        GetWindowRect(main, &core);
        return EqualRect(&core, &moved);
    };
    const bool kept = !run_until([&] { return !core_at_moved(); }, 1s);
    ASSERT_EQ(::kill(manager.pid(), SIGCONT), 0);
    ASSERT_TRUE(retitled);
    EXPECT_TRUE(kept) << "the old geometry came back";
    // The manager then does the move.
    EXPECT_TRUE(run_until([&] {
        RECT shown = on_screen(main);
        return EqualRect(&shown, &moved) && core_at_moved();
    })) << "the move was not done";
}

TEST_P(X11Desktop, KeysGoToTheWindowSetActiveWherePointerIs) {
    HWND first = show("First", main_style, 20, 20, 300, 200);
    HWND second = show("Second", main_style, 400, 20, 300, 200);
    pointer_to(screen_width - 20, screen_height - 20); // over neither window
    for (HWND target : {first, second, first}) {
        recorder().seen.clear();
        SetActiveWindow(target);
        ASSERT_TRUE(run_until([&] { return holds_focus(target); }));
        type_a();
        EXPECT_TRUE(run_until([&] { return got_char(target); }));
    }
}

TEST_P(X11Desktop, AClickActivatesAndTheKeyboardFollows) {
    HWND first = show("First", main_style, 20, 20, 300, 200);
    HWND second = show("Second", main_style, 400, 20, 300, 200);
    SetActiveWindow(first);
    ASSERT_TRUE(run_until([&] { return holds_focus(first); }));
    recorder().seen.clear();
    click_at(550, 120); // the client area of the second window
    ASSERT_TRUE(run_until([&] { return GetActiveWindow() == second; }));
    // A manager that focuses on a click does so before the click reaches the window.
    if (!managed()) {
        EXPECT_TRUE(saw(second, WM_MOUSEACTIVATE));
    }
    pointer_to(screen_width - 20, screen_height - 20);
    type_a();
    EXPECT_TRUE(run_until([&] { return got_char(second); }));
    EXPECT_FALSE(got_char(first));
}

// A program that changes the cursor while the user clicks (a wait cursor around a directory
// read) has Xlib read the click off the connection as it flushes the change: the click is
// handled then, not only once some later event makes the connection readable again.
TEST_P(X11Desktop, AClickReadWhileTheProgramFlushesIsHandled) {
    HWND hwnd = show("Flushing", main_style, 100, 100, 300, 200);
    SetActiveWindow(hwnd);
    ASSERT_TRUE(run_until([&] { return holds_focus(hwnd); }));
    pointer_to(250, 200); // the client area
    ASSERT_TRUE(run_until([&] {
        POINT at{};
        GetCursorPos(&at);
        return at.x == 250 && at.y == 200;
    }));
    kvt::testing::pump_messages();
    recorder().seen.clear();
    click_at(250, 200);
    XSync(peer, False); // the server has sent the click
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_TRUE(run_until([&] { return saw(hwnd, WM_LBUTTONDOWN) && saw(hwnd, WM_LBUTTONUP); }));
}

TEST_P(X11Desktop, FocusMovedFromOutsideActivatesAndDeactivates) {
    HWND first = show("First", main_style, 20, 20, 300, 200);
    HWND second = show("Second", main_style, 400, 20, 300, 200);
    SetActiveWindow(first);
    ASSERT_TRUE(run_until([&] { return holds_focus(first); }));
    recorder().seen.clear();
    // Another client gives the second window the keyboard. A manager may drop a pager's
    // request that crosses its own handling of the activation before (it weighs the request's
    // time against the last one it saw), as it would a user's click: the pager asks again.
    focus_from_outside(xid(second));
    if (!run_until([&] { return GetActiveWindow() == second; }) && managed())
        focus_from_outside(xid(second));
    ASSERT_TRUE(run_until([&] { return GetActiveWindow() == second; }));
    EXPECT_TRUE(saw(first, WM_KILLFOCUS));
    EXPECT_TRUE(saw(second, WM_SETFOCUS));

    // And takes it away to a window of its own: the program is no longer active.
    recorder().seen.clear(); // a manager may focus the new window as soon as it maps it
    ASSERT_TRUE(another_program_takes_the_keyboard());
    ASSERT_TRUE(run_until([&] { return GetActiveWindow() == nullptr; }));
    EXPECT_TRUE(saw(second, WM_KILLFOCUS));
    EXPECT_TRUE(saw(second, WM_ACTIVATE));
}

// The server's time now, from a property change on a window of the test's own.
Time server_time(Display* d) {
    static ::Window clock = 0;
    if (!clock) {
        clock = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d, clock, PropertyChangeMask);
    }
    const Atom tick = XInternAtom(d, "KVT_TEST_TICK", False);
    XChangeProperty(d, clock, tick, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(d, clock, PropertyChangeMask, &event);
    return event.xproperty.time;
}

// The server ignores a focus request whose time is older than its last focus change. When the
// focus moved from outside just before the program asked for it with such a time, the event
// of the move is older than the request, yet it tells where the focus is: the program follows
// it, so the window the keys reach is the one it has active.
TEST_P(X11Desktop, AFocusRequestTheServerIgnoresLeavesTheFocusWhereItWent) {
    if (managed()) return; // a manager answers focus changes in its own way
    HWND first = show("First", main_style, 20, 20, 300, 200);
    HWND second = show("Second", main_style, 400, 20, 300, 200);
    SetActiveWindow(second);
    ASSERT_TRUE(run_until([&] { return holds_focus(second); }));
    // A key gives the program a time of user input, the one its requests then carry.
    pointer_to(screen_width - 20, screen_height - 20);
    type_a();
    ASSERT_TRUE(run_until([&] { return got_char(second); }));
    const Time typed = server_time(peer);
    for (int tick = 0; tick < 1000 && server_time(peer) <= typed; ++tick) {
    }
    // Outside, the focus goes to the first window; before the program has read of it, it asks
    // for the second again with the older time.
    XSetInputFocus(peer, xid(first), RevertToParent, CurrentTime);
    XSync(peer, False);
    SetActiveWindow(first);
    SetActiveWindow(second);
    EXPECT_TRUE(run_until([&] { return holds_focus(first); }))
        << "the program keeps a window active that the keys do not reach";
}

// A program activates its window by itself (a call answered over the network) after another
// program took the keyboard: its request carries its last input's time, older than that
// change, and the server ignores it, so the window is active in the program's eyes only. A
// click on it then gives it the keyboard, as a click on a program's window does on Windows.
TEST_P(X11Desktop, AClickGivesTheKeyboardToAWindowActiveWithoutIt) {
    if (managed()) return; // a manager focuses the window clicked itself
    HWND hwnd = show("Answering", main_style, 20, 20, 300, 200);
    pointer_to(screen_width - 20, screen_height - 20);
    type_a();
    ASSERT_TRUE(run_until([&] { return got_char(hwnd); }));
    const Time typed = server_time(peer);
    for (int tick = 0; tick < 1000 && server_time(peer) <= typed; ++tick) {
    }
    // Another program's window takes the keyboard; this program is no longer active.
    const ::Window other = another_program_takes_the_keyboard();
    ASSERT_TRUE(other);
    ASSERT_TRUE(run_until([&] { return GetActiveWindow() == nullptr; }));
    SetActiveWindow(hwnd);
    ASSERT_TRUE(run_until([&] { return input_focus() == other && GetActiveWindow() == hwnd; }));

    recorder().seen.clear();
    click_at(170, 120); // the client area
    EXPECT_TRUE(run_until([&] { return input_focus() == xid(hwnd); }))
        << "the click left the keyboard away";
    pointer_to(screen_width - 20, screen_height - 20);
    type_a();
    EXPECT_TRUE(run_until([&] { return got_char(hwnd); }));
    XDestroyWindow(peer, other);
    XFlush(peer);
}

TEST_P(X11Desktop, FocusOfferedToADisabledOwnerGoesToItsDialog) {
    HWND main = show("Main", main_style, 20, 20, 400, 300);
    HWND dialog = show("Dialog", dialog_style, 100, 100, 200, 150, main);
    EnableWindow(main, FALSE);
    SetActiveWindow(dialog);
    ASSERT_TRUE(run_until([&] { return holds_focus(dialog); }));
    XSetInputFocus(peer, xid(main), RevertToParent, CurrentTime);
    XEvent take{};
    take.xclient.type = ClientMessage;
    take.xclient.window = xid(main);
    take.xclient.message_type = atom("WM_PROTOCOLS");
    take.xclient.format = 32;
    take.xclient.data.l[0] = long(atom("WM_TAKE_FOCUS"));
    take.xclient.data.l[1] = CurrentTime;
    XSendEvent(peer, xid(main), False, NoEventMask, &take);
    XFlush(peer);
    EXPECT_TRUE(run_until([&] { return input_focus() == xid(dialog); }));
    EXPECT_EQ(GetActiveWindow(), dialog);
    EnableWindow(main, TRUE);
}

// The test's own connection plays the part of a window manager that focuses on a click: it
// holds each click on the main window (a synchronous button grab) and maps new windows only
// when it gets to them. A click on the main window held while the program opens a modal
// dialog over the place is then handed on to the main window, which the server still shows
// there: the disabled owner refuses it, and the dialog that was not under the pointer when the
// user clicked hears nothing of it.
class X11HeldClick : public X11Desktop {};

TEST_P(X11HeldClick, AClickHeldByTheManagerStaysWithTheWindowClicked) {
    HWND main = show("Main", main_style, 40, 40, 400, 300);
    ::Window root = DefaultRootWindow(peer);
    XSelectInput(peer, root, SubstructureRedirectMask);
    XGrabButton(peer, Button1, AnyModifier, xid(main), False, ButtonPressMask, GrabModeSync,
                GrabModeAsync, None, None);
    XSync(peer, False);
    XEvent event{};
    click_at(240, 190); // the main window's client area
    ASSERT_TRUE(run_until([&] { return XCheckTypedEvent(peer, ButtonPress, &event); }));

    EnableWindow(main, FALSE);
    HWND dialog = CreateWindowExA(0, "Recording", "Dialog", dialog_style, 140, 120, 200, 150, main,
                                  nullptr, nullptr, nullptr);
    ShowWindow(dialog, SW_SHOW);
    ASSERT_TRUE(run_until([&] { return XCheckTypedEvent(peer, MapRequest, &event); }));
    recorder().seen.clear();
    XAllowEvents(peer, ReplayPointer, CurrentTime);
    XFlush(peer);
    auto refused = [&] {
        for (const Seen& s : recorder().seen)
            if (s.hwnd == main && s.message == WM_SETCURSOR && SHORT(LOWORD(s.lparam)) == HTERROR &&
                HIWORD(s.lparam) == WM_LBUTTONDOWN)
                return true;
        return false;
    };
    EXPECT_TRUE(run_until([&] { return refused() || saw(dialog, WM_LBUTTONDOWN); }));
    EXPECT_FALSE(saw(dialog, WM_LBUTTONDOWN));
    EXPECT_FALSE(saw(dialog, WM_MOUSEACTIVATE));
    EXPECT_FALSE(saw(main, WM_LBUTTONDOWN));

    XUngrabButton(peer, Button1, AnyModifier, xid(main));
    XSelectInput(peer, root, NoEventMask);
    XSync(peer, False);
    DestroyWindow(dialog);
    EnableWindow(main, TRUE);
}

// The test is the manager there: no other may run.
INSTANTIATE_TEST_SUITE_P(ManagerPlayedByTheTest, X11HeldClick, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "HoldsTheClick"; });

// A panel along the top of the screen: under a manager a dock window reserving the strip,
// without one the work area published on the root as a panel's helper would.
class TopPanel {
  public:
    static constexpr int height = 40;

    TopPanel(Display* d, bool managed) : d_(d) {
        ::Window root = DefaultRootWindow(d_);
        if (!managed) {
            long area[4] = {0, height, screen_width, screen_height - height};
            XChangeProperty(d_, root, XInternAtom(d_, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
            XFlush(d_);
            return;
        }
        dock_ = XCreateSimpleWindow(d_, root, 0, 0, screen_width, height, 0, 0, 0);
        long type = long(XInternAtom(d_, "_NET_WM_WINDOW_TYPE_DOCK", False));
        XChangeProperty(d_, dock_, XInternAtom(d_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
        long strut[4] = {0, 0, height, 0}; // left, right, top, bottom
        XChangeProperty(d_, dock_, XInternAtom(d_, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(strut), 4);
        XMapWindow(d_, dock_);
        XFlush(d_);
    }
    ~TopPanel() {
        if (dock_) XDestroyWindow(d_, dock_);
        XFlush(d_);
    }

  private:
    Display* d_;
    ::Window dock_ = 0;
};

TEST_P(X11Desktop, ScreenWorkAreaAndMaximizeFollowTheRealScreen) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen_width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), screen_height);
    HWND hwnd = show("Big", main_style, 10, 10, 300, 200);
    TopPanel panel(peer, managed());
    const RECT expected_area{0, TopPanel::height, screen_width, screen_height};
    RECT area{};
    ASSERT_TRUE(run_until([&] {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        return EqualRect(&area, &expected_area);
    })) << area.left
        << "," << area.top << " " << area.right << "," << area.bottom;

    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    int frame = GetSystemMetrics(SM_CXFRAME);
    RECT window{};
    GetWindowRect(hwnd, &window);
    const RECT filled{-frame, TopPanel::height - frame, screen_width + frame,
                      screen_height + frame};
    EXPECT_TRUE(EqualRect(&window, &filled))
        << window.left << "," << window.top << " " << window.right << "," << window.bottom;
    // And the server shows it there: the X window covers the work area.
    EXPECT_TRUE(run_until([&] {
        int x = 0, y = 0;
        ::Window child;
        XWindowAttributes a{};
        XGetWindowAttributes(peer, xid(hwnd), &a);
        XTranslateCoordinates(peer, xid(hwnd), DefaultRootWindow(peer), 0, 0, &x, &y, &child);
        return x <= 0 && y <= TopPanel::height && x + a.width >= screen_width &&
               y + a.height >= screen_height;
    }));
}

TEST_P(X11Desktop, AScreenSizeChangeRefitsMaximizedWindows) {
    HWND hwnd = show("Big", main_style, 10, 10, 300, 200);
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    // A RandR size change reaches clients as the root window's new geometry; Xvfb offers no
    // second size, so the test sends the event the server would.
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = event.xconfigure.window = DefaultRootWindow(peer);
    event.xconfigure.width = 1024;
    event.xconfigure.height = 768;
    XSendEvent(peer, DefaultRootWindow(peer), False, StructureNotifyMask, &event);
    XFlush(peer);
    int frame = GetSystemMetrics(SM_CXFRAME);
    const RECT filled{-frame, -frame, 1024 + frame, 768 + frame};
    RECT window{};
    EXPECT_TRUE(run_until([&] {
        GetWindowRect(hwnd, &window);
        return GetSystemMetrics(SM_CXSCREEN) == 1024 && GetSystemMetrics(SM_CYSCREEN) == 768 &&
               EqualRect(&window, &filled);
    })) << window.left
        << "," << window.top << " " << window.right << "," << window.bottom;
}

TEST_P(X11Desktop, DefaultPlacedWindowsAreFullyOnScreen) {
    for (int i = 0; i < 10; ++i) {
        HWND hwnd = CreateWindowExA(0, "Recording", "Default", main_style, CW_USEDEFAULT, 0,
                                    CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(hwnd);
        ShowWindow(hwnd, SW_SHOW);
        ASSERT_TRUE(run_until([&] { return is_viewable(hwnd); }));
        RECT r{};
        GetWindowRect(hwnd, &r);
        // Three quarters of the real screen, not of a made-up one.
        EXPECT_EQ(r.right - r.left, screen_width * 3 / 4);
        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates(peer, xid(hwnd), DefaultRootWindow(peer), 0, 0, &x, &y, &child);
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + (r.right - r.left), screen_width);
        EXPECT_LE(y + (r.bottom - r.top), screen_height);
    }
}

TEST_P(X11Desktop, TheProgramsIconIsOnItsWindowsAndTheirDialogs) {
    // 16x16: the top half red, the bottom half let through by the AND mask.
    constexpr int side = 16;
    std::vector<BYTE> colour(size_t(side * side * 3), 0), mask(size_t(side * 2), 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (y < side / 2) colour[size_t((y * side + x) * 3 + 2)] = 0xFF; // blue, green, red
    for (int y = side / 2; y < side; ++y) mask[size_t(y * 2)] = mask[size_t(y * 2 + 1)] = 0xFF;
    HICON icon = CreateIcon(nullptr, side, side, 1, 24, mask.data(), colour.data());
    ASSERT_TRUE(icon);
    WNDCLASSA wc{};
    wc.lpszClassName = "WithIcon";
    wc.hIcon = icon;
    HWND main = show_own_class(wc, "Main", 40, 40, 300, 200);
    HWND dialog = show("Dialog", dialog_style, 100, 100, 200, 150, main);

    std::vector<uint32_t> expected{side, side};
    for (int i = 0; i < side * side; ++i) expected.push_back(i < side * side / 2 ? 0xFFFF0000 : 0);
    auto icon_of = [&](HWND hwnd) {
        // Xlib hands 32-bit items back as longs, sign and all.
        std::vector<uint32_t> values;
        for (long v : cardinals(xid(hwnd), "_NET_WM_ICON", XA_CARDINAL))
            values.push_back(uint32_t(v));
        return values;
    };
    EXPECT_EQ(icon_of(main), expected);
    EXPECT_EQ(icon_of(dialog), expected);
}

TEST_P(X11Desktop, AWindowWithoutAnIconOfItsOwnShowsTheProgramsIcon) {
    HWND plain = show("Plain", main_style, 40, 40, 300, 200); // its class has no icon
    std::vector<long> icon = cardinals(xid(plain), "_NET_WM_ICON", XA_CARDINAL);
    ASSERT_GE(icon.size(), 2u);
    EXPECT_GT(icon[0], 0);
    EXPECT_EQ(icon.size(), size_t(2 + icon[0] * icon[1]));
}

// The cursor the server shows now: its size, hot spot and pixels.
struct ShownCursor {
    int width = 0, height = 0, x_hot = 0, y_hot = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const ShownCursor&) const = default;
};

ShownCursor shown_cursor(Display* d) {
    ShownCursor c;
    if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
        c = {image->width, image->height, image->xhot, image->yhot, {}};
        for (int i = 0; i < image->width * image->height; ++i)
            c.pixels.push_back(uint32_t(image->pixels[i]));
        XFree(image);
    }
    return c;
}

TEST_P(X11Desktop, TheCursorChosenForAPlaceIsTheOneShown) {
    // A cursor of the program's own: an 8x8 black square at the top left, hot spot (1, 1).
    std::vector<BYTE> and_plane(32 * 4, 0xFF), xor_plane(32 * 4, 0);
    for (int y = 0; y < 8; ++y) and_plane[size_t(y * 4)] = 0x00;
    HCURSOR own = CreateCursor(nullptr, 1, 1, 32, 32, and_plane.data(), xor_plane.data());
    ASSERT_TRUE(own);
    WNDCLASSA wc{};
    wc.lpszClassName = "OwnCursor";
    wc.hCursor = own;
    ASSERT_TRUE(show_own_class(wc, "Cursor", 200, 200, 400, 300));

    pointer_to(400, 350); // the client area
    ShownCursor square;
    ASSERT_TRUE(run_until([&] {
        square = shown_cursor(peer);
        return square.width == 32 && square.x_hot == 1 && square.y_hot == 1;
    }));
    EXPECT_EQ(square.pixels[2 * 32 + 2], 0xFF000000u); // opaque black inside the square
    EXPECT_EQ(square.pixels[20 * 32 + 20] >> 24, 0u);  // clear outside it

    // The size-box cursors are the server's own double arrows, as a window of the test's
    // own with those font cursors shows them.
    struct Place {
        const char* what;
        POINT at;
        unsigned glyph;
    };
    const Place places[] = {
        {"left edge", {201, 350}, XC_sb_h_double_arrow},
        {"bottom edge", {400, 498}, XC_sb_v_double_arrow},
        {"top left corner", {201, 201}, XC_bottom_right_corner},
    };
    ::Window probe = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 800, 700, 50, 50, 0, 0, 0);
    XSetWindowAttributes bypass{};
    bypass.override_redirect = True;
    XChangeWindowAttributes(peer, probe, CWOverrideRedirect, &bypass);
    XMapRaised(peer, probe);
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        Cursor reference = XCreateFontCursor(peer, p.glyph);
        XDefineCursor(peer, probe, reference);
        pointer_to(825, 725);
        ShownCursor expected;
        ASSERT_TRUE(run_until([&] {
            expected = shown_cursor(peer);
            return expected.width > 0 && !(expected == square);
        }));
        ShownCursor wanted = expected;
        ASSERT_TRUE(run_until([&] {
            expected = shown_cursor(peer);
            return expected == wanted;
        }));
        pointer_to(p.at.x, p.at.y);
        EXPECT_TRUE(run_until([&] { return shown_cursor(peer) == expected; }));
        XFreeCursor(peer, reference);
    }
}

// A drag with the left button held, through the server as a user's.
void drag(Display* d, POINT from, POINT to) {
    XTestFakeMotionEvent(d, -1, from.x, from.y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeMotionEvent(d, -1, (from.x + to.x) / 2, (from.y + to.y) / 2, CurrentTime);
    XTestFakeMotionEvent(d, -1, to.x, to.y, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

TEST_P(X11Desktop, DraggingEachEdgeAndCornerSizesAndTheCaptionMoves) {
    constexpr RECT start{200, 200, 600, 500};
    HWND hwnd = show("Sizable", main_style, start.left, start.top, start.right - start.left,
                     start.bottom - start.top);
    SetActiveWindow(hwnd);
    ASSERT_TRUE(run_until([&] { return holds_focus(hwnd); }));
    std::optional<POINT> min_track;
    recorder().hook = [&](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
        if (message != WM_GETMINMAXINFO || !min_track) return std::nullopt;
        reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = *min_track;
        return 0;
    };
    struct Case {
        const char* what;
        POINT from; // on the frame, 1 pixel inside the window's edge
        POINT by;
        RECT expected;
        WPARAM sizing; // the WMSZ_ code, 0 for a move
        std::optional<POINT> min_track = std::nullopt;
    };
    const Case cases[] = {
        {"left", {201, 350}, {-30, 0}, {170, 200, 600, 500}, WMSZ_LEFT},
        {"right", {598, 350}, {30, 0}, {200, 200, 630, 500}, WMSZ_RIGHT},
        {"top", {400, 201}, {0, -20}, {200, 180, 600, 500}, WMSZ_TOP},
        {"bottom", {400, 498}, {0, 20}, {200, 200, 600, 520}, WMSZ_BOTTOM},
        {"top left", {201, 201}, {-30, -20}, {170, 180, 600, 500}, WMSZ_TOPLEFT},
        {"top right", {598, 201}, {30, -20}, {200, 180, 630, 500}, WMSZ_TOPRIGHT},
        {"bottom left", {201, 498}, {-30, 20}, {170, 200, 600, 520}, WMSZ_BOTTOMLEFT},
        {"bottom right", {598, 498}, {30, 20}, {200, 200, 630, 520}, WMSZ_BOTTOMRIGHT},
        {"left, stopped by the minimum",
         {201, 350},
         {100, 0},
         {220, 200, 600, 500},
         WMSZ_LEFT,
         POINT{380, 100}},
        {"caption", {400, 212}, {50, 40}, {250, 240, 650, 540}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoveWindow(hwnd, start.left, start.top, start.right - start.left, start.bottom - start.top,
                   TRUE);
        ASSERT_TRUE(run_until([&] {
            int x = 0, y = 0;
            ::Window child;
            XTranslateCoordinates(peer, xid(hwnd), DefaultRootWindow(peer), 0, 0, &x, &y, &child);
            return x == start.left && y == start.top;
        }));
        min_track = c.min_track;
        recorder().seen.clear();
        drag(peer, c.from, {c.from.x + c.by.x, c.from.y + c.by.y});
        RECT r{};
        EXPECT_TRUE(run_until([&] {
            GetWindowRect(hwnd, &r);
            return EqualRect(&r, &c.expected) && saw(hwnd, WM_EXITSIZEMOVE);
        })) << r.left
            << "," << r.top << " " << r.right << "," << r.bottom;
        EXPECT_TRUE(saw(hwnd, WM_ENTERSIZEMOVE));
        bool sized_by_edge = false, moved = false;
        for (const Seen& seen : recorder().seen) {
            sized_by_edge |= seen.message == WM_SIZING && seen.wparam == c.sizing;
            moved |= seen.message == WM_MOVING;
        }
        EXPECT_EQ(sized_by_edge, c.sizing != 0);
        EXPECT_EQ(moved, c.sizing == 0);
        // The server shows the new geometry.
        EXPECT_TRUE(run_until([&] {
            XWindowAttributes a{};
            XGetWindowAttributes(peer, xid(hwnd), &a);
            return a.width == c.expected.right - c.expected.left &&
                   a.height == c.expected.bottom - c.expected.top;
        }));
    }
}

// When a window goes, the next window of the program takes the keyboard, its owner first, as
// on Windows; without a manager nobody else would give it, and typed keys were lost until a
// click.
TEST_P(X11Desktop, TheOwnerTakesTheKeyboardWhenItsDialogGoes) {
    if (managed()) return; // a manager chooses the window that comes next itself
    enum class Goes { destroyed, hidden_then_destroyed, closed_by_escape };
    for (Goes goes : {Goes::destroyed, Goes::hidden_then_destroyed, Goes::closed_by_escape}) {
        SCOPED_TRACE(int(goes));
        HWND main = show("Main", main_style, 20, 20, 400, 300);
        HWND other = show("Other", main_style, 500, 20, 300, 200); // above the main window
        pointer_to(screen_width - 20, screen_height - 20);         // over none of them
        if (goes == Goes::closed_by_escape) {
            SetActiveWindow(main);
            ASSERT_TRUE(run_until([&] { return holds_focus(main); }));
            std::atomic<bool> escaped = false;
            kvt::testing::answer_dialog("Closing", [&](kvt::testing::DialogAnswer& box) {
                HWND hwnd = box.hwnd();
                ASSERT_TRUE(run_until([&] { return holds_focus(hwnd); }));
                XTestFakeKeyEvent(peer, escape_key, True, CurrentTime);
                XTestFakeKeyEvent(peer, escape_key, False, CurrentTime);
                XFlush(peer);
                escaped = true;
            });
            MessageBoxA(main, "Closing", "Closing", MB_OKCANCEL);
            kvt::testing::clear_dialog_answers();
            ASSERT_TRUE(escaped);
        } else {
            HWND dialog = show("Dialog", dialog_style, 100, 100, 200, 150, main);
            if (goes == Goes::hidden_then_destroyed) ShowWindow(dialog, SW_HIDE);
            DestroyWindow(dialog);
        }
        EXPECT_TRUE(run_until([&] { return holds_focus(main); }))
            << "active " << GetActiveWindow() << " main " << main << " other " << other;
        recorder().seen.clear();
        type_a();
        EXPECT_TRUE(run_until([&] { return got_char(main); }));
        DestroyWindow(other);
        DestroyWindow(main);
    }
}

// Another program of the suite that shows a window, takes the keyboard and ends at Escape,
// as the script processor does beside the terminal.
LRESULT CALLBACK ends_at_escape(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KEYDOWN && wparam == VK_ESCAPE) DestroyWindow(hwnd);
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

KVT_CHILD_MAIN(window_until_escape) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ends_at_escape;
    wc.lpszClassName = "EndsAtEscape";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "EndsAtEscape", "Ends at Escape", WS_OVERLAPPEDWINDOW, 200, 200,
                                300, 200, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}

// When the last window of another program goes holding the keyboard, the window that comes
// next takes it: without a manager the server would leave it nowhere.
TEST_P(X11Desktop, TheNextProgramsWindowTakesTheKeyboardWhenAProgramEnds) {
    HWND main = show("Main", main_style, 20, 20, 400, 300);
    pointer_to(screen_width - 20, screen_height - 20);
    const pid_t child = kvt::testing::spawn_child("window_until_escape");
    ASSERT_TRUE(run_until([&] { return GetActiveWindow() == nullptr && input_focus() != 0; }))
        << "the other program's window never took the keyboard";
    XTestFakeKeyEvent(peer, escape_key, True, CurrentTime);
    XTestFakeKeyEvent(peer, escape_key, False, CurrentTime);
    XFlush(peer);
    int status = 0;
    ASSERT_TRUE(run_until([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(run_until([&] { return holds_focus(main); }));
    recorder().seen.clear();
    type_a();
    EXPECT_TRUE(run_until([&] { return got_char(main); }));
}

// The lock keys' state as a program starting now finds it: Num Lock in bit 0, Caps Lock in
// bit 1 of the exit code.
KVT_CHILD_MAIN(report_lock_keys) {
    HWND hwnd = CreateWindowExA(0, "Static", "Locks", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
    int code = (GetKeyState(VK_NUMLOCK) & 1) | (GetKeyState(VK_CAPITAL) & 1) << 1;
    DestroyWindow(hwnd);
    return code;
}

// The toggle state of the lock keys is the server's, whose indicators light the keyboard's
// lamps: as it is when the program starts, after a lock key is pressed, and after another
// program sets or clears a lock.
TEST_P(X11Desktop, LockKeysToggleAsTheServersIndicatorsShow) {
    const unsigned num_lock = XkbKeysymToModifiers(peer, XK_Num_Lock);
    ASSERT_NE(num_lock, 0u);
    XkbLockModifiers(peer, XkbUseCoreKbd, num_lock, num_lock);
    XSync(peer, False);
    EXPECT_EQ(kvt::testing::run_child("report_lock_keys"), 1) << "Num Lock on, Caps Lock off";

    show("Locks", main_style, 20, 20, 300, 200);
    auto toggled = [](int vk) { return (GetKeyState(vk) & 1) != 0; };
    EXPECT_TRUE(run_until([&] { return toggled(VK_NUMLOCK) && !toggled(VK_CAPITAL); }));
    XTestFakeKeyEvent(peer, kvt::testing::x_key_num_lock, True, CurrentTime);
    XTestFakeKeyEvent(peer, kvt::testing::x_key_num_lock, False, CurrentTime);
    XFlush(peer);
    EXPECT_TRUE(run_until([&] { return !toggled(VK_NUMLOCK); })) << "the key turned Num Lock off";
    XkbLockModifiers(peer, XkbUseCoreKbd, LockMask, LockMask);
    XFlush(peer);
    EXPECT_TRUE(run_until([&] { return toggled(VK_CAPITAL); })) << "another program locked Caps";
    XkbLockModifiers(peer, XkbUseCoreKbd, LockMask, 0);
    XFlush(peer);
    EXPECT_TRUE(run_until([&] { return !toggled(VK_CAPITAL); }));
}

// The menu bar's loop under real keys, and under the same keys posted to the window with the
// focus while the loop runs: Alt+F opens File; Right and Left go from title to title (wrapping
// at the ends) unless the item highlighted has a submenu, which Right opens and Left closes;
// Escape folds a popup back to its title, then leaves the bar. Alt released inside the loop
// leaves no Alt held for the typing after it.
TEST_P(X11Desktop, ArrowKeysMoveAlongTheMenuBar) {
    HWND main = show("Menus", main_style, 40, 40, 400, 300);
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), edit = CreatePopupMenu(),
          find = CreatePopupMenu(), view = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 101, "&Open");
    AppendMenuA(edit, MF_STRING, 201, "&Copy");
    AppendMenuA(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(find), "&Find");
    AppendMenuA(find, MF_STRING, 211, "&Next");
    AppendMenuA(view, MF_STRING, 301, "&Status");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    ASSERT_TRUE(SetMenu(main, bar));
    ASSERT_TRUE(run_until([&] { return holds_focus(main); }));

    // The popups shown now, by their menus.
    auto shown = [] {
        std::vector<HMENU> menus;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM out) -> BOOL {
                char name[16] = {};
                GetClassNameA(w, name, sizeof name);
                if (std::string(name) == "#32768" && IsWindowVisible(w))
                    reinterpret_cast<std::vector<HMENU>*>(out)->push_back(
                        reinterpret_cast<HMENU>(GetWindowLongPtrA(w, GWLP_USERDATA)));
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&menus));
        std::sort(menus.begin(), menus.end());
        return menus;
    };
    auto press = [&](KeySym sym) {
        KeyCode code = XKeysymToKeycode(peer, sym);
        XTestFakeKeyEvent(peer, code, True, CurrentTime);
        XTestFakeKeyEvent(peer, code, False, CurrentTime);
        XFlush(peer);
    };
    struct Step {
        const char* what; // the key that led here
        KeySym next;      // the key pressed once the popups are as expected
        UINT vk;          // the same key, posted
        std::vector<HMENU> open;
    };
    const std::vector<Step> steps = {
        {"Alt+F", XK_Right, VK_RIGHT, {file}},
        {"Right", XK_Right, VK_RIGHT, {edit}},
        {"Right again", XK_Right, VK_RIGHT, {view}},
        {"Right past the last title", XK_Left, VK_LEFT, {file}},
        {"Left past the first title", XK_Left, VK_LEFT, {view}},
        {"Left", XK_Down, VK_DOWN, {edit}},
        {"Down", XK_Right, VK_RIGHT, {edit}},
        {"Right on Find", XK_Left, VK_LEFT, {edit, find}},
        {"Left in Find", XK_Escape, VK_ESCAPE, {edit}},
        {"Escape", XK_Escape, VK_ESCAPE, {}},
    };
    for (bool real : {true, false}) {
        SCOPED_TRACE(real ? "real keys" : "posted keys");
        recorder().seen.clear();
        size_t reached = 0;
        const auto bound = std::chrono::steady_clock::now() + 20s;
        recorder().hook = [&](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (w != main || (message != WM_ENTERIDLE && message != WM_TIMER)) return std::nullopt;
            std::vector<HMENU> expected =
                reached < steps.size() ? steps[reached].open : std::vector<HMENU>{};
            std::sort(expected.begin(), expected.end());
            if (reached < steps.size() && shown() == expected) {
                if (real)
                    press(steps[reached].next);
                else
                    PostMessageA(GetFocus(), WM_KEYDOWN, steps[reached].vk, 1);
                ++reached;
            } else if (std::chrono::steady_clock::now() > bound) {
                EndMenu(); // a loop that misread a key still ends
            }
            return 0;
        };
        SetTimer(main, 1, 50, nullptr); // wakes the loop while the server has not sent a key
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Alt_L), True, CurrentTime);
        press(XK_f);
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Alt_L), False, CurrentTime);
        XFlush(peer);
        EXPECT_TRUE(run_until([&] { return saw(main, WM_EXITMENULOOP); }, 30s));
        KillTimer(main, 1);
        recorder().hook = nullptr;
        EXPECT_EQ(reached, steps.size())
            << "the popups after " << steps[std::min(reached, steps.size() - 1)].what
            << " were not the expected ones";
        EXPECT_TRUE(shown().empty());
        EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_HILITE, 0u);
        EXPECT_FALSE(saw(main, WM_COMMAND));
        // The Alt released inside the loop is not left held: a key after it is plain typing.
        recorder().seen.clear();
        type_a();
        EXPECT_TRUE(run_until([&] { return got_char(main); }));
        EXPECT_FALSE(saw(main, WM_SYSCHAR));
    }
    DestroyWindow(main);
}

INSTANTIATE_TEST_SUITE_P(Manager, X11Desktop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithWindowManager" : "WithoutWindowManager";
                         });

} // namespace
