// The keyboard in a dialog built from an in-memory template: Tab and Shift+Tab over the tab
// stops, arrows within a radio group, mnemonics of labels and buttons, Enter for the default
// (or focused) push button, Esc for Cancel, and what a control's WM_GETDLGCODE keeps.
#include "dialog_template_builder.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include <gtest/gtest.h>

using namespace kvt::user::tests;

namespace {

// Drives a modeless dialog with injected keys and reads back the focus, the check states and the
// commands that arrive. The dialog procedure stores what it gets in one shared Seen record, which
// SetUp clears before creating the dialog, since WM_INITDIALOG comes during the creation. The
// press helpers inject keys and then drain the queue through IsDialogMessage, so a test can check
// the state right after them. The expected orders rest on the item order and the WS_TABSTOP and
// WS_GROUP bits in form_spec, so a change there shifts the tests.
constexpr unsigned key_tab = 23, key_return = 36, key_escape = 9, key_down = 116, key_up = 111;
constexpr unsigned key_n = 57, key_v = 55;
constexpr int id_label = 100, id_name = 101, id_red = 201, id_green = 202, id_blue = 203,
              id_verbose = 301;

struct Seen {
    std::vector<WPARAM> commands;
    // The control that WM_INITDIALOG names in wparam as the one about to get the focus.
    HWND init_focus = nullptr;
    LPARAM init_param = 0;
};

Seen& seen() {
    static Seen s;
    return s;
}

INT_PTR CALLBACK recording_dialog(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        seen().init_focus = reinterpret_cast<HWND>(wparam);
        seen().init_param = lparam;
        // TRUE lets the dialog manager set the focus to the control it named; FALSE would mean
        // that the procedure had placed it itself.
        return TRUE;
    case WM_COMMAND:
        // The edit control and the radio buttons send WM_COMMAND too, and those are left out. A
        // command made by the keyboard, as for Esc, has a zero high word, which equals BN_CLICKED
        // and so passes.
        if (HIWORD(wparam) == BN_CLICKED && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL))
            seen().commands.push_back(LOWORD(wparam));
        // Nothing here ends the dialog, so one test can press Enter and then Esc on the same
        // window.
        return TRUE;
    default:
        return FALSE;
    }
}

// The label stands right before the edit control so that its mnemonic leads there. WS_GROUP on Red
// opens the radio group and WS_GROUP on Verbose closes it. Of the radio buttons Red alone has
// WS_TABSTOP, and the disabled button lies in the check box's group, between it and OK.
DialogSpec form_spec() {
    DialogSpec d;
    d.face = "Sans";
    d.point_size = 8;
    d.items = {
        {WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 40, 8, id_label, static_class, {}, "&Name:"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
         50,
         6,
         100,
         12,
         id_name,
         edit_class,
         {},
         ""},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
         7,
         24,
         60,
         10,
         id_red,
         button_class,
         {},
         "&Red"},
        {WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,
         7,
         36,
         60,
         10,
         id_green,
         button_class,
         {},
         "&Green"},
        {WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,
         7,
         48,
         60,
         10,
         id_blue,
         button_class,
         {},
         "&Blue"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 80, 24, 60, 10,
         id_verbose, 0, "button", "&Verbose"},
        {WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP,
         80,
         40,
         60,
         10,
         400,
         button_class,
         {},
         "Disabled"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
         40,
         90,
         50,
         14,
         IDOK,
         button_class,
         {},
         "OK"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 100, 90, 50, 14, IDCANCEL, button_class, {}, "Cancel"},
    };
    return d;
}

class DialogKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        seen() = {};
        bytes = build_template(form_spec());
        dialog = CreateDialogIndirectParamA(nullptr, as_template(bytes), nullptr, recording_dialog,
                                            1234);
        ASSERT_NE(dialog, nullptr) << GetLastError();
        // The style in the spec has no WS_VISIBLE, so the dialog starts hidden and has to be shown
        // before keys can reach it.
        ShowWindow(dialog, SW_SHOW);
        pump_dialog(dialog);
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, and then there is no dialog to destroy.
        if (IsWindow(dialog)) DestroyWindow(dialog);
    }
    void press(unsigned key) {
        kvt::testing::tap_key(key);
        pump_dialog(dialog);
    }
    // The queue is pumped after the modifier is up again, so the tests count on the key state
    // following the messages in order: the modifier must still read as down when the key itself is
    // handled.
    void press_with(unsigned modifier, unsigned key) {
        kvt::testing::inject_key(modifier, true);
        kvt::testing::tap_key(key);
        kvt::testing::inject_key(modifier, false);
        pump_dialog(dialog);
    }
    int focused_id() { return GetDlgCtrlID(GetFocus()); }

    std::vector<BYTE> bytes;
    HWND dialog = nullptr;
};

TEST_F(DialogKeys, InitDialogNamesTheFirstTabStopAndTheFocusStartsThere) {
    // The label comes first in the template but is no tab stop, so the edit control is the one
    // named.
    EXPECT_EQ(seen().init_focus, GetDlgItem(dialog, id_name));
    EXPECT_EQ(seen().init_param, 1234);
    EXPECT_EQ(focused_id(), id_name);
    char name[32] = {};
    GetClassNameA(dialog, name, sizeof name);
    EXPECT_STREQ(name, "#32770");
    GetClassNameA(GetDlgItem(dialog, id_verbose), name, sizeof name);
    EXPECT_STRCASEEQ(name, "Button"); // by name as well as by ordinal
}

TEST_F(DialogKeys, TabAndShiftTabVisitTheEnabledTabStopsInOrderAndWrap) {
    std::vector<int> forward;
    for (int i = 0; i < 5; ++i) {
        press(key_tab);
        forward.push_back(focused_id());
    }
    // From the edit control Tab reaches Red, passes Green and Blue, which are no tab stops, then
    // goes to Verbose, passes the disabled button, visits OK and Cancel, and wraps to the edit
    // control on the fifth press.
    EXPECT_EQ(forward, (std::vector<int>{id_red, id_verbose, IDOK, IDCANCEL, id_name}));
    press_with(kvt::testing::x_key_left_shift, key_tab);
    EXPECT_EQ(focused_id(), IDCANCEL);
    press_with(kvt::testing::x_key_left_shift, key_tab);
    EXPECT_EQ(focused_id(), IDOK);
}

TEST_F(DialogKeys, ArrowsMoveWithinTheGroupAndCheckAutomaticRadioButtons) {
    press(key_tab);
    ASSERT_EQ(focused_id(), id_red);
    press(key_down);
    EXPECT_EQ(focused_id(), id_green);
    // The arrow does more than move the focus: an automatic radio button becomes checked as it is
    // reached, and the others in its group are cleared.
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_green), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_red), UINT(BST_UNCHECKED));
    press(key_down);
    press(key_down); // wraps inside the group, never into the check box
    EXPECT_EQ(focused_id(), id_red);
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_red), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_blue), UINT(BST_UNCHECKED));
    // Up from Red, the first of the group, wraps back to Blue, the last.
    press(key_up);
    EXPECT_EQ(focused_id(), id_blue);
}

TEST_F(DialogKeys, MnemonicsFocusTheControlAfterALabelAndClickButtons) {
    press(key_tab);
    press(key_tab);
    ASSERT_EQ(focused_id(), id_verbose);
    // A button does not want characters, so a plain letter is a mnemonic.
    press(key_v);
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_verbose), UINT(BST_CHECKED));
    // The label can't take the focus, so its mnemonic passes it to the next control, the edit
    // control.
    press_with(kvt::testing::x_key_left_alt, key_n);
    EXPECT_EQ(focused_id(), id_name);
    // The edit control wants characters: typed letters are text, not mnemonics.
    press(key_v);
    // A second mnemonic click would have toggled the check box off again, so its staying checked
    // shows that the letter went elsewhere.
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_verbose), UINT(BST_CHECKED));
    char text[16] = {};
    GetDlgItemTextA(dialog, id_name, text, sizeof text);
    EXPECT_STREQ(text, "v");
}

TEST_F(DialogKeys, EnterPressesTheDefaultOrFocusedButtonAndEscCancels) {
    // The focus is in the edit control, so Enter falls to the default button, OK.
    press(key_return);
    press(key_escape);
    EXPECT_EQ(seen().commands, (std::vector<WPARAM>{IDOK, IDCANCEL}));
    seen().commands.clear();
    // With TRUE in lparam, wparam is the handle of the control to focus. Unlike a bare SetFocus,
    // this message also lets the dialog manager update the default button's look.
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDCANCEL)),
                 TRUE);
    press(key_return);
    EXPECT_EQ(seen().commands, (std::vector<WPARAM>{IDCANCEL}));
    // The focused push button looks like the default one while it has the focus.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & BS_TYPEMASK,
              BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
}

TEST_F(DialogKeys, SetDefIdMovesTheDefaultButtonThatEnterPresses) {
    // The reply holds the id in its low word and DC_HASDEFID in its high word, which tells a real
    // answer from a zero.
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
    // The message restyles both buttons as well: Cancel takes the default look and OK loses it,
    // although the focus has not moved.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & BS_TYPEMASK,
              BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    press(key_return); // from the edit control
    EXPECT_EQ(seen().commands, (std::vector<WPARAM>{IDCANCEL}));
}

TEST_F(DialogKeys, ADisabledDefaultButtonOnlyBeeps) {
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    press(key_return);
    // The click is dropped altogether; Enter does not move on to Cancel or another button.
    EXPECT_TRUE(seen().commands.empty());
}

TEST_F(DialogKeys, NextTabAndGroupItemSkipDisabledControlsAndReturnTheControlWhenAlone) {
    HWND verbose = GetDlgItem(dialog, id_verbose);
    EXPECT_EQ(GetNextDlgTabItem(dialog, verbose, FALSE), GetDlgItem(dialog, IDOK));
    // With no starting control the search gives the first tab stop going forward and the last one
    // going back.
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), GetDlgItem(dialog, id_name));
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, TRUE), GetDlgItem(dialog, IDCANCEL));
    // The check box's group holds it and the disabled button: nothing else to go to.
    EXPECT_EQ(GetNextDlgGroupItem(dialog, verbose, FALSE), verbose);
    // Blue is the last of its group and Red the first, so next and previous wrap between the two
    // and don't leave the group.
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, id_blue), FALSE),
              GetDlgItem(dialog, id_red));
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, id_red), TRUE),
              GetDlgItem(dialog, id_blue));
    EXPECT_EQ(GetNextDlgTabItem(reinterpret_cast<HWND>(0x7777), nullptr, FALSE), nullptr);
}

} // namespace
