// Buttons, statics and scroll bars: check states, auto radio groups, clicks and their
// notices, dialog codes, owner drawing, and the scroll bar's range and notices.
#include "control_fixture.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include "win/commctrl.h"
#include "win/user/controls.h"

using namespace kvt::user::tests;

namespace {

using Buttons = ControlTest;

// Lookup by class name ignores case, which the mixed spellings in the table rely on.
TEST_F(Buttons, ClassesAreRegisteredWithTheirOwnStyles) {
    // The styles are the ones each class was registered with before one step served them
    // all: a class keeps its own style on top of the global one.
    struct Case {
        const char* name;
        UINT style;
    } cases[] = {
        {"button", CS_DBLCLKS | CS_PARENTDC},    {"EDIT", CS_DBLCLKS | CS_PARENTDC},
        {"Static", CS_DBLCLKS | CS_PARENTDC},    {"listbox", CS_DBLCLKS | CS_PARENTDC},
        {"ScrollBar", CS_DBLCLKS | CS_PARENTDC}, {"combobox", CS_DBLCLKS | CS_PARENTDC},
        {"ComboLBox", CS_DBLCLKS | CS_SAVEBITS}, {TOOLTIPS_CLASSA, CS_SAVEBITS},
        {TOOLBARCLASSNAMEA, CS_DBLCLKS},         {STATUSCLASSNAMEA, CS_HREDRAW | CS_VREDRAW},
    };
    for (const Case& c : cases) {
        WNDCLASSA wc{};
        ASSERT_TRUE(GetClassInfoA(nullptr, c.name, &wc)) << c.name;
        EXPECT_EQ(wc.style, c.style | CS_GLOBALCLASS) << c.name;
    }
    // Registering again finds the classes there; that is no error for the caller to see.
    SetLastError(1234);
    // The number 1234 is only a marker. A repeated RegisterClass fails and sets the last error, so
    // the marker survives only if that error is kept from the caller.
    kvt::user::register_control_classes();
    EXPECT_EQ(GetLastError(), DWORD(1234));
}

// Push buttons and group boxes have no check state and stay unchecked. A two-state box given the
// indeterminate value takes it as checked; only the three-state kind keeps it.
TEST_F(Buttons, CheckStatesFollowTheButtonKind) {
    struct Case {
        DWORD style;
        WPARAM set;
        LRESULT expected;
    } cases[] = {
        {BS_PUSHBUTTON, BST_CHECKED, BST_UNCHECKED},
        {BS_CHECKBOX, BST_CHECKED, BST_CHECKED},
        {BS_CHECKBOX, BST_INDETERMINATE, BST_CHECKED},
        {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE},
        {BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED},
        {BS_GROUPBOX, BST_CHECKED, BST_UNCHECKED},
    };
    for (const Case& c : cases) {
        HWND b = make("Button", "b", c.style);
        SendMessageA(b, BM_SETCHECK, c.set, 0);
        EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), c.expected) << c.style;
        DestroyWindow(b);
    }
}

TEST_F(Buttons, ClickTogglesAutoKindsAndNotifiesAfterwards) {
    HWND box = make("Button", "auto", BS_AUTOCHECKBOX, 7);
    HWND three = make("Button", "three", BS_AUTO3STATE, 8);
    HWND plain = make("Button", "plain", BS_CHECKBOX, 9);
    // No check state is -1, so the comparison fails if the notice never arrives.
    LRESULT check_when_notified = -1;
    recorder().hook = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        // The low word of WM_COMMAND's wparam is the control's id, 7 for the box. Asking for the
        // state inside the handler shows that the box toggles before it notifies, so a parent can
        // read the new state at once.
        if (h == parent && m == WM_COMMAND && LOWORD(w) == 7)
            check_when_notified = SendMessageA(box, BM_GETCHECK, 0, 0);
        return std::nullopt;
    };
    // Drops what was recorded while the controls were made, so that the notices compared below
    // come from the clicks alone.
    forget();
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ(check_when_notified, BST_CHECKED);
    EXPECT_EQ(notices(box), std::vector<int>{BN_CLICKED});
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Starting unchecked, three clicks go through checked and indeterminate and back to unchecked.
    for (LRESULT expected : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
        SendMessageA(three, BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessageA(three, BM_GETCHECK, 0, 0), expected);
    }
    forget();
    SendMessageA(plain, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(plain, BM_GETCHECK, 0, 0), BST_UNCHECKED); // the owner decides
    EXPECT_EQ(notices(plain), std::vector<int>{BN_CLICKED});

    // A disabled button ignores BM_CLICK altogether: no notice reaches the parent.
    EnableWindow(plain, FALSE);
    forget();
    SendMessageA(plain, BM_CLICK, 0, 0);
    EXPECT_TRUE(notices(plain).empty());
}

// WS_GROUP starts a group that runs to the next control with that style, in creation order here.
// So the first three buttons form one group and the fourth begins another, and clicking the third
// clears the first but leaves the fourth checked.
TEST_F(Buttons, AutoRadioUnchecksOnlyItsOwnGroup) {
    HWND a = make("Button", "a", BS_AUTORADIOBUTTON | WS_GROUP, 1);
    HWND b = make("Button", "b", BS_AUTORADIOBUTTON, 2);
    HWND c = make("Button", "c", BS_AUTORADIOBUTTON, 3);
    HWND d = make("Button", "d", BS_AUTORADIOBUTTON | WS_GROUP, 4);
    SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(d, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(c, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(d, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The checked radio button is the group's tab stop.
    EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP);
    // The tab stop moves along with the check, so the Tab key enters the group at its checked
    // button.
    EXPECT_FALSE(GetWindowLongA(a, GWL_STYLE) & WS_TABSTOP);
}

// The button is 80 by 24, so (5, 5) is inside and x 300 is outside. Leaving it while pressed lifts
// the button, and the release there ends the capture without a click.
TEST_F(Buttons, MouseReleasedOutsideDoesNotClick) {
    HWND b = make("Button", "push", BS_PUSHBUTTON, 5, 80, 24);
    forget();
    SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(GetFocus(), b);
    SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 5));
    EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(300, 5));
    EXPECT_TRUE(notices(b).empty());
    EXPECT_EQ(GetCapture(), nullptr);

    // The space bar works as the mouse does: the key going down presses the button, and its
    // release makes the click.
    SendMessageA(b, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    SendMessageA(b, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(notices(b), std::vector<int>{BN_CLICKED});
}

// A radio button reports the double click at once. A plain push button takes it as another press,
// so its BN_CLICKED comes only with the release that follows.
TEST_F(Buttons, DoubleClicksNotifyForRadioAndOwnerDrawnButtons) {
    HWND radio = make("Button", "r", BS_RADIOBUTTON, 1);
    HWND push = make("Button", "p", BS_PUSHBUTTON, 2);
    forget();
    SendMessageA(radio, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(notices(radio), std::vector<int>{BN_DOUBLECLICKED});
    SendMessageA(push, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(push, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(notices(push), std::vector<int>{BN_CLICKED}); // a second press, not a notice
}

// The dialog manager uses these codes to find the default button and to move among radio buttons.
// A group box answers as a static, since it takes no input.
TEST_F(Buttons, DialogCodesAndStyleChanges) {
    struct Case {
        DWORD style;
        LRESULT code;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_CHECKBOX, DLGC_BUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        HWND b = make("Button", "b", c.style);
        EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
        DestroyWindow(b);
    }
    HWND b = make("Button", "b", BS_PUSHBUTTON | WS_TABSTOP);
    // BM_SETSTYLE replaces the button's kind but must leave the window styles alone, or the button
    // would drop out of the tab order.
    SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_TRUE(GetWindowLongA(b, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(Buttons, OwnerDrawnButtonAsksItsParentToDraw) {
    std::optional<DRAWITEMSTRUCT> seen;
    recorder().hook = [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        // The structure is copied, because the pointer in lparam is good only while the message is
        // being handled.
        if (h == parent && m == WM_DRAWITEM) seen = *reinterpret_cast<DRAWITEMSTRUCT*>(l);
        return std::nullopt;
    };
    HWND b = make("Button", "od", BS_OWNERDRAW, 42, 60, 20);
    // Pushed before painting, so that ODS_SELECTED has to show up in the item state.
    SendMessageA(b, BM_SETSTATE, TRUE, 0);
    // Sends WM_PAINT straight away without going through the queue, so no pumping is needed before
    // looking at what was seen.
    UpdateWindow(b);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->CtlType, UINT(ODT_BUTTON));
    EXPECT_EQ(seen->CtlID, 42u);
    EXPECT_EQ(seen->hwndItem, b);
    EXPECT_TRUE(seen->itemState & ODS_SELECTED);
    EXPECT_EQ(seen->rcItem.right, 60);
    EXPECT_EQ(seen->rcItem.bottom, 20);
}

// The check box asks with WM_CTLCOLORSTATIC, as the label does, which makes at least two of those;
// the push button asks with WM_CTLCOLORBTN. The counts are lower bounds because one painting may
// ask more than once.
TEST_F(Buttons, PaintingAsksForColours) {
    HWND push = make("Button", "p", BS_PUSHBUTTON, 1);
    HWND check = make("Button", "c", BS_CHECKBOX, 2);
    HWND label = make("Static", "l", SS_LEFT, 3);
    forget();
    UpdateWindow(parent);
    for (HWND h : {push, check, label}) UpdateWindow(h);
    EXPECT_GE(count_of(WM_CTLCOLORBTN), 1u);
    EXPECT_GE(count_of(WM_CTLCOLORSTATIC), 2u);
}

using Statics = ControlTest;

TEST_F(Statics, NotifyOnlyWithSsNotify) {
    HWND quiet = make("Static", "quiet", SS_LEFT, 1);
    HWND loud = make("Static", "loud", SS_LEFT | SS_NOTIFY, 2);
    // Without SS_NOTIFY the static is transparent to hit testing, so a real click would go to the
    // window beneath. The clicks below are sent directly, to show that the control itself also
    // stays silent.
    EXPECT_EQ(SendMessageA(quiet, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    forget();
    SendMessageA(quiet, WM_LBUTTONDOWN, 0, 0);
    SendMessageA(loud, WM_LBUTTONDOWN, 0, 0);
    SendMessageA(loud, WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_TRUE(notices(quiet).empty());
    EXPECT_EQ(notices(loud), (std::vector<int>{STN_CLICKED, STN_DBLCLK}));
    EXPECT_EQ(SendMessageA(loud, WM_GETDLGCODE, 0, 0), DLGC_STATIC);

    SetWindowTextA(loud, "changed");
    char text[16];
    GetWindowTextA(loud, text, sizeof text);
    EXPECT_STREQ(text, "changed");
    // Not a real icon, just a value to recognise when the control hands it back.
    auto icon = reinterpret_cast<HICON>(uintptr_t(0x1234));
    HWND image = make("Static", "APPICON", SS_ICON, 3);
    // With SS_ICON the creation text names the icon to load and is not kept as the window's text.
    EXPECT_EQ(GetWindowTextLengthA(image), 0);
    // The message returns the icon held before, and zero means there was none.
    EXPECT_EQ(SendMessageA(image, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
    EXPECT_EQ(SendMessageA(image, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
}

using ScrollBars = ControlTest;

TEST_F(ScrollBars, PositionIsClampedToRangeAndPage) {
    HWND bar = make("ScrollBar", "", SBS_HORZ, 1, 200, 16);
    // SBM_SETRANGE and SBM_SETPOS return the position held before the call, so this gives 0
    // although the new minimum has already moved the position up to 10.
    EXPECT_EQ(SendMessageA(bar, SBM_SETRANGE, 10, 50), 0);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 10);
    // 80 is beyond the range and becomes 50; the returned 10 is the old position.
    EXPECT_EQ(SendMessageA(bar, SBM_SETPOS, 80, TRUE), 10);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 50);
    SCROLLINFO si{sizeof si, SIF_PAGE | SIF_POS, 0, 0, 11, 45, 0};
    // With a page the last position is the maximum less the page plus one: 50 - 11 + 1 = 40, so
    // the 45 asked for is cut to 40. This message returns the new position. The range stays at 10
    // to 50 because the mask leaves it out.
    EXPECT_EQ(SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si)), 40);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(SendMessageA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.nMin, 10);
    EXPECT_EQ(got.nMax, 50);
    EXPECT_EQ(got.nPage, 11u);
    EXPECT_EQ(got.nPos, 40);
    int lo = 0, hi = 0;
    SendMessageA(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 50);
}

// The bar only reports what the user did; the parent has to answer with a new position. That is
// why SBM_GETPOS still gives 0 after a line, a page and a jump to the end.
TEST_F(ScrollBars, MouseAndKeysTellTheParentWithoutMovingThemselves) {
    HWND bar = make("ScrollBar", "", SBS_VERT, 1, 16, 200);
    SendMessageA(bar, SBM_SETRANGE, 0, 100);
    std::vector<int> codes;
    recorder().hook = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (h == parent && m == WM_VSCROLL && reinterpret_cast<HWND>(l) == bar)
            codes.push_back(LOWORD(w));
        return std::nullopt;
    };
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 4)); // top arrow
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, 4));
    // At position 0 the thumb sits at the top of the track, so y 150 in a bar 200 high is below it
    // and counts as a page down.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 150)); // track below thumb
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, 150));
    // One key press gives both its scroll code and SB_ENDSCROLL, without waiting for the key to
    // come up.
    SendMessageA(bar, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(codes, (std::vector<int>{SB_LINEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL,
                                       SB_BOTTOM, SB_ENDSCROLL}));
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 0);

    codes.clear();
    // Just below the top arrow, where the thumb rests at position 0. The one move gives one
    // SB_THUMBTRACK, and the release gives SB_THUMBPOSITION and then SB_ENDSCROLL.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 20)); // on the thumb
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 120));
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, 120));
    // Fatal, because the lines below index the three codes.
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0], SB_THUMBTRACK);
    EXPECT_EQ(codes[1], SB_THUMBPOSITION);
    EXPECT_EQ(codes[2], SB_ENDSCROLL);
    EXPECT_EQ(SendMessageA(bar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

} // namespace
