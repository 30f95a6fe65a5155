// List boxes and combo boxes: sorting, Win32's prefix and exact searches, selection in its
// three kinds, item data and deletion notices, and the combo box's notices and edit field.
#include "control_fixture.h"
#include "testing/testing.h"

#include "win/user/controls.h"

#include <string>

using namespace kvt::user::tests;

namespace {

// Drives list boxes and combo boxes with messages, then checks the replies, the state read back
// and what reached the parent window. The helpers for adding and reading items take the message as
// an argument, so they serve both kinds of control, and the combo tests run on this same fixture
// under an alias. Changes a program makes by message are expected to stay silent, while mouse and
// key input is notified. Tests therefore call forget() between setting up and the step they check.
class Lists : public ControlTest {
  protected:
    HWND list(DWORD style, int id = 100) { return make("ListBox", "", style, id, 150, 100); }
    void add(HWND h, UINT message, std::initializer_list<const char*> items) {
        for (const char* s : items) SendMessageA(h, message, 0, reinterpret_cast<LPARAM>(s));
    }
    std::string item(HWND h, int i, UINT message = LB_GETTEXT) {
        // LB_GETTEXT and CB_GETLBTEXT are given no buffer size, so items read here must be shorter
        // than 64 characters. The zeroed buffer reads as an empty string if nothing is written.
        char buffer[64] = {};
        SendMessageA(h, message, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
};

TEST_F(Lists, SortedInsertIgnoresCase) {
    HWND h = list(LBS_SORT);
    add(h, LB_ADDSTRING, {"delta", "Alpha", "charlie", "Bravo"});
    // The reply is the new item's index. Ignoring case, "bob" falls between "Alpha" and "Bravo",
    // at 1; by plain byte values it would follow "Bravo", at 2.
    EXPECT_EQ(SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("bob")), 1);
    std::vector<std::string> got;
    for (int i = 0; i < SendMessageA(h, LB_GETCOUNT, 0, 0); ++i) got.push_back(item(h, i));
    EXPECT_EQ(got, (std::vector<std::string>{"Alpha", "bob", "Bravo", "charlie", "delta"}));
    // An insert at a place never sorts.
    EXPECT_EQ(SendMessageA(h, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zulu")), 0);
    // Five items and "zulu" make six, so 99 is out of range and adds nothing, while -1 appends at
    // index 6.
    EXPECT_EQ(SendMessageA(h, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(SendMessageA(h, LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("end")), 6);
}

TEST_F(Lists, SearchesArePrefixOrExactCaseInsensitiveAndWrap) {
    HWND h = list(0);
    add(h, LB_ADDSTRING, {"host.one", "HOST", "other", "hostile", "Host"});
    // The start is the item before the first one tried, so -1 begins at item 0 and a search can
    // wrap round. Prefix "host" from 3 finds "Host" at 4, and from 4 wraps to "host.one" at 0. The
    // exact search from 1 passes over "hostile" at 3 and stops at 4. A start of 99, past the end,
    // still finds "other" at 2, and an empty prefix matches the first item.
    struct Case {
        UINT message;
        int start;
        const char* text;
        LRESULT expected;
    } cases[] = {
        {LB_FINDSTRING, -1, "host", 0},
        {LB_FINDSTRING, 0, "host", 1},
        {LB_FINDSTRING, 3, "host", 4},
        {LB_FINDSTRING, 4, "host", 0}, // wraps
        {LB_FINDSTRING, 99, "oth", 2},
        {LB_FINDSTRING, -1, "nothing", LB_ERR},
        {LB_FINDSTRING, -1, "", 0},
        {LB_FINDSTRINGEXACT, -1, "host", 1},
        {LB_FINDSTRINGEXACT, 1, "host", 4},
        {LB_FINDSTRINGEXACT, 4, "HOST", 1},
        {LB_FINDSTRINGEXACT, -1, "hos", LB_ERR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(h, c.message, WPARAM(c.start), reinterpret_cast<LPARAM>(c.text)),
                  c.expected)
            << c.message << " " << c.start << " " << c.text;
    forget();
    // A match is selected as well as returned; a search that fails leaves the earlier selection,
    // item 2, in place.
    EXPECT_EQ(SendMessageA(h, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("OTH")), 2);
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(h, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("zz")), LB_ERR);
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(notices(h).empty());
}

TEST_F(Lists, SingleSelectionAndItsNotices) {
    HWND h = list(LBS_NOTIFY);
    add(h, LB_ADDSTRING, {"a", "b", "c"});
    forget();
    EXPECT_EQ(SendMessageA(h, LB_SETCURSEL, 1, 0), 1);
    EXPECT_TRUE(notices(h).empty()); // programs' changes are not notified
    EXPECT_EQ(SendMessageA(h, LB_GETSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageA(h, LB_SETCURSEL, 5, 0), LB_ERR);
    // Here LB_ERR is the reply to a request that worked: -1 clears the selection, and LB_GETCURSEL
    // then answers LB_ERR for none selected.
    EXPECT_EQ(SendMessageA(h, LB_SETCURSEL, WPARAM(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), LB_ERR);
    // Selecting by LB_SETSEL and counting the selected items are for multiple-selection lists, so
    // a single-selection list refuses both.
    EXPECT_EQ(SendMessageA(h, LB_SETSEL, TRUE, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(h, LB_GETSELCOUNT, 0, 0), LB_ERR);

    RECT r{};
    // The click point comes from the item's own rectangle, so it hits item 2 whatever the font's
    // height.
    ASSERT_NE(SendMessageA(h, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), LB_ERR);
    LPARAM at = MAKELPARAM(r.left + 2, r.top + 1);
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(h, WM_LBUTTONUP, 0, at);
    SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(h, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), 2);
    // The first press brings the focus and then the selection; the double click lands on the item
    // already selected, so it adds no second LBN_SELCHANGE.
    EXPECT_EQ(notices(h), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK}));
    forget();
    // From item 2, Up goes to 1, the first Home to 0, and the letter jumps to "c" at 2, which
    // makes three changes for four keys.
    SendMessageA(h, WM_KEYDOWN, VK_UP, 0);
    SendMessageA(h, WM_KEYDOWN, VK_HOME, 0);
    SendMessageA(h, WM_KEYDOWN, VK_HOME, 0); // already there: no change, no notice
    SendMessageA(h, WM_CHAR, 'c', 0);
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(notices(h), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));
}

TEST_F(Lists, MultipleAndExtendedSelection) {
    HWND m = list(LBS_MULTIPLESEL);
    add(m, LB_ADDSTRING, {"a", "b", "c", "d", "e"});
    SendMessageA(m, LB_SETSEL, TRUE, 1);
    // The range 3 to 9 is cut at the last item, 4, so with item 1 three items are selected.
    SendMessageA(m, LB_SELITEMRANGE, TRUE, MAKELPARAM(3, 9));
    EXPECT_EQ(SendMessageA(m, LB_GETSELCOUNT, 0, 0), 3);
    int items[8] = {};
    // The array's capacity is passed as 2, so only the two lowest of the three selected indexes, 1
    // and 3, are written.
    EXPECT_EQ(SendMessageA(m, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(items)), 2);
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[1], 3);
    EXPECT_EQ(SendMessageA(m, LB_SETCURSEL, 0, 0), LB_ERR);
    // An index of -1 applies the change to every item.
    SendMessageA(m, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(SendMessageA(m, LB_GETSELCOUNT, 0, 0), 0);

    HWND x = list(LBS_EXTENDEDSEL, 101);
    add(x, LB_ADDSTRING, {"a", "b", "c", "d", "e"});
    // No real key is held down, so Shift and Ctrl are given to the list in the mouse message's
    // wparam.
    auto click = [&](int index, WPARAM keys) {
        RECT r{};
        SendMessageA(x, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
        SendMessageA(x, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(r.left + 1, r.top + 1));
        SendMessageA(x, WM_LBUTTONUP, keys, MAKELPARAM(r.left + 1, r.top + 1));
    };
    // The plain click sets the anchor at 1, and the Shift click extends from it to 3, selecting
    // three items. The Ctrl click then toggles item 2 off and leaves 1 and 3. A last plain click
    // drops those and selects 4 alone.
    click(1, 0);
    click(3, MK_SHIFT);
    EXPECT_EQ(SendMessageA(x, LB_GETSELCOUNT, 0, 0), 3);
    click(2, MK_CONTROL);
    EXPECT_EQ(SendMessageA(x, LB_GETSEL, 2, 0), 0);
    EXPECT_EQ(SendMessageA(x, LB_GETSELCOUNT, 0, 0), 2);
    click(4, 0);
    EXPECT_EQ(SendMessageA(x, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(x, LB_GETCARETINDEX, 0, 0), 4);
}

TEST_F(Lists, ItemDataDeletionAndErrors) {
    HWND h = list(0);
    add(h, LB_ADDSTRING, {"a", "b", "c"});
    EXPECT_TRUE(SendMessageA(h, LB_SETITEMDATA, 1, 0xBEEF));
    EXPECT_EQ(SendMessageA(h, LB_GETITEMDATA, 1, 0), 0xBEEF);
    EXPECT_EQ(SendMessageA(h, LB_GETITEMDATA, 3, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(h, LB_GETTEXTLEN, 3, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(h, LB_GETTEXTLEN, 2, 0), 1);
    SendMessageA(h, LB_SETCURSEL, 2, 0);
    forget();
    // The reply is the number of items left, two of the three.
    EXPECT_EQ(SendMessageA(h, LB_DELETESTRING, 1, 0), 2);
    EXPECT_EQ(count_of(WM_DELETEITEM), 1u);            // only the item that had data
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), 1); // the selection moved with its item
    EXPECT_EQ(SendMessageA(h, LB_DELETESTRING, 7, 0), LB_ERR);
    SendMessageA(h, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(h, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(h, LB_SETTOPINDEX, 3, 0), LB_ERR);
    // An item's height is limited to 255 pixels, so 300 is refused.
    EXPECT_EQ(SendMessageA(h, LB_SETITEMHEIGHT, 0, 300), LB_ERR);
}

TEST_F(Lists, OwnerDrawnListMeasuresComparesAndDraws) {
    std::vector<UINT> measured;
    int draws = 0;
    // The hook must be set before the list is made, because a list with fixed-height owner-drawn
    // items asks for that height once, during its creation. One request, with item id 0, is
    // expected.
    recorder().hook = [&](HWND hw, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (hw != parent) return std::nullopt;
        if (msg == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            measured.push_back(mis->itemID);
            mis->itemHeight = 20;
            return TRUE;
        }
        if (msg == WM_COMPAREITEM) {
            auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
            return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
        }
        if (msg == WM_DRAWITEM) ++draws;
        return std::nullopt;
    };
    HWND h = list(LBS_OWNERDRAWFIXED | LBS_SORT | LBS_NOINTEGRALHEIGHT);
    EXPECT_EQ(measured, std::vector<UINT>{0});
    EXPECT_EQ(SendMessageA(h, LB_GETITEMHEIGHT, 0, 0), 20);
    // Without LBS_HASSTRINGS the lparam is stored as the item's data, not read as a string
    // pointer. The values 30, 10, 20 end up as 10, 20, 30 through the hook's comparisons.
    for (LPARAM v : {30, 10, 20}) SendMessageA(h, LB_ADDSTRING, 0, v);
    EXPECT_EQ(SendMessageA(h, LB_GETITEMDATA, 0, 0), 10);
    EXPECT_EQ(SendMessageA(h, LB_GETITEMDATA, 2, 0), 30);
    EXPECT_EQ(SendMessageA(h, LB_FINDSTRING, WPARAM(-1), 20), 1); // data, not text
    // UpdateWindow paints at once, without a message loop. Three items of 20 pixels take 60 of the
    // list's 100, so all are visible and each is drawn once.
    UpdateWindow(h);
    EXPECT_EQ(draws, 3);
    forget();
    DestroyWindow(h);
    EXPECT_EQ(count_of(WM_DELETEITEM), 3u); // every owner-drawn item, as the list goes
}

using Combos = Lists;

TEST_F(Combos, DropDownListSelectionAndSearch) {
    HWND c = make("ComboBox", "", CBS_DROPDOWNLIST, 200, 150, 120);
    RECT w;
    GetWindowRect(c, &w);
    EXPECT_LT(w.bottom - w.top, 120); // the template height is the dropped list's
    add(c, CB_ADDSTRING, {"COM1", "COM2", "com3"});
    EXPECT_EQ(SendMessageA(c, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("com")), 0);
    // The search starts after item 0, so the same prefix now finds "COM2".
    EXPECT_EQ(SendMessageA(c, CB_FINDSTRING, 0, reinterpret_cast<LPARAM>("com")), 1);
    EXPECT_EQ(SendMessageA(c, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("COM3")), 2);
    forget();
    EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 1, 0), 1);
    EXPECT_TRUE(notices(c).empty());
    EXPECT_EQ(item(c, 1, CB_GETLBTEXT), "COM2");
    char text[16];
    GetWindowTextA(c, text, sizeof text);
    EXPECT_STREQ(text, "COM2");
    EXPECT_EQ(SendMessageA(c, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("com3")), 2);
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(c, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("x")), CB_ERR);
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
    // A CBS_DROPDOWNLIST combo box has no edit field, so there is no edit selection to report.
    EXPECT_EQ(SendMessageA(c, CB_GETEDITSEL, 0, 0), CB_ERR);

    forget();
    // With the list closed, Up still moves the selection, from 2 to 1, and as the user's input it
    // is notified.
    SendMessageA(c, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(notices(c), std::vector<int>{CBN_SELCHANGE});
}

TEST_F(Combos, DropAndCloseNoticesInOrder) {
    HWND c = make("ComboBox", "", CBS_DROPDOWNLIST, 200, 150, 120);
    add(c, CB_ADDSTRING, {"one", "two", "three"});
    forget();
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    // Closing the list without a pick counts as a cancel, which is told before the close itself.
    EXPECT_EQ(notices(c), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));

    // A click on an item of the dropped list picks it.
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    // The dropped list is a window of its own, not a child of the combo box, so it is looked for
    // among the thread's top-level windows by class. The visibility test keeps out lists that are
    // not dropped.
    HWND popup = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM out) -> BOOL {
            char cls[16] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (lstrcmpiA(cls, "ComboLBox") == 0 && IsWindowVisible(h)) {
                *reinterpret_cast<HWND*>(out) = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&popup));
    ASSERT_NE(popup, nullptr);
    RECT r{};
    SendMessageA(popup, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    forget();
    SendMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 1, r.top + 1));
    SendMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 1, r.top + 1));
    // A pick reports the new selection first, then CBN_SELENDOK where a cancel would be, then the
    // close.
    EXPECT_EQ(notices(c), (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(IsWindowVisible(popup));
}

// F4 and Alt+Down drop the list and close it again; Alt+F4 is the window's close, not the
// list's, and goes on to close the window the combo box is in.
TEST_F(Combos, F4DropsTheListAltF4ClosesTheWindow) {
    HWND c = make("ComboBox", "", CBS_DROPDOWNLIST, 200, 150, 120);
    add(c, CB_ADDSTRING, {"one", "two"});
    // KF_ALTDOWN is a flag of the lparam's high word, hence the shift by 16.
    const LPARAM alt = LPARAM(KF_ALTDOWN) << 16;
    SendMessageA(c, WM_KEYDOWN, VK_F4, 0);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageA(c, WM_KEYDOWN, VK_F4, 0);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageA(c, WM_SYSKEYDOWN, VK_DOWN, alt);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    // Alt+Up closes the list that Alt+Down dropped.
    SendMessageA(c, WM_SYSKEYDOWN, VK_UP, alt);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    forget();
    SendMessageA(c, WM_SYSKEYDOWN, VK_F4, alt);
    EXPECT_EQ(count_of(WM_SYSCOMMAND), 1u);
    // The parent is gone from here on, so no later step in this test may use it.
    EXPECT_FALSE(IsWindow(parent));
}

TEST_F(Combos, DropDownEditFieldNoticesAndLimits) {
    HWND c = make("ComboBox", "", CBS_DROPDOWN | CBS_AUTOHSCROLL, 200, 150, 120);
    add(c, CB_ADDSTRING, {"alpha", "beta"});
    // The edit field is a child of the combo box with the id 1001. Typed characters are sent to it
    // directly.
    HWND edit = GetDlgItem(c, 1001);
    ASSERT_NE(edit, nullptr);
    SendMessageA(c, CB_LIMITTEXT, 5, 0);
    forget();
    SendMessageA(c, CB_SETCURSEL, 1, 0);
    EXPECT_TRUE(notices(c).empty()); // its own edit text change is not the user's
    char text[16];
    GetWindowTextA(c, text, sizeof text);
    EXPECT_STREQ(text, "beta");
    SendMessageA(c, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    // An end of -1 selects up to the end of the text, which for "beta" is 4.
    EXPECT_EQ(SendMessageA(c, CB_GETEDITSEL, 0, 0), MAKELONG(0, 4));

    SetFocus(c);
    // The combo box passes the focus it is given on to its edit field.
    EXPECT_EQ(GetFocus(), edit);
    forget();
    // All of "beta" is selected, so the first letter replaces it; once "alpha" is in, the limit of
    // five keeps out "bet".
    for (char ch : std::string("alphabet")) SendMessageA(edit, WM_CHAR, WPARAM(ch), 0);
    GetWindowTextA(c, text, sizeof text);
    EXPECT_STREQ(text, "alpha"); // limited to five
    std::vector<int> got = notices(c);
    // Several letters are typed, so more notices may follow; only the order of the first pair is
    // fixed here.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], CBN_EDITUPDATE);
    EXPECT_EQ(got[1], CBN_EDITCHANGE);
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 0); // the list follows the typed text

    // Emptying the list clears the edit field's text too.
    SendMessageA(c, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(GetWindowTextLengthA(c), 0);
    EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 0);
}

} // namespace
