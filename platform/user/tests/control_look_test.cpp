// The standard controls' look at chosen pixels: raised push buttons that sink when pressed,
// round radio buttons beside square check boxes, arrow glyphs and checkered tracks on
// scroll-bar controls, combo boxes without a scroll bar of their own, and group boxes, frames
// and statics painted in their parent's colours, also under a parent that clips its children.
#include "recorder.h"
#include "testing/user_input.h"

#include "win/gdi.h"

#include <gtest/gtest.h>

using namespace kvt::user::tests;

namespace {

constexpr COLORREF green = RGB(0, 160, 0);
constexpr COLORREF red = RGB(200, 0, 0);

class ControlLook : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = recording_proc;
        wc.lpszClassName = "GreenParent";
        wc.hbrBackground = CreateSolidBrush(green);
        RegisterClassA(&wc);
        recorder().hook = nullptr;
        // Clipping its children, as the mapper's windows do.
        parent = CreateWindowExA(0, "GreenParent", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        recorder().hook = nullptr;
        DestroyWindow(parent);
    }
    HWND make(const char* cls, const char* text, DWORD style, RECT at) {
        HWND hwnd = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                                    at.right - at.left, at.bottom - at.top, parent, nullptr,
                                    nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr) << cls;
        return hwnd;
    }
    // The parent has no frame: window and client coordinates agree, and its window DC sees
    // what its children drew.
    COLORREF pixel(int x, int y) const {
        HDC dc = GetWindowDC(parent);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(parent, dc);
        return c;
    }
    static COLORREF sys(int index) { return GetSysColor(index); }

    HWND parent = nullptr;
};

TEST_F(ControlLook, GroupBoxesAndFramesShowTheParentInside) {
    make("Button", "Group", BS_GROUPBOX, {10, 10, 150, 90});
    make("Button", "Inside", BS_CHECKBOX, {20, 30, 80, 46});
    make("Static", "", SS_ETCHEDFRAME, {170, 10, 250, 90});
    kvt::testing::pump_messages();
    // Inside the group and beside the check box, and inside the frame: the parent's colour.
    EXPECT_EQ(pixel(120, 60), green);
    EXPECT_EQ(pixel(30, 80), green);
    EXPECT_EQ(pixel(210, 50), green);
    // Etched lines: shadow, then highlight inside it.
    EXPECT_EQ(pixel(10, 60), sys(COLOR_3DSHADOW));
    EXPECT_EQ(pixel(11, 60), sys(COLOR_3DHILIGHT));
    EXPECT_EQ(pixel(170, 50), sys(COLOR_3DSHADOW));
    EXPECT_EQ(pixel(171, 50), sys(COLOR_3DHILIGHT));
    EXPECT_EQ(pixel(78, 44), sys(COLOR_3DFACE)); // the check box's own background

    // The parent repainting under the group box leaves the frame drawn again over it.
    InvalidateRect(parent, nullptr, TRUE);
    kvt::testing::pump_messages();
    EXPECT_EQ(pixel(10, 60), sys(COLOR_3DSHADOW));
    EXPECT_EQ(pixel(120, 60), green);
}

TEST_F(ControlLook, StaticsTakeTheBrushTheirParentAnswers) {
    HWND answered = make("Static", "Answered", SS_LEFT, {10, 10, 100, 30});
    make("Static", "Default", SS_LEFT, {10, 40, 100, 60});
    HBRUSH brush = CreateSolidBrush(red);
    recorder().hook = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(l) == answered)
            return reinterpret_cast<LRESULT>(brush);
        return std::nullopt;
    };
    InvalidateRect(parent, nullptr, TRUE);
    kvt::testing::pump_messages();
    EXPECT_EQ(pixel(95, 25), red);
    EXPECT_EQ(pixel(95, 55), sys(COLOR_3DFACE));
    recorder().hook = nullptr;
    DeleteObject(brush);
}

TEST_F(ControlLook, PushButtonsAreRaisedAndSinkWhenPressed) {
    HWND button = make("Button", "OK", BS_PUSHBUTTON, {10, 10, 90, 34});
    kvt::testing::pump_messages();
    EXPECT_EQ(pixel(10, 20), sys(COLOR_3DHILIGHT));
    EXPECT_EQ(pixel(89, 20), sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(pixel(88, 20), sys(COLOR_3DSHADOW));
    EXPECT_EQ(pixel(12, 12), sys(COLOR_3DFACE));
    SendMessageA(button, BM_SETSTATE, TRUE, 0);
    kvt::testing::pump_messages();
    EXPECT_EQ(pixel(10, 20), sys(COLOR_3DSHADOW));
    EXPECT_EQ(pixel(11, 20), sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(pixel(89, 20), sys(COLOR_3DHILIGHT));
}

TEST_F(ControlLook, RadioButtonsAreRoundCheckBoxesSquare) {
    // The boxes sit at the left, centred in 13 rows: rows 12..24.
    HWND check = make("Button", "Check", BS_CHECKBOX, {10, 12, 100, 25});
    HWND radio = make("Button", "Radio", BS_RADIOBUTTON, {110, 12, 200, 25});
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
    kvt::testing::pump_messages();
    EXPECT_EQ(pixel(10, 12), sys(COLOR_3DSHADOW));    // a square box's corner is its edge
    EXPECT_EQ(pixel(110, 12), sys(COLOR_3DFACE));     // a round one's corner is background
    EXPECT_EQ(pixel(115, 12), sys(COLOR_3DSHADOW));   // the top of the ring
    EXPECT_EQ(pixel(115, 17), sys(COLOR_WINDOWTEXT)); // the dot
    EXPECT_EQ(pixel(113, 16), sys(COLOR_WINDOW));
    SendMessageA(radio, BM_SETCHECK, BST_UNCHECKED, 0);
    kvt::testing::pump_messages();
    EXPECT_EQ(pixel(115, 17), sys(COLOR_WINDOW));
}

TEST_F(ControlLook, ScrollBarControlsDrawArrowGlyphsOnACheckeredTrack) {
    make("ScrollBar", "", SBS_VERT, {10, 10, 26, 110});
    kvt::testing::pump_messages();
    // The up arrow's tip and base rows, centred in the 16-pixel button at the top.
    EXPECT_EQ(pixel(17, 15), sys(COLOR_BTNTEXT));
    EXPECT_EQ(pixel(14, 18), sys(COLOR_BTNTEXT));
    EXPECT_EQ(pixel(14, 15), sys(COLOR_3DFACE));
    // The track between them: a checker of face and highlight.
    EXPECT_NE(pixel(17, 70), pixel(18, 70));
    EXPECT_NE(pixel(17, 70), pixel(17, 71));
    for (COLORREF c : {pixel(17, 70), pixel(18, 70)})
        EXPECT_TRUE(c == sys(COLOR_3DFACE) || c == sys(COLOR_3DHILIGHT)) << c;
    // The down arrow at the bottom points the other way.
    EXPECT_EQ(pixel(17, 103), sys(COLOR_BTNTEXT));
    EXPECT_EQ(pixel(14, 100), sys(COLOR_BTNTEXT));
}

TEST_F(ControlLook, ComboBoxScrollStylesBelongToItsList) {
    HWND combo = make("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, {10, 10, 150, 120});
    kvt::testing::pump_messages();
    EXPECT_FALSE(GetWindowLongA(combo, GWL_STYLE) & WS_VSCROLL);
    RECT window, client;
    GetWindowRect(combo, &window);
    GetClientRect(combo, &client);
    EXPECT_EQ(client.right, window.right - window.left);
    // Right of the box, the parent; the box's own right edge is its sunken field's light.
    EXPECT_EQ(pixel(152, 15), green);
    EXPECT_EQ(pixel(149, 15), sys(COLOR_3DHILIGHT));
}

} // namespace
