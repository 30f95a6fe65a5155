// The MDI frame: children made in its client and owned until their windows go, commands routed
// to the active child first, the Window menu's arrangement commands, and update handlers
// that follow which child is active.
#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Handlers of both the children and the frame append here, so the order of entries shows who was
// offered a command first. The log outlives a single test, which is why SetUp clears it.
std::vector<std::string>& heard() {
    static std::vector<std::string> log;
    return log;
}

// Counts Child objects, not windows, so it shows when the frame really deletes one. SetUp does not
// reset it: the exact counts in the last test hold only if every earlier fixture has destroyed its
// children.
int& live_children() {
    static int count = 0;
    return count;
}

// Shares IDM_ALPHA with Frame, has IDM_CHILD_ONLY to itself and lacks IDM_BETA. The three ids
// together cover a command both could take, one that needs a child, and one that must fall through
// to the frame.
class Child : public afx::Mapped<Child, afx::MdiChild> {
  public:
    explicit Child(std::string name) : name_(std::move(name)) { ++live_children(); }
    ~Child() override { --live_children(); }
    static std::span<const afx::MapEntry<Child>> message_map() {
        // Static storage is required: the returned span only points at the array and would dangle
        // over a local one.
        static constexpr std::array map{
            afx::on_command(IDM_CHILD_ONLY, &Child::on_child_only),
            afx::on_command(IDM_ALPHA, &Child::on_alpha),
        };
        return map;
    }
    void on_child_only() { heard().push_back(name_ + " child-only"); }
    void on_alpha() { heard().push_back(name_ + " alpha"); }

  private:
    std::string name_;
};

class Frame : public afx::Mapped<Frame, afx::MdiFrame> {
  public:
    static std::span<const afx::MapEntry<Frame>> message_map() {
        static constexpr std::array map{
            afx::on_command(IDM_ALPHA, &Frame::on_alpha),
            afx::on_command(IDM_BETA, &Frame::on_beta),
        };
        return map;
    }
    void on_alpha() { heard().push_back("frame alpha"); }
    void on_beta() { heard().push_back("frame beta"); }
};

class MdiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        heard().clear();
        auto owned = std::make_unique<Frame>();
        // The raw pointer is taken before the move, since `owned` is empty afterwards. The app
        // owns the frame and the fixture merely borrows it.
        frame = owned.get();
        app.set_main_frame(std::move(owned));
        RECT r{0, 0, 700, 500};
        ASSERT_TRUE(frame->create_frame("MDI test", afx_test::work_menu(), nullptr,
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, &r));
        ShowWindow(frame->hwnd(), SW_SHOW);
        afx_test::pump();
    }
    // Each step of n shifts the child by 20 pixels both ways at a fixed size of 300 by 200: n = 1
    // gives {20, 20, 320, 220}.
    afx::MdiChild* open(const std::string& name, int n) {
        RECT r{20 * n, 20 * n, 20 * n + 300, 20 * n + 200};
        return frame->create_child(std::make_unique<Child>(name), name, &r);
    }
    // The high word is 0, as from a menu, so Window::window_proc routes it as a command and not as
    // a notification. SendMessage returns after the handlers have run, so the log can be read
    // straight away.
    void command(UINT id) { SendMessageA(frame->hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    RECT place_of(afx::MdiChild* child) {
        RECT r{};
        GetWindowRect(child->hwnd(), &r);
        // Treats the RECT as two POINTs, turning screen coordinates into those of the MDI client,
        // where children can be compared with the client's own size.
        MapWindowPoints(nullptr, frame->client(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    afx::App app;
    Frame* frame = nullptr;
};

TEST_F(MdiTest, CommandsReachTheActiveChildFirst) {
    command(IDM_ALPHA);
    command(IDM_CHILD_ONLY); // no child: nobody hears it
    afx::MdiChild* one = open("one", 0);
    afx::MdiChild* two = open("two", 1);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The child made last is the active one, so the next IDM_ALPHA must go to "two".
    EXPECT_EQ(frame->active_child(), two);
    command(IDM_ALPHA);
    command(IDM_BETA); // the child lacks it: the frame's
    one->activate();
    command(IDM_CHILD_ONLY);
    // Five commands leave four entries, because the IDM_CHILD_ONLY sent before there was a child
    // adds nothing.
    EXPECT_EQ(heard(), (std::vector<std::string>{"frame alpha", "two alpha", "frame beta",
                                                 "one child-only"}));
    char title[64] = {};
    GetWindowTextA(two->hwnd(), title, int(sizeof title));
    EXPECT_STREQ(title, "two");
}

TEST_F(MdiTest, UpdateHandlersFollowTheActiveChild) {
    HMENU work = GetSubMenu(GetMenu(frame->hwnd()), 0);
    HMENU window = GetSubMenu(GetMenu(frame->hwnd()), 2);
    // Opening a popup is what brings its items up to date, so this must run again after a child is
    // added and before the states are read. The last argument is the popup's position in the menu
    // bar.
    auto open_menus = [&] {
        SendMessageA(frame->hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(work), 0);
        SendMessageA(frame->hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(window), 2);
    };
    open_menus();
    EXPECT_TRUE(afx_test::menu_state(work, IDM_CHILD_ONLY) & MF_GRAYED);
    EXPECT_TRUE(afx_test::menu_state(window, afx::ID_WINDOW_CASCADE) & MF_GRAYED);
    open("one", 0);
    open_menus();
    EXPECT_FALSE(afx_test::menu_state(work, IDM_CHILD_ONLY) & MF_GRAYED);
    EXPECT_FALSE(afx_test::menu_state(window, afx::ID_WINDOW_CASCADE) & MF_GRAYED);
}

TEST_F(MdiTest, CascadeAndTileArrangeTheChildren) {
    std::vector<afx::MdiChild*> kids;
    RECT start{};
    for (int i = 0; i < 3; ++i) kids.push_back(open("c" + std::to_string(i), 0)); // all at 0,0
    start = place_of(kids[0]);
    // Equal starting places ensure that any offset found later comes from the cascade command.
    EXPECT_EQ(place_of(kids[1]).left, start.left);

    command(afx::ID_WINDOW_CASCADE);
    std::vector<RECT> cascaded;
    for (afx::MdiChild* k : kids) cascaded.push_back(place_of(k));
    // Each window steps down and right of the one before, whichever order the client takes.
    std::sort(cascaded.begin(), cascaded.end(),
              [](const RECT& a, const RECT& b) { return a.top < b.top; });
    for (size_t i = 1; i < cascaded.size(); ++i) {
        EXPECT_GT(cascaded[i].top, cascaded[i - 1].top);
        EXPECT_GT(cascaded[i].left, cascaded[i - 1].left);
    }

    command(afx::ID_WINDOW_TILE_HORZ);
    RECT client{};
    GetClientRect(frame->client(), &client);
    int height_sum = 0;
    for (afx::MdiChild* k : kids) {
        RECT r = place_of(k);
        // Tiled horizontally, each child spans the full client width and the heights share out the
        // client. The tolerance of 3 allows for division: a height of 400 among three gives 133
        // each, 399 in all.
        EXPECT_EQ(r.right - r.left, client.right);
        height_sum += r.bottom - r.top;
    }
    EXPECT_NEAR(height_sum, client.bottom, 3);
}

TEST_F(MdiTest, AClosedChildIsLetGoAndTheFrameEndsTheRest) {
    afx::MdiChild* one = open("one", 0);
    open("two", 1);
    EXPECT_EQ(live_children(), 2);
    // The child object is deleted before this call returns, so `one` must not be used below.
    SendMessageA(frame->client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(one->hwnd()), 0);
    EXPECT_EQ(live_children(), 1);
    EXPECT_EQ(frame->children().size(), 1u);
    DestroyWindow(frame->hwnd());
    EXPECT_EQ(live_children(), 0);
}

} // namespace
