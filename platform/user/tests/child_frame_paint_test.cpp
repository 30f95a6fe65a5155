// Frames of child windows against their parent's painting: a bordered child shows its frame
// from its first showing, and a parent that does not clip its children repaints first, then
// its children repaint, frames included, over what it drew. A dialog's bordered controls sit
// in sunken client edges.
#include "dialog_template_builder.h"
#include "recorder.h"
#include "testing/user_input.h"

#include "win/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kvt::user::tests;

namespace {

constexpr COLORREF face = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF paper = RGB(0xFF, 0xFF, 0xFF);

// Read through the window DC, which a parent's WS_CLIPCHILDREN does not clip (the parents here
// have no frame, so window and client coordinates agree).
COLORREF pixel(HWND hwnd, int x, int y) {
    HDC dc = GetWindowDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

class ChildFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA parent_class{};
        parent_class.lpfnWndProc = recording_proc;
        parent_class.lpszClassName = "FaceParent";
        parent_class.hbrBackground = CreateSolidBrush(face);
        RegisterClassA(&parent_class);
        WNDCLASSA child_class = parent_class;
        child_class.lpszClassName = "PaperChild";
        child_class.hbrBackground = CreateSolidBrush(paper);
        RegisterClassA(&child_class);
        recorder().seen.clear();
        recorder().hook = nullptr;
        // Built hidden and shown at the end, as the dialog manager builds a dialog.
        parent = CreateWindowExA(0, "FaceParent", "", WS_POPUP, 0, 0, 120, 80, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        bordered = CreateWindowExA(0, "PaperChild", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10,
                                   40, 20, parent, nullptr, nullptr, nullptr);
        edged = CreateWindowExA(WS_EX_CLIENTEDGE, "PaperChild", "", WS_CHILD | WS_VISIBLE, 60, 10,
                                40, 20, parent, nullptr, nullptr, nullptr);
        ASSERT_TRUE(bordered && edged);
        ShowWindow(parent, SW_SHOWNORMAL);
        kvt::testing::pump_messages();
    }
    void TearDown() override {
        DestroyWindow(parent);
        recorder().hook = nullptr;
    }

    // The frames' pixels, in the parent's client coordinates.
    void expect_frames_drawn(const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(pixel(parent, 10, 10), GetSysColor(COLOR_WINDOWFRAME));
        EXPECT_EQ(pixel(parent, 49, 29), GetSysColor(COLOR_WINDOWFRAME));
        EXPECT_EQ(pixel(parent, 30, 20), paper);
        // A client edge is sunk: shadow outside at the top left, highlight at the bottom
        // right, the dark shadow and light inside them.
        EXPECT_EQ(pixel(parent, 60, 15), GetSysColor(COLOR_3DSHADOW));
        EXPECT_EQ(pixel(parent, 61, 15), GetSysColor(COLOR_3DDKSHADOW));
        EXPECT_EQ(pixel(parent, 99, 15), GetSysColor(COLOR_3DHILIGHT));
        EXPECT_EQ(pixel(parent, 98, 15), GetSysColor(COLOR_3DLIGHT));
        EXPECT_EQ(pixel(parent, 80, 20), paper);
        EXPECT_EQ(pixel(parent, 5, 5), face);
    }

    // From now on the parent paints over everything, as one that does not clip its children
    // may.
    void paint_parent_over_children() {
        recorder().hook = [this](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (h != parent || m != WM_PAINT) return std::nullopt;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT all{0, 0, 120, 80};
            HBRUSH brush = CreateSolidBrush(face);
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            EndPaint(h, &ps);
            return 0;
        };
    }

    HWND parent = nullptr;
    HWND bordered = nullptr;
    HWND edged = nullptr;
};

TEST_F(ChildFrames, AreDrawnOnFirstShowing) {
    expect_frames_drawn("first showing");
}

TEST_F(ChildFrames, SurviveTheParentsRepaint) {
    struct Case {
        const char* what;
        RECT part; // of the parent's client area; empty: all of it
    };
    const Case cases[] = {
        {"whole parent", {}},
        {"across both children", {0, 12, 120, 18}},
        {"the bordered child's left edge only", {8, 0, 11, 80}},
    };
    for (const Case& c : cases) {
        paint_parent_over_children();
        recorder().seen.clear();
        InvalidateRect(parent, IsRectEmpty(&c.part) ? nullptr : &c.part, TRUE);
        kvt::testing::pump_messages();
        expect_frames_drawn(c.what);
        // The parent painted before the frame it covered was drawn again.
        const auto& seen = recorder().seen;
        auto parent_paint = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) {
            return s.hwnd == parent && s.message == WM_PAINT;
        });
        auto frame_paint = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) {
            return s.hwnd == bordered && s.message == WM_NCPAINT;
        });
        ASSERT_NE(parent_paint, seen.end()) << c.what;
        ASSERT_NE(frame_paint, seen.end()) << c.what;
        EXPECT_LT(parent_paint - seen.begin(), frame_paint - seen.begin()) << c.what;
    }
}

// A parent owed a repaint while its child was sized to nothing (a window restored from its
// icon, whose handler then fits the child to it) paints over the frame the grown child has
// drawn meanwhile: the frame is drawn again after the parent.
TEST_F(ChildFrames, AChildGrownWhileItsParentIsOwedAPaintKeepsItsFrame) {
    MoveWindow(bordered, 10, 10, 0, 0, TRUE);
    kvt::testing::pump_messages();
    paint_parent_over_children();
    InvalidateRect(parent, nullptr, TRUE);
    MoveWindow(bordered, 10, 10, 40, 20, TRUE);
    kvt::testing::pump_messages();
    expect_frames_drawn("grown while the parent was owed a paint");
}

TEST_F(ChildFrames, ClippingParentLeavesItsChildrenAlone) {
    SetWindowLongA(parent, GWL_STYLE, GetWindowLongA(parent, GWL_STYLE) | WS_CLIPCHILDREN);
    recorder().seen.clear();
    InvalidateRect(parent, nullptr, TRUE);
    kvt::testing::pump_messages();
    EXPECT_EQ(recorder().windows_for(WM_PAINT), std::vector<HWND>{parent});
    EXPECT_TRUE(recorder().windows_for(WM_NCPAINT).empty());
    expect_frames_drawn("clipped");
}

INT_PTR CALLBACK plain_dialog(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

TEST(DialogControlFrames, BorderedControlsAreSunkenFromTheFirstShowing) {
    DialogSpec spec;
    spec.style |= WS_VISIBLE;
    spec.items = {
        {WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 80, 12, 101, edit_class, {}, ""},
        {WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 10, 30, 80, 40, 102, 0, "ListBox", ""},
    };
    std::vector<BYTE> bytes = build_template(spec);
    HWND dialog = CreateDialogIndirectParamA(nullptr, as_template(bytes), nullptr, plain_dialog, 0);
    ASSERT_NE(dialog, nullptr);
    kvt::testing::pump_messages();
    for (int id : {101, 102}) {
        SCOPED_TRACE(id);
        HWND item = GetDlgItem(dialog, id);
        EXPECT_FALSE(GetWindowLongA(item, GWL_STYLE) & WS_BORDER);
        EXPECT_TRUE(GetWindowLongA(item, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        RECT r;
        GetWindowRect(item, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        HDC dc = GetDC(dialog);
        EXPECT_EQ(GetPixel(dc, r.left, r.top + 5), GetSysColor(COLOR_3DSHADOW));
        EXPECT_EQ(GetPixel(dc, r.left + 1, r.top + 5), GetSysColor(COLOR_3DDKSHADOW));
        EXPECT_EQ(GetPixel(dc, r.right - 1, r.top + 5), GetSysColor(COLOR_3DHILIGHT));
        EXPECT_EQ(GetPixel(dc, r.left + 3, r.top + 5), GetSysColor(COLOR_WINDOW));
        ReleaseDC(dialog, dc);
    }
    DestroyWindow(dialog);
}

} // namespace
