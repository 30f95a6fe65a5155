// A frame with a view, toolbar and status bar: commands reach the view, then the frame, then
// the application; update handlers decide menu items and toolbar buttons; a command nobody
// handles is greyed; the status bar shows a menu item's or button's prompt and "Ready" after.
#include "fixture.h"
#include "testing/user_input.h"
#include "win/commctrl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using afx::CmdUI;
using afx::MapEntry;

// Handlers in the view, the frame and the application append to this one log, so its contents show
// who received a command and in what order. The fixture empties it before each test, gives the
// application a frame, then adds the bars and the view. Tests send the messages that a menu, the
// mouse or the system would send, and call on_idle themselves, since the loop runs only in the
// last test. A changed flag on the frame shows up in a menu when it is opened again, and in the
// toolbar at the next on_idle(0).
std::vector<std::string>& heard() {
    static std::vector<std::string> log;
    return log;
}

class View : public afx::Mapped<View, afx::Window> {
  public:
    static std::span<const MapEntry<View>> message_map() {
        // Only IDM_BETA is mapped here, and the frame maps it too, so the log can tell which of
        // them was asked first.
        static constexpr std::array map{
            afx::on_command(IDM_BETA, &View::on_beta),
        };
        return map;
    }
    void on_beta() { heard().push_back("view beta"); }
};

class Frame : public afx::Mapped<Frame, afx::FrameWindow> {
  public:
    static std::span<const MapEntry<Frame>> message_map() {
        // IDM_ORPHAN is left out of both this map and the view's on purpose of the tests: they
        // expect it greyed and without effect.
        static constexpr std::array map{
            afx::on_command(IDM_ALPHA, &Frame::on_alpha),
            afx::on_update(IDM_ALPHA, &Frame::on_update_alpha),
            afx::on_command(IDM_BETA, &Frame::on_beta),
            afx::on_update(IDM_BETA, &Frame::on_update_beta),
            afx::on_message(WM_APP, &Frame::on_app_message),
        };
        return map;
    }
    void on_alpha() { heard().push_back("frame alpha"); }
    void on_beta() { heard().push_back("frame beta"); }
    void on_update_alpha(CmdUI& ui) { ui.enable(alpha_enabled); }
    // Only the check mark is set here; the item stays enabled because the command has a handler.
    void on_update_beta(CmdUI& ui) { ui.set_check(beta_checked ? 1 : 0); }
    LRESULT on_app_message(WPARAM w, LPARAM) { return LRESULT(w * 2); }

    // These two flags are the tests' inputs to the update handlers. Setting one changes nothing on
    // screen until the handlers run.
    bool alpha_enabled = true;
    bool beta_checked = false;
    afx::ToolBar toolbar;
    afx::StatusBar status;
};

// Logging here makes the last stop of a command's route visible.
class CountingApp : public afx::App {
  public:
    void on_app_about() override { heard().push_back("app about"); }
    bool has_about() const override { return true; }
};

// The separator takes an index but no image, so four entries go with three images, and IDM_BETA
// sits at index 2.
constexpr std::array<UINT, 4> toolbar_ids{IDM_ALPHA, afx::ID_SEPARATOR, IDM_BETA, IDM_ORPHAN};
// Pane 0 belongs to the separator and shows prompts and the idle message; the lock keys follow in
// panes 1 to 3.
constexpr std::array<UINT, 4> indicators{afx::ID_SEPARATOR, afx::ID_INDICATOR_CAPS,
                                         afx::ID_INDICATOR_NUM, afx::ID_INDICATOR_SCRL};

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        heard().clear();
        auto owned = std::make_unique<Frame>();
        // The application owns the frame after the next line; this pointer only refers to it.
        frame = owned.get();
        app.set_main_frame(std::move(owned));
        RECT r{0, 0, 640, 400};
        ASSERT_TRUE(frame->create_frame("Test frame", afx_test::work_menu(), nullptr,
                                        WS_OVERLAPPEDWINDOW, &r));
        ASSERT_TRUE(frame->toolbar.create(*frame));
        ASSERT_TRUE(frame->toolbar.set_buttons(toolbar_ids, 0, afx_test::toolbar_bitmap(3)));
        ASSERT_TRUE(frame->status.create(*frame));
        ASSERT_TRUE(frame->status.set_indicators(indicators));
        auto view = std::make_unique<View>();
        afx::Window::register_class("AfxTestView", 0, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        // The class must be registered before this call. The 10 by 10 size is only a start, as the
        // frame later fits the view to the room its bars leave.
        ASSERT_TRUE(view->create(0, "AfxTestView", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                 frame->hwnd(), afx::AFX_IDW_PANE_FIRST));
        frame->set_view(std::move(view));
        ShowWindow(frame->hwnd(), SW_SHOW);
        // Messages queued while the windows were made and shown are handled now, not in the middle
        // of a test.
        afx_test::pump();
    }
    // A zero high word and a null lParam make this look like a menu choice rather than a control's
    // notification.
    void command(UINT id) { SendMessageA(frame->hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    // Sub-menus are found by position, so these helpers depend on "Work" and "View" staying first
    // and second in work_menu.
    HMENU work_popup() const { return GetSubMenu(GetMenu(frame->hwnd()), 0); }
    HMENU view_popup() const { return GetSubMenu(GetMenu(frame->hwnd()), 1); }
    // Sends the message that comes before a pop-up opens, so the update handlers run without a
    // real menu waiting for input.
    void open_menu(HMENU popup) {
        SendMessageA(frame->hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    }
    HWND toolbar() const { return frame->toolbar.hwnd(); }

    CountingApp app;
    Frame* frame = nullptr;
};

TEST_F(FrameTest, CommandsGoToTheViewThenTheFrameThenTheApplication) {
    command(IDM_BETA);  // the view's map is asked first
    command(IDM_ALPHA); // only the frame has it
    command(afx::ID_APP_ABOUT);
    command(IDM_ORPHAN); // nobody: nothing happens
    EXPECT_EQ(heard(), (std::vector<std::string>{"view beta", "frame alpha", "app about"}));
    // The handler's return value travels back through the message map to the sender: 21 * 2 = 42.
    EXPECT_EQ(SendMessageA(frame->hwnd(), WM_APP, 21, 0), 42); // a message-map entry
}

TEST_F(FrameTest, OpeningAMenuAppliesTheUpdateHandlers) {
    frame->alpha_enabled = false;
    frame->beta_checked = true;
    open_menu(work_popup());
    EXPECT_TRUE(afx_test::menu_state(work_popup(), IDM_ALPHA) & MF_GRAYED);
    EXPECT_TRUE(afx_test::menu_state(work_popup(), IDM_BETA) & MF_CHECKED);
    EXPECT_FALSE(afx_test::menu_state(work_popup(), IDM_BETA) & MF_GRAYED);
    EXPECT_TRUE(afx_test::menu_state(work_popup(), IDM_ORPHAN) & MF_GRAYED) << "no handler";
    // Neither map above lists ID_APP_EXIT, yet it stays enabled, so a handler inherited from the
    // framework counts too.
    EXPECT_FALSE(afx_test::menu_state(work_popup(), afx::ID_APP_EXIT) & MF_GRAYED);

    // Opening the menu again must also undo the grey and the check mark, not just set them.
    frame->alpha_enabled = true;
    frame->beta_checked = false;
    open_menu(work_popup());
    EXPECT_FALSE(afx_test::menu_state(work_popup(), IDM_ALPHA) & MF_GRAYED);
    EXPECT_FALSE(afx_test::menu_state(work_popup(), IDM_BETA) & MF_CHECKED);
}

TEST_F(FrameTest, ToolbarButtonsFollowTheUpdateHandlersAtIdle) {
    frame->alpha_enabled = false;
    frame->beta_checked = true;
    app.on_idle(0);
    EXPECT_FALSE(SendMessageA(toolbar(), TB_ISBUTTONENABLED, IDM_ALPHA, 0));
    EXPECT_TRUE(SendMessageA(toolbar(), TB_ISBUTTONCHECKED, IDM_BETA, 0));
    EXPECT_FALSE(SendMessageA(toolbar(), TB_ISBUTTONENABLED, IDM_ORPHAN, 0));

    frame->alpha_enabled = true;
    app.on_idle(1); // only the first idle call after a message updates
    EXPECT_FALSE(SendMessageA(toolbar(), TB_ISBUTTONENABLED, IDM_ALPHA, 0));
    app.on_idle(0);
    EXPECT_TRUE(SendMessageA(toolbar(), TB_ISBUTTONENABLED, IDM_ALPHA, 0));
}

TEST_F(FrameTest, ClickingAnEnabledButtonRunsItsCommand) {
    RECT alpha{};
    SendMessageA(toolbar(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&alpha));
    LPARAM at = MAKELPARAM(alpha.left + 5, alpha.top + 5);
    SendMessageA(toolbar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(toolbar(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(heard(), (std::vector<std::string>{"frame alpha"}));

    frame->alpha_enabled = false;
    // The button learns of the cleared flag only through this call; without it the click would run
    // the command again.
    app.on_idle(0);
    SendMessageA(toolbar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(toolbar(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(heard().size(), 1u) << "a disabled button is not pressed";
}

TEST_F(FrameTest, StatusBarShowsThePromptOfTheSelectedItemAndReadyAfter) {
    EXPECT_EQ(frame->status.pane_text(0), "Ready") << "from the start";
    // WM_MENUSELECT carries the item in the low word, its flags in the high word and the menu's
    // handle in lParam.
    auto select = [&](UINT id, UINT flags, HMENU menu) {
        SendMessageA(frame->hwnd(), WM_MENUSELECT, MAKEWPARAM(id, flags),
                     reinterpret_cast<LPARAM>(menu));
    };
    select(IDM_ALPHA, MF_STRING, work_popup());
    EXPECT_EQ(frame->status.pane_text(0), "Starts the alpha work");
    // The Work menu has no such item, so this shows that the prompt is found by id alone.
    select(IDM_GAMMA, MF_STRING, work_popup());
    EXPECT_EQ(frame->status.pane_text(0), "Only a prompt");
    select(IDM_ORPHAN, MF_STRING, work_popup()); // no string: an empty prompt
    EXPECT_EQ(frame->status.pane_text(0), "");
    // Puts a prompt back in the pane first; it was already empty, so the sub-menu check would
    // otherwise prove nothing.
    select(IDM_BETA, MF_STRING, work_popup());
    select(0, MF_POPUP, GetMenu(frame->hwnd()));
    EXPECT_EQ(frame->status.pane_text(0), "") << "a sub-menu has no prompt";
    select(0, 0xFFFF, nullptr); // the menu closed
    EXPECT_EQ(frame->status.pane_text(0), "Ready");
    frame->set_idle_message("Waiting");
    // The prompt replaces the idle text, so seeing "Waiting" afterwards is the work of
    // WM_EXITMENULOOP.
    select(IDM_BETA, MF_STRING, work_popup());
    SendMessageA(frame->hwnd(), WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(frame->status.pane_text(0), "Waiting");
}

TEST_F(FrameTest, HoveringAButtonShowsItsPromptAndTip) {
    RECT beta{};
    SendMessageA(toolbar(), TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&beta));
    SendMessageA(toolbar(), WM_MOUSEMOVE, 0, MAKELPARAM(beta.left + 4, beta.top + 4));
    EXPECT_EQ(frame->status.pane_text(0), "Stops the beta work");

    HWND tips = reinterpret_cast<HWND>(SendMessageA(toolbar(), TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    char text[80] = {};
    // The toolbar registers its tips under its own window and the command id, so both are needed
    // to find this one.
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = toolbar();
    tool.uId = IDM_BETA;
    tool.lpszText = text;
    SendMessageA(tips, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, "Beta");

    // The tip appears after a pause on the button.
    for (int i = 0; i < 100 && !IsWindowVisible(tips); ++i) {
        // Up to 100 turns of 10 ms bound the wait to roughly a second. Pumping is needed as well
        // as sleeping, since queued messages are delivered only when this thread fetches them.
        Sleep(10);
        afx_test::pump();
    }
    EXPECT_TRUE(IsWindowVisible(tips));
    char shown[80] = {};
    GetWindowTextA(tips, shown, int(sizeof shown));
    EXPECT_STREQ(shown, "Beta");

    // The point lies beyond the neighbouring IDM_ORPHAN button, whose prompt would be empty rather
    // than "Ready".
    SendMessageA(toolbar(), WM_MOUSEMOVE, 0, MAKELPARAM(beta.right + 40, beta.top + 4));
    EXPECT_EQ(frame->status.pane_text(0), "Ready");
    EXPECT_FALSE(IsWindowVisible(tips));
}

TEST_F(FrameTest, IndicatorsShowTheLockKeysAndTheBarsCanBeHidden) {
    app.on_idle(0);
    // The low bit is the key's toggle state, not whether it is held. The machine may start with
    // Caps Lock on or off, so the test expects a change, not a fixed value.
    bool caps = GetKeyState(VK_CAPITAL) & 1;
    EXPECT_EQ(frame->status.pane_text(1), caps ? "CAP" : "");
    SetFocus(frame->hwnd());
    kvt::testing::tap_key(kvt::testing::x_key_caps_lock);
    // GetKeyState follows the messages this thread has taken from its queue, so the tap must be
    // pumped before the idle call reads it.
    kvt::testing::pump_messages();
    app.on_idle(0);
    EXPECT_EQ(frame->status.pane_text(1), caps ? "" : "CAP") << "Caps Lock pressed";
    EXPECT_EQ(frame->status.pane_text(2), (GetKeyState(VK_NUMLOCK) & 1) ? "NUM" : "");

    open_menu(view_popup());
    EXPECT_TRUE(afx_test::menu_state(view_popup(), afx::ID_VIEW_TOOLBAR) & MF_CHECKED);
    RECT view_before{};
    GetWindowRect(frame->view()->hwnd(), &view_before);
    command(afx::ID_VIEW_TOOLBAR);
    EXPECT_FALSE(IsWindowVisible(toolbar()));
    RECT view_after{};
    GetWindowRect(frame->view()->hwnd(), &view_after);
    EXPECT_LT(view_after.top, view_before.top) << "the view takes the toolbar's room";
    // The check mark is worked out when the menu opens, so it has to be opened again after the
    // command.
    open_menu(view_popup());
    EXPECT_FALSE(afx_test::menu_state(view_popup(), afx::ID_VIEW_TOOLBAR) & MF_CHECKED);

    command(afx::ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(IsWindowVisible(frame->status.hwnd()));
    RECT client{};
    GetClientRect(frame->hwnd(), &client);
    GetWindowRect(frame->view()->hwnd(), &view_after);
    // With both bars hidden the view is as tall as the client area, whose top is 0 and whose
    // bottom is therefore its height.
    EXPECT_EQ(view_after.bottom - view_after.top, client.bottom);
}

TEST_F(FrameTest, ExitClosesTheMainFrameAndEndsTheLoop) {
    // Sent before run, so the loop already has its reason to end; nothing else here would stop it.
    command(afx::ID_APP_EXIT);
    EXPECT_EQ(app.run(), 0);
    // The frame object outlives its window, so its handle can still be read and must be null.
    EXPECT_EQ(frame->hwnd(), nullptr);
}

} // namespace
