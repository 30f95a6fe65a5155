// The status bar, toolbar and tool tip controls through their own messages: panes and their
// edges, the simple pane, button states by command id, and tools added and removed.
#include "fixture.h"
#include "win/commctrl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Every test gets its own parent window, puts one control under it, drives that control by sending
// messages directly and reads the outcome back the same way. The parent is not shown; it supplies
// a client area for layout, and destroying it takes the child controls and the owned tool tip
// window with it. Messages within a test build on each other: panes are set before they are read,
// and a button is pressed before it is released.
class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent = CreateWindowExA(0, "Static", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no control is
        // made under a null parent.
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override { DestroyWindow(parent); }
    // The size is left at zero because the status bar test expects the control to fit itself to
    // the parent.
    HWND make(const char* cls, DWORD style = 0) {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                               nullptr, nullptr, nullptr);
    }
    HWND parent = nullptr;
};

// SB_GETTEXTA packs the text's length in the low word and the drawing style in the high word. It
// passes no buffer size, so texts read here must stay under 128 characters.
std::string pane(HWND bar, int index, WORD* type = nullptr) {
    char text[128] = {};
    LRESULT r = SendMessageA(bar, SB_GETTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(text));
    if (type) *type = HIWORD(r);
    EXPECT_EQ(size_t(LOWORD(r)), std::string(text).size());
    return text;
}

TEST_F(ControlsTest, StatusBarPanesAndTheSimplePane) {
    HWND bar = make(STATUSCLASSNAMEA);
    ASSERT_NE(bar, nullptr);
    RECT r{}, client{};
    GetWindowRect(bar, &r);
    GetClientRect(parent, &client);
    EXPECT_EQ(r.right - r.left, client.right) << "the bar spans its parent";

    // These are right edges, not widths: pane 1 runs from 100 to 200.
    std::array<int, 3> edges{100, 200, -1};
    EXPECT_TRUE(
        SendMessageA(bar, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data())));
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 3);
    // One value carries both the pane index in its low byte and the style in the bits above. Index
    // 3 on the next line is one past the last pane.
    EXPECT_TRUE(SendMessageA(bar, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("one")));
    EXPECT_FALSE(SendMessageA(bar, SB_SETTEXTA, 3, reinterpret_cast<LPARAM>("none")));
    WORD type = 0;
    EXPECT_EQ(pane(bar, 1, &type), "one");
    EXPECT_EQ(type, SBT_POPOUT);
    RECT second{};
    SendMessageA(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(second.right, 200);
    RECT last{};
    SendMessageA(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&last));
    EXPECT_EQ(last.right, client.right) << "-1 reaches the end";
    // Asking for zero parts must fail and leave the panes alone; the last check still finds "one"
    // in pane 1.
    EXPECT_FALSE(SendMessageA(bar, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges.data())));

    SendMessageA(bar, SB_SIMPLE, TRUE, 0);
    EXPECT_TRUE(SendMessageA(bar, SB_ISSIMPLE, 0, 0));
    SendMessageA(bar, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>("menu prompt"));
    SendMessageA(bar, SB_SIMPLE, FALSE, 0);
    EXPECT_EQ(pane(bar, 1), "one") << "the panes keep their text under the simple pane";
}

TEST_F(ControlsTest, ToolbarButtonStatesByCommand) {
    HWND bar = make(TOOLBARCLASSNAMEA);
    ASSERT_NE(bar, nullptr);
    // The separator occupies index 1 although it has no command, so command 11 is found at index
    // 2.
    std::array<TBBUTTON, 3> buttons{};
    buttons[0] = {0, 10, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0};
    buttons[1] = {0, 0, 0, TBSTYLE_SEP, {}, 0, 0};
    buttons[2] = {1, 11, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0};
    SendMessageA(bar, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    EXPECT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 11, 0), 2);
    EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 0, 0), -1) << "a gap has no command";
    EXPECT_TRUE(SendMessageA(bar, TB_ENABLEBUTTON, 10, FALSE));
    EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONENABLED, 10, 0));
    EXPECT_FALSE(SendMessageA(bar, TB_ENABLEBUTTON, 99, FALSE)) << "no such command";
    EXPECT_EQ(SendMessageA(bar, TB_GETSTATE, 99, 0), -1);

    // A check button toggles when clicked; a disabled one neither toggles nor commands.
    RECT r{};
    // TB_GETITEMRECT takes an index, not a command id, hence 2 rather than 11.
    SendMessageA(bar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM(r.left + 3, r.top + 3);
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONPRESSED, 11, 0));
    SendMessageA(bar, WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, 11, 0));
    EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONPRESSED, 11, 0));
    SendMessageA(bar, TB_ENABLEBUTTON, 11, FALSE);
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(bar, WM_LBUTTONUP, 0, at);
    // The first click left the button checked, so still being checked shows that the disabled
    // button did not toggle.
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, 11, 0));

    // The press released outside the button runs nothing.
    SendMessageA(bar, TB_ENABLEBUTTON, 11, TRUE);
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(r.right + 50, r.top + 3));
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, 11, 0));
}

TEST_F(ControlsTest, ToolTipsKeepToolsByWindowAndId) {
    // A tool tip is a pop-up window, so it cannot come from make; the parent becomes its owner.
    HWND tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, parent,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(tips, nullptr);
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = parent;
    tool.uId = 5;
    tool.rect = {0, 0, 50, 50};
    tool.lpszText = const_cast<char*>("five");
    EXPECT_TRUE(SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_FALSE(SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)))
        << "one tool per window and id";
    tool.uId = 6;
    tool.lpszText = const_cast<char*>("six");
    SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 2);

    // Window and id pick the tool, and lpszText is now the buffer that receives its text.
    char text[80] = {};
    TOOLINFOA ask{};
    ask.cbSize = sizeof ask;
    ask.hwnd = parent;
    ask.uId = 5;
    ask.lpszText = text;
    SendMessageA(tips, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&ask));
    EXPECT_STREQ(text, "five");
    SendMessageA(tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ask));
    EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 1);
    ask.uId = 6;
    // The buffer still holds "five", so reading "six" proves that the remaining tool answered.
    SendMessageA(tips, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&ask));
    EXPECT_STREQ(text, "six");
}

} // namespace
