// The ruler patterns, and the Tabs Setup dialog driven headless: the interval rule, Clear, clicks
// on the ruler before and after scrolling, Cancel, the marks it starts from, Help, and the
// ruler's three lines drawn where they are shown.
#include "tabs_dialog.h"
#include "tabs_dialog_ids.h"

#include "testing/dialog_answer.h"
#include "win/gdi.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <string>

namespace trmvue32 {
namespace {

using kvt::testing::DialogAnswer;

// Checks the ruler functions directly, then runs the dialog itself against a ruler owned by the
// fixture. Each dialog test first gives answer_dialog a callback and then calls show(), whose
// result tells OK from Cancel. The callback works the dialog with messages, texts and presses, and
// ends by closing it. Values it captures are mostly checked after show() returns, and two tests
// read pixels back to judge what was really drawn.
std::string text_of(const TabRuler& ruler) {
    return std::string(ruler.begin(), ruler.end());
}

TEST(TabRulerPatterns, IntervalsLinesAndStartingMarks) {
    const std::string eight = text_of(IntervalRuler(8));
    EXPECT_EQ(eight.find('T'), 7u);
    EXPECT_EQ(eight.rfind('T'), 127u);
    // The stops stand at columns 8 to 128, and 128 / 8 = 16; the next, 136, would be past column
    // 132.
    EXPECT_EQ(std::count(eight.begin(), eight.end(), 'T'), 16);
    EXPECT_EQ(text_of(IntervalRuler(1)), std::string(132, 'T'));
    EXPECT_EQ(text_of(IntervalRuler(0)), std::string(132, ' '));
    EXPECT_EQ(RulerDefaultMarks(), eight);
    EXPECT_EQ(RulerDigitLine().substr(0, 12), "123456789012");
    // The 0 of 10 stands at index 9, which is column 10.
    EXPECT_EQ(RulerTensLine().substr(8, 2), "10");
    EXPECT_EQ(RulerTensLine().substr(127, 3), "130");

    TabRuler screen_default = EmptyRuler(); // the screen model's own default: 8, 16, ... 128
    for (int i = 8; i <= 128; i += 8) screen_default[std::size_t(i)] = 'T';
    screen_default[0] = 'T';
    // Stops at both 0 and 128 select the interval pattern, so the result has stops at 7 to 127 and
    // none of the input's own.
    EXPECT_EQ(text_of(InitialMarks(screen_default)), eight);
    TabRuler own = EmptyRuler();
    own[3] = 'T';
    // Without the stops at 0 and 128, the profile's bytes come back unchanged.
    EXPECT_EQ(text_of(InitialMarks(own)), text_of(own));
    EXPECT_EQ(text_of(InitialMarks(TabRuler{})), eight);
    // 132 is the first index past the end; the next call clears the stop set at 3 above.
    EXPECT_FALSE(ToggleStop(own, 132));
    EXPECT_TRUE(ToggleStop(own, 3));
    EXPECT_EQ(own[3], ' ');
}

class TabsDialogTest : public ::testing::Test {
  protected:
    // The dialog writes to the fixture's ruler, so a second show() in the same test starts from
    // what the first one left. The TABS template is looked up in the running program's own module.
    INT_PTR show() {
        args = {&ruler, "C:\\HELP\\TERMORA.HLP"};
        return ShowTabsDialog(GetModuleHandleA(nullptr), nullptr, args);
    }
    // Client coordinates of the middle of ruler cell `cell`: the digit line's character
    // `cell`, in the fixed font the lines are shown in.
    static LPARAM cell_point(HWND dialog, int cell) {
        const RECT digits = rect_of(dialog, IDC_TABS_DIGITS);
        const int width = character_width(dialog);
        // Half a width is added to stay clear of the cell borders: with left 20 and width 8, cell
        // 4 gives x = 20 + 32 + 4 = 56.
        return MAKELPARAM(digits.left + cell * width + width / 2, (digits.top + digits.bottom) / 2);
    }
    static RECT rect_of(HWND dialog, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static int character_width(HWND dialog) {
        HDC dc = GetDC(dialog);
        SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
        SIZE ten{};
        // Ten digits are measured and divided by ten, which gets the width by another way than the
        // dialog's tmAveCharWidth; clicks hit the intended cells only if the two agree.
        GetTextExtentPoint32A(dc, "0123456789", 10, &ten);
        ReleaseDC(dialog, dc);
        return int(ten.cx / 10);
    }
    // Stops at 7, 15 and on to 127; the marks expected in the tests below build on these.
    TabRuler ruler = IntervalRuler(8);
    TabsDialogArgs args{};
};

// The share of a rectangle of the dialog shown in one colour.
double share_of(HWND dialog, RECT r, COLORREF colour) {
    HDC dc = GetDC(dialog);
    int hits = 0, all = 0;
    // The right and bottom edges are left out, as GDI does for a RECT. Only an exact colour match
    // counts.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x, ++all)
            if (GetPixel(dc, x, y) == colour) ++hits;
    ReleaseDC(dialog, dc);
    // An empty rectangle gives 0 instead of a division by zero.
    return all ? double(hits) / all : 0;
}

// The share of a control's rectangle that the dialog shows in black: its text as drawn.
double black_share(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return share_of(dialog, r, RGB(0, 0, 0));
}

TEST_F(TabsDialogTest, TheRulerLinesAreDrawnOverTheClickableArea) {
    // The clickable area lies under the three lines; painted after them it would hide them.
    double tens = 0, digits = 0, marks = 0;
    kvt::testing::answer_dialog("TABS", [&](DialogAnswer& d) {
        // Forces a full repaint of the dialog and its controls, so the pixels read next show the
        // final painting order.
        RedrawWindow(d.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        UpdateWindow(d.hwnd());
        tens = black_share(d.hwnd(), IDC_TABS_TENS);
        digits = black_share(d.hwnd(), IDC_TABS_DIGITS);
        marks = black_share(d.hwnd(), IDC_TABS_MARKS);
        d.press(IDCANCEL);
    });
    EXPECT_EQ(show(), 0);
    // The tens and marks lines are mostly blanks, so their limit is far lower than that of the
    // digit line, which has a character in each cell.
    EXPECT_GT(tens, 0.003);
    EXPECT_GT(digits, 0.02);
    EXPECT_GT(marks, 0.003);
}

TEST_F(TabsDialogTest, TheHighlightFollowsTheMouseOverTheCharactersAndLeavesNothingBehind) {
    // The dialog's grey, inverted, is the highlight.
    const COLORREF inverted = RGB(0x3F, 0x3F, 0x3F);
    double first_before = 0, first_after = 0, fifth = 0, fifth_after_toggle = 0;
    std::string marks;
    kvt::testing::answer_dialog("TABS", [&](DialogAnswer& d) {
        UpdateWindow(d.hwnd());
        const RECT digits = rect_of(d.hwnd(), IDC_TABS_DIGITS);
        const int width = character_width(d.hwnd());
        // The rectangle of one character of the digit line, as high as that control; it must match
        // the dialog's cells for the shares to mean anything.
        auto column = [&](int cell) {
            const int left = digits.left + cell * width;
            return RECT{left, digits.top, left + width, digits.bottom};
        };
        first_before = share_of(d.hwnd(), column(0), inverted);
        // The handler repaints both the old and the new cell before it returns, so the pixels can
        // be read straight after the message.
        SendMessageA(d.hwnd(), WM_MOUSEMOVE, 0, cell_point(d.hwnd(), 4));
        first_after = share_of(d.hwnd(), column(0), inverted);
        fifth = share_of(d.hwnd(), column(4), inverted);
        SendMessageA(d.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, cell_point(d.hwnd(), 4));
        // The toggle repaints the marks and highlights the cell anew. An extra inversion on top of
        // the old one would bring back the plain grey and drop this share.
        fifth_after_toggle = share_of(d.hwnd(), column(4), inverted);
        // Cell 4 at offset 0 is index 4, so a new stop appears there, ahead of the profile's own
        // at 7.
        marks = d.text(IDC_TABS_MARKS);
        d.press(IDCANCEL);
    });
    EXPECT_EQ(show(), 0);
    EXPECT_GT(first_before, 0.3) << "the first cell starts highlighted";
    EXPECT_EQ(first_after, 0) << "a stale highlight is left on the first cell";
    EXPECT_GT(fifth, 0.3);
    EXPECT_GT(fifth_after_toggle, 0.3);
    // The stop toggled is the one under the character "5" that the mouse is over.
    EXPECT_EQ(marks.substr(0, 8), "    T  T");
}

TEST_F(TabsDialogTest, IntervalSetsEveryNthStopAndZeroLeavesSetDisabled) {
    bool disabled_at_zero = false;
    bool enabled_at_one = false;
    kvt::testing::answer_dialog("TABS", [&](DialogAnswer& d) {
        EXPECT_EQ(d.shown().caption, "Tabs Setup");
        d.set_text(IDC_TABS_INTERVAL, "0");
        // Read inside the callback, since the button exists only while the dialog is open.
        disabled_at_zero = !IsWindowEnabled(GetDlgItem(d.hwnd(), IDC_TABS_SET));
        d.set_text(IDC_TABS_INTERVAL, "1");
        enabled_at_one = IsWindowEnabled(GetDlgItem(d.hwnd(), IDC_TABS_SET));
        d.press(IDC_TABS_SET);
        d.press(IDOK);
    });
    EXPECT_EQ(show(), 1);
    EXPECT_TRUE(disabled_at_zero);
    EXPECT_TRUE(enabled_at_one);
    // Every column is a multiple of 1, so the old interval of 8 is overwritten by stops
    // everywhere.
    EXPECT_EQ(text_of(ruler), std::string(132, 'T'));
}

TEST_F(TabsDialogTest, ClicksToggleTheStopShownUnderTheMouseAlsoAfterScrolling) {
    std::string marks_after_scroll;
    kvt::testing::answer_dialog("TABS", [&](DialogAnswer& d) {
        EXPECT_EQ(d.text(IDC_TABS_DIGITS).substr(0, 3), "123");
        // Index 0 has no stop in the starting ruler, so this click sets one.
        SendMessageA(d.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, cell_point(d.hwnd(), 0));
        // Three steps move the offset to 3, and the digit line then starts with the 4 of column 4.
        for (int i = 0; i < 3; ++i) SendMessageA(d.hwnd(), WM_HSCROLL, SB_LINERIGHT, 0);
        EXPECT_EQ(d.text(IDC_TABS_DIGITS).substr(0, 3), "456");
        SendMessageA(d.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, cell_point(d.hwnd(), 4)); // index 7
        // Goes from offset 3 to 21; the thumb position of 200 after it is cut to 79.
        SendMessageA(d.hwnd(), WM_HSCROLL, SB_PAGERIGHT, 0);
        SendMessageA(d.hwnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 200), 0);
        marks_after_scroll = d.text(IDC_TABS_MARKS);
        d.press(IDOK);
    });
    EXPECT_EQ(show(), 1);
    EXPECT_EQ(ruler[0], 'T');
    // The right click removed the stop the ruler started with, while index 15 was never clicked
    // and keeps its own.
    EXPECT_EQ(ruler[7], ' ');
    EXPECT_EQ(ruler[15], 'T');
    EXPECT_EQ(marks_after_scroll, text_of(ruler).substr(79)); // the offset stops at 79

    std::string digits_on_reopen;
    kvt::testing::answer_dialog("TABS", [&](DialogAnswer& d) {
        digits_on_reopen = d.text(IDC_TABS_DIGITS);
        d.press(IDCANCEL);
    });
    EXPECT_EQ(show(), 0);
    // The offset does not carry over from the first opening, which ended at 79.
    EXPECT_EQ(digits_on_reopen.substr(0, 3), "123");
}

TEST_F(TabsDialogTest, ClearThenCancelKeepsTheProfileAndOkAfterClearEmptiesIt) {
    const TabRuler before = ruler;
    kvt::testing::answer_dialog("TABS", [&](DialogAnswer& d) {
        d.press(IDC_TABS_CLEAR);
        d.press(IDCANCEL);
    });
    EXPECT_EQ(show(), 0);
    // Clear empties the dialog's working marks, and Cancel leaves without copying them.
    EXPECT_EQ(ruler, before);
    kvt::testing::answer_dialog("TABS", [&](DialogAnswer& d) {
        d.press(IDC_TABS_CLEAR);
        d.press(IDOK);
    });
    EXPECT_EQ(show(), 1);
    EXPECT_EQ(text_of(ruler), std::string(132, ' '));
}

TEST_F(TabsDialogTest, StartsFromTheDefaultMarksForAnEmptyProfileAndOpensHelp) {
    // All NUL is what counts as an empty profile; a ruler of blanks would be shown as it is, with
    // no stops.
    ruler = TabRuler{};
    std::string marks;
    kvt::testing::answer_dialog("TABS", [&](DialogAnswer& d) {
        marks = d.text(IDC_TABS_MARKS);
        d.press(IDC_TABS_HELP);
        d.press(IDOK);
    });
    EXPECT_EQ(show(), 1);
    EXPECT_EQ(marks, RulerDefaultMarks());
    // OK stores the marks the dialog started from, so the NUL bytes are replaced although nothing
    // was edited.
    EXPECT_EQ(text_of(ruler), RulerDefaultMarks());
    const auto help = kvt::testing::help_requests();
    // An ASSERT stops the test here if the list is empty, before help[0] is read.
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].command, UINT(HELP_CONTEXT));
    EXPECT_EQ(help[0].data, 58385u);
}

} // namespace
} // namespace trmvue32
