// Where windows open on a private X server, under a real window manager (openbox, started by the
// test) and without one, read back from the server: a dialog whose template gives it no place
// opens centred over its owner, maximised or not; a main window placed by default, and a dialog
// that is a program's main window, open a cascade step inside the screen, not at its corner; a
// window started minimised after the manager was killed stays minimised.
#include "dialog_template_builder.h"
#include "x11_desktop_fixture.h"

#include <X11/Xatom.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace kvt::user::tests;
using namespace std::chrono_literals;

namespace {

constexpr int screen_width = 1280;
constexpr int screen_height = 1024;

INT_PTR CALLBACK quiet_dialog(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

POINT centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class X11Placement : public X11DesktopFixture {
  protected:
    X11Placement() : X11DesktopFixture(screen_width, screen_height, 10s) {}

    HWND show_main(int x, int y, int cx, int cy, int show = SW_SHOW) {
        HWND hwnd = CreateWindowExA(0, "Recording", "Main", WS_OVERLAPPEDWINDOW, x, y, cx, cy,
                                    nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(hwnd);
        ShowWindow(hwnd, show);
        EXPECT_TRUE(run_until([&] { return is_viewable(hwnd); }));
        return hwnd;
    }

    // A modeless dialog from a template at (0, 0), the place a template leaves unset.
    HWND show_unplaced_dialog(HWND owner) {
        DialogSpec spec;
        spec.x = 0;
        spec.y = 0;
        spec.cx = 200;
        spec.cy = 100;
        const std::vector<BYTE> bytes = build_template(spec);
        HWND dialog = CreateDialogIndirectParamA(
            nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), owner, quiet_dialog, 0);
        EXPECT_TRUE(dialog);
        ShowWindow(dialog, SW_SHOW);
        EXPECT_TRUE(run_until([&] { return is_viewable(dialog); }));
        return dialog;
    }

    // Where the server shows the window once it stands still (a manager frames it a moment
    // after it is mapped).
    RECT settled_on_screen(HWND hwnd) {
        RECT last = on_screen(hwnd), now{};
        run_until([&] {
            now = on_screen(hwnd);
            const bool same = EqualRect(&now, &last);
            last = now;
            return same && now.right > now.left;
        });
        return now;
    }

    void expect_centred_over(HWND dialog, HWND owner) {
        const RECT over = settled_on_screen(owner), shown = settled_on_screen(dialog);
        const POINT a = centre(over), b = centre(shown);
        EXPECT_LE(std::abs(a.x - b.x), 4) << "dialog at " << shown.left << "," << shown.top
                                          << ", owner at " << over.left << "," << over.top;
        EXPECT_LE(std::abs(a.y - b.y), 4) << "dialog at " << shown.left << "," << shown.top
                                          << ", owner at " << over.left << "," << over.top;
    }
};

TEST_P(X11Placement, ADialogWithoutAPlaceOpensCentredOverItsOwner) {
    HWND owner = show_main(300, 200, 600, 500);
    HWND dialog = show_unplaced_dialog(owner);
    expect_centred_over(dialog, owner);
    DestroyWindow(dialog);
    DestroyWindow(owner);
}

TEST_P(X11Placement, ADialogWithoutAPlaceOpensCentredOverItsMaximisedOwner) {
    HWND owner = show_main(40, 40, 500, 300, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(IsZoomed(owner));
    HWND dialog = show_unplaced_dialog(owner);
    expect_centred_over(dialog, owner);
    const RECT shown = settled_on_screen(dialog);
    EXPECT_GT(shown.top, screen_height / 4) << "at the screen's top, not over the owner";
    DestroyWindow(dialog);
    DestroyWindow(owner);
}

// What a timer sees while a modal box runs: the test's look at the box.
std::function<void()>& while_modal() {
    static std::function<void()> look;
    return look;
}

// A message box opens centred over its owner, wherever the owner stands, and inside the screen
// when the owner is at its edge; without an owner it opens in the middle of the screen.
TEST_P(X11Placement, AMessageBoxOpensCentredOverItsOwnerInsideTheScreen) {
    struct Case {
        const char* what;
        RECT owner; // left, top, width, height; empty: no owner
    };
    const Case cases[] = {
        {"owner at the bottom right", {700, 560, 500, 400}},
        {"owner at the top left", {20, 20, 420, 300}},
        {"owner half off the screen", {1100, 900, 400, 300}},
        {"no owner", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND owner = c.owner.right ? show_main(int(c.owner.left), int(c.owner.top),
                                               int(c.owner.right), int(c.owner.bottom))
                                   : nullptr;
        const RECT over = owner ? settled_on_screen(owner) : RECT{0, 0, screen_width, screen_height};
        RECT shown{};
        bool seen = false;
        const auto bound = std::chrono::steady_clock::now() + 20s;
        while_modal() = [&] {
            HWND box = FindWindowA(nullptr, "Placed box");
            if (!box || !is_viewable(box)) {
                if (std::chrono::steady_clock::now() > bound && box)
                    PostMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            const RECT now = on_screen(box);
            if (!seen || !EqualRect(&now, &shown)) { // once it stands still
                shown = now;
                seen = true;
                return;
            }
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        };
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
            if (while_modal()) while_modal()();
        });
        MessageBoxA(owner, "Where does this open?", "Placed box", MB_OK | MB_ICONINFORMATION);
        KillTimer(nullptr, timer);
        while_modal() = nullptr;
        ASSERT_TRUE(seen) << "the box never showed";
        EXPECT_GE(shown.left, 0);
        EXPECT_GE(shown.top, 0);
        EXPECT_LE(shown.right, screen_width);
        EXPECT_LE(shown.bottom, screen_height);
        const RECT visible_owner{std::max<LONG>(over.left, 0), std::max<LONG>(over.top, 0),
                                 std::min<LONG>(over.right, screen_width),
                                 std::min<LONG>(over.bottom, screen_height)};
        if (EqualRect(&visible_owner, &over)) {
            const POINT a = centre(over), b = centre(shown);
            EXPECT_LE(std::abs(a.x - b.x), 4) << "box at " << shown.left << "," << shown.top;
            EXPECT_LE(std::abs(a.y - b.y), 4) << "box at " << shown.left << "," << shown.top;
        } else {
            // Its owner's centre is off the screen: the box is as near it as the screen allows.
            EXPECT_GE(shown.right, screen_width - 4) << "box at " << shown.left << "," << shown.top;
            EXPECT_GE(shown.bottom, screen_height - 4)
                << "box at " << shown.left << "," << shown.top;
        }
        if (owner) DestroyWindow(owner);
    }
}

// A restarted program reopens where its window was, as GetWindowRect gave it at exit: a first
// place at the screen's corner would be kept there for good.
TEST_P(X11Placement, MainWindowsOpenAStepInsideTheScreenNotAtItsCorner) {
    HWND main = show_main(CW_USEDEFAULT, 0, 500, 400);
    HWND dialog_main = show_unplaced_dialog(nullptr);
    for (HWND hwnd : {main, dialog_main}) {
        const RECT shown = settled_on_screen(hwnd);
        EXPECT_GE(shown.left, 12) << shown.left << "," << shown.top;
        EXPECT_GE(shown.top, 12) << shown.left << "," << shown.top;
        EXPECT_LE(shown.right, screen_width);
        EXPECT_LE(shown.bottom, screen_height);
        RECT kept{};
        GetWindowRect(hwnd, &kept);
        EXPECT_EQ(kept.left, shown.left);
        EXPECT_EQ(kept.top, shown.top);
    }
    DestroyWindow(dialog_main);
    DestroyWindow(main);
}

INSTANTIATE_TEST_SUITE_P(Manager, X11Placement, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "openbox" : "bare"; });

// A manager killed (not ended) leaves the root naming its check window: a window started
// minimised then is a minimised caption of its own, not a normal window at the corner.
class X11ManagerGone : public X11Placement {};

TEST_P(X11ManagerGone, AWindowStartedMinimisedStaysMinimised) {
    ASSERT_GT(manager.pid(), 0);
    ::kill(manager.pid(), SIGKILL);
    // The manager's check window goes with its connection; the root's property stays.
    const Atom check = XInternAtom(peer, "_NET_SUPPORTING_WM_CHECK", False);
    ASSERT_TRUE(run_until([&] {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        const bool named =
            XGetWindowProperty(peer, DefaultRootWindow(peer), check, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success &&
            data && count == 1;
        const ::Window named_window = named ? *reinterpret_cast<::Window*>(data) : 0;
        if (data) XFree(data);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        bool still_there = false;
        if (XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n; ++i) still_there |= children[i] == named_window;
            if (children) XFree(children);
        }
        return named && !still_there;
    })) << "the manager did not leave its property behind";

    HWND hwnd =
        CreateWindowExA(0, "Recording", "Started minimised", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                        CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
    EXPECT_TRUE(IsIconic(hwnd));
    // Without a manager a minimised window is a caption of the minimised size at the bottom
    // left of the screen.
    const int cx = GetSystemMetrics(SM_CXMIN), cy = GetSystemMetrics(SM_CYMIN);
    const RECT slot{0, screen_height - cy, cx, screen_height};
    RECT shown{};
    EXPECT_TRUE(run_until([&] {
        shown = on_screen(hwnd);
        return is_viewable(hwnd) && EqualRect(&shown, &slot);
    })) << "shown at "
        << shown.left << "," << shown.top << " " << shown.right - shown.left << "x"
        << shown.bottom - shown.top;
    DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(KilledManager, X11ManagerGone, ::testing::Values(true),
                         [](const auto&) { return "openbox"; });

} // namespace
