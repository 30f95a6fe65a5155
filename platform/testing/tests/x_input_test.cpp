// The walks' input helper against a window manager's ways, played by the test on a private
// Xvfb: a manager that holds a click (a synchronous button grab, as one that focuses and
// raises on a click does) and one slow to take down the frame of a window that closed.
#include "testing/x_input.h"
#include "testing/xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// Xlib's macros (None, Bool) come after every header that could use the names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

class XInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(server.start(&why)) << why;
        client = XOpenDisplay(server.display_name().c_str());
        ASSERT_NE(client, nullptr);
        x = std::make_unique<kvt::testing::XInput>(server.display_name());
        ASSERT_TRUE(x->connected());
    }
    void TearDown() override {
        x.reset();
        if (client) XCloseDisplay(client);
    }

    // A shown window of the client's, titled, inside `parent` (the root when none).
    ::Window show(const char* title, int left, int top, ::Window parent = 0) {
        ::Window w = XCreateSimpleWindow(client, parent ? parent : DefaultRootWindow(client), left,
                                         top, 200, 150, 0, 0, 0xFFFFFF);
        XStoreName(client, w, title);
        XSelectInput(client, w, ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
        XMapWindow(client, w);
        XSync(client, False);
        return w;
    }
    bool client_got(::Window w, int type) {
        XSync(client, False);
        XEvent event;
        return XCheckTypedWindowEvent(client, w, type, &event);
    }

    kvt::testing::Xvfb server;
    Display* client = nullptr;
    std::unique_ptr<kvt::testing::XInput> x;
};

// The manager lets the click through only after a while: when click returns, the window has
// the press and the release, so that what the walk does next comes after them.
TEST_F(XInputTest, AClickIsOverOnlyOnceAManagerHoldingItLetsItThrough) {
    const ::Window w = show("Clicked", 50, 50);
    ASSERT_NE(x->wait_for_window("Clicked", 5s), 0u);
    Display* manager = XOpenDisplay(server.display_name().c_str());
    ASSERT_NE(manager, nullptr);
    XGrabButton(manager, Button1, AnyModifier, w, False, ButtonPressMask, GrabModeSync,
                GrabModeAsync, None, None);
    XSync(manager, False);
    std::atomic<bool> held{false};
    std::thread slow_manager([&] {
        XEvent event;
        XNextEvent(manager, &event); // the press, held by the grab
        held = true;
        std::this_thread::sleep_for(300ms); // the manager focuses and raises the window
        XAllowEvents(manager, ReplayPointer, CurrentTime);
        XFlush(manager);
    });
    x->click(150, 120);
    const bool held_click = held;
    const bool pressed = client_got(w, ButtonPress);
    const bool released = client_got(w, ButtonRelease);
    slow_manager.join();
    XCloseDisplay(manager);
    EXPECT_TRUE(held_click) << "the manager never held the click";
    EXPECT_TRUE(pressed) << "click returned before the press reached the window";
    EXPECT_TRUE(released) << "click returned before the release reached the window";
}

// The window closed, its frame still on the screen: a click there would reach the frame, so
// the window is not gone until the frame is.
TEST_F(XInputTest, AWindowIsGoneOnlyOnceTheFrameAroundItIs) {
    const ::Window frame = show("", 40, 40);
    const ::Window dialog = show("Closing", 0, 0, frame);
    ASSERT_EQ(x->wait_for_window("Closing", 5s), dialog);
    EXPECT_EQ(x->frame_of(dialog), frame);
    XUnmapWindow(client, dialog);
    XSync(client, False);
    EXPECT_FALSE(x->has_window("Closing"));
    EXPECT_FALSE(x->wait_gone("Closing", 300ms)) << "the frame left on the screen was not seen";
    XUnmapWindow(client, frame);
    XSync(client, False);
    EXPECT_TRUE(x->wait_gone("Closing", 5s));
}

// A window found under one title that has another one now is not the one asked about: it
// stays on the screen, and the old title is gone.
TEST_F(XInputTest, AWindowRetitledIsGoneUnderItsOldTitle) {
    const ::Window w = show("Before", 40, 40);
    ASSERT_EQ(x->wait_for_window("Before", 5s), w);
    XStoreName(client, w, "After");
    XSync(client, False);
    EXPECT_TRUE(x->wait_gone("Before", 5s));
}

} // namespace
