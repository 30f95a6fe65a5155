// Edit controls: notices and their order, limits, filters, selection rules, replace and
// undo, the modify flag, read-only and password fields, the line queries and the scroll bars.
#include "control_fixture.h"
#include "testing/testing.h"

#include "win/gdi.h"
#include "win/user/controls.h"

#include <string>
#include <vector>

using namespace kvt::user::tests;

namespace {

class Edits : public ControlTest {
  protected:
    std::string text(HWND e) {
        char buffer[512] = {};
        GetWindowTextA(e, buffer, sizeof buffer);
        return buffer;
    }
    void type(HWND e, std::string_view chars) {
        for (char c : chars) SendMessageA(e, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    }
    std::pair<DWORD, DWORD> sel(HWND e) {
        DWORD s = 0, t = 0;
        SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
        return {s, t};
    }
};

TEST_F(Edits, SetTextNotifiesUpdateThenChangeAndClearsModifyAndUndo) {
    HWND e = make("Edit", "start", ES_AUTOHSCROLL);
    EXPECT_EQ(text(e), "start");
    type(e, "x");
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    EXPECT_TRUE(SendMessageA(e, EM_CANUNDO, 0, 0));
    forget();
    SetWindowTextA(e, "fresh");
    EXPECT_EQ(notices(e), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
    EXPECT_FALSE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
    EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{0, 0}));
    forget();
    type(e, "a");
    EXPECT_EQ(notices(e), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(text(e), "afresh");
}

TEST_F(Edits, LimitTruncatesInputAndReportsMaxText) {
    HWND e = make("Edit", "", ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 30000);
    SendMessageA(e, EM_LIMITTEXT, 4, 0);
    type(e, "abc");
    forget();
    type(e, "de");
    EXPECT_EQ(text(e), "abcd");
    EXPECT_EQ(notices(e), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
    forget();
    SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("zz"));
    EXPECT_EQ(notices(e), std::vector<int>{EN_MAXTEXT});
    EXPECT_EQ(text(e), "abcd");
    SetWindowTextA(e, "longer than four"); // programs may set more than the user may type
    EXPECT_EQ(text(e), "longer than four");
    SendMessageA(e, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST_F(Edits, StyleFiltersOnInput) {
    struct Case {
        DWORD style;
        const char* typed;
        const char* expected;
    } cases[] = {
        {ES_UPPERCASE, "MiXed", "MIXED"},
        {ES_LOWERCASE, "MiXed", "mixed"},
        {ES_NUMBER, "1a2-3", "123"},
        {ES_READONLY, "abc", ""},
    };
    for (const Case& c : cases) {
        HWND e = make("Edit", "", ES_AUTOHSCROLL | c.style);
        type(e, c.typed);
        EXPECT_EQ(text(e), c.expected) << c.style;
        DestroyWindow(e);
    }
    HWND ro = make("Edit", "keep", ES_READONLY);
    SendMessageA(ro, EM_SETSEL, 0, -1);
    SendMessageA(ro, WM_CLEAR, 0, 0);
    SendMessageA(ro, WM_CHAR, VK_BACK, 0);
    EXPECT_EQ(text(ro), "keep");
    EXPECT_TRUE(SendMessageA(ro, EM_SETREADONLY, FALSE, 0));
    EXPECT_FALSE(GetWindowLongA(ro, GWL_STYLE) & ES_READONLY);
    SendMessageA(ro, WM_CLEAR, 0, 0);
    EXPECT_EQ(text(ro), "");
}

TEST_F(Edits, SelectionRules) {
    HWND e = make("Edit", "hello world", ES_AUTOHSCROLL);
    struct Case {
        WPARAM start;
        LPARAM end;
        DWORD s, t;
    } cases[] = {
        {0, -1, 0, 11},
        {6, 100, 6, 11},
        {8, 2, 2, 8},
        {WPARAM(-1), 0, 2, 2},
    };
    for (const Case& c : cases) {
        SendMessageA(e, EM_SETSEL, c.start, c.end);
        EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{c.s, c.t})) << INT(c.start) << "," << c.end;
    }
    SendMessageA(e, EM_SETSEL, 3, 5);
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELONG(3, 5));
}

TEST_F(Edits, ReplaceSelectionAndOneLevelUndo) {
    HWND e = make("Edit", "one two", ES_AUTOHSCROLL);
    SendMessageA(e, EM_SETSEL, 4, 7);
    SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("three"));
    EXPECT_EQ(text(e), "one three");
    EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{9, 9}));
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    EXPECT_TRUE(SendMessageA(e, EM_UNDO, 0, 0));
    EXPECT_EQ(text(e), "one two");
    SendMessageA(e, EM_UNDO, 0, 0); // undoing the undo redoes
    EXPECT_EQ(text(e), "one three");

    // Typing in a row is one undo step.
    SendMessageA(e, EM_SETSEL, 9, 9);
    type(e, "!!!");
    SendMessageA(e, EM_UNDO, 0, 0);
    EXPECT_EQ(text(e), "one three");

    SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("?"));
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
    SendMessageA(e, EM_SETMODIFY, FALSE, 0);
    EXPECT_FALSE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    type(e, "x");
    SendMessageA(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
}

TEST_F(Edits, SingleLineKeepsOnlyTheFirstLineOfInsertedText) {
    HWND e = make("Edit", "", ES_AUTOHSCROLL);
    SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("first\r\nsecond"));
    EXPECT_EQ(text(e), "first");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(Edits, MultiLineQueries) {
    HWND e = make("Edit", "alpha\r\nbe\r\n\r\ngamma",
                  ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 100, 200, 80);
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 4);
    struct Case {
        int line;
        LRESULT index;
        LRESULT length;
    } cases[] = {{0, 0, 5}, {1, 7, 2}, {2, 11, 0}, {3, 13, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, c.line, 0), c.index) << c.line;
        EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, c.index, 0), c.length) << c.line;
        EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, c.index, 0), c.line) << c.line;
    }
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 4, 0), -1);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 999, 0), 3);

    char buffer[16] = {};
    *reinterpret_cast<WORD*>(buffer) = 3; // room for three characters, no null written
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, 3, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 3), "gam");
    *reinterpret_cast<WORD*>(buffer) = 10;
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, 9, reinterpret_cast<LPARAM>(buffer)), 0);

    SendMessageA(e, EM_SETSEL, 8, 8);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, WPARAM(-1), 0), 7);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, WPARAM(-1), 0), 1);

    EXPECT_TRUE(SendMessageA(e, EM_LINESCROLL, 0, 2));
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    EXPECT_TRUE(SendMessageA(e, EM_LINESCROLL, 0, 50));
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 3);

    SendMessageA(e, EM_SETSEL, 5, 5);
    type(e, "\r");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 5);
    SendMessageA(e, WM_CHAR, VK_BACK, 0); // CR LF goes as one
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 4);

    HWND single = make("Edit", "abc", ES_AUTOHSCROLL, 101);
    EXPECT_FALSE(SendMessageA(single, EM_LINESCROLL, 0, 1));
    EXPECT_EQ(SendMessageA(single, EM_LINELENGTH, 99, 0), 3);
}

// Without a horizontal scroll, a long line breaks at the last space that fits; the breaks follow
// the width and each edit, and lines an edit did not touch keep theirs. Expected starts come
// from the fixed font's character width, not from the control.
TEST_F(Edits, LongLinesWrapAtTheLastSpaceThatFits) {
    HFONT fixed = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    HDC dc = GetDC(parent);
    HGDIOBJ old = SelectObject(dc, fixed);
    SIZE ten{};
    GetTextExtentPoint32A(dc, "aaaa bbbb ", 10, &ten);
    SelectObject(dc, old);
    ReleaseDC(parent, dc);
    const int narrow = ten.cx + 2; // the two one-pixel margins
    HWND e = make("Edit", "", ES_MULTILINE, 100, narrow, 200);
    SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(fixed), FALSE);
    SetWindowTextA(e, "aaaa bbbb cccc\r\naaaa bbbb cccc");
    auto starts = [&] {
        std::vector<LRESULT> out;
        for (LRESULT i = 0, n = SendMessageA(e, EM_GETLINECOUNT, 0, 0); i < n; ++i)
            out.push_back(SendMessageA(e, EM_LINEINDEX, WPARAM(i), 0));
        return out;
    };
    EXPECT_EQ(starts(), (std::vector<LRESULT>{0, 10, 16, 26}));
    SetWindowPos(e, nullptr, 0, 0, narrow * 3, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(starts(), (std::vector<LRESULT>{0, 16}));
    SetWindowPos(e, nullptr, 0, 0, narrow, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(starts(), (std::vector<LRESULT>{0, 10, 16, 26}));
    // "cccc" grows past the width on the first line only; a word longer than the width breaks
    // where it stops fitting.
    SendMessageA(e, EM_SETSEL, 14, 14);
    SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(" dd eeeeeeeeeeeeee"));
    EXPECT_EQ(starts(), (std::vector<LRESULT>{0, 10, 18, 28, 34, 44}));
}

// The scroll bar and EM_SCROLL share their line and page steps; each keeps its own other
// codes and its own answer. Expected tops follow from the page EM_SCROLL reports and the
// clamp to the last line, not from what the control computed.
TEST_F(Edits, ScrollBarAndEmScrollStepAlike) {
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
    lines += "last";
    HWND e = make("Edit", lines.c_str(), ES_MULTILINE | ES_AUTOVSCROLL, 100, 200, 80);
    auto top = [&] { return int(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0)); };

    LRESULT r = SendMessageA(e, EM_SCROLL, SB_PAGEDOWN, 0);
    ASSERT_EQ(HIWORD(r), TRUE);
    int page = short(LOWORD(r));
    ASSERT_GE(page, 1);
    ASSERT_LT(page, 10);
    EXPECT_EQ(top(), page);
    EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_LINEDOWN, 0), MAKELRESULT(1, TRUE));
    EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_LINEUP, 0), MAKELRESULT(WORD(-1), TRUE));
    EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_PAGEUP, 0), MAKELRESULT(WORD(-page), TRUE));
    EXPECT_EQ(top(), 0);
    EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_LINEUP, 0), MAKELRESULT(0, TRUE)); // at the top
    // The scroll bar's own codes mean nothing to EM_SCROLL.
    EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_BOTTOM, 0), FALSE);
    EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_TOP, 0), FALSE);
    EXPECT_EQ(top(), 0);

    struct Step {
        WPARAM code;
        int expected_top;
    } steps[] = {
        {SB_LINEDOWN, 1},
        {SB_PAGEDOWN, 1 + page},
        {SB_LINEUP, page},
        {SB_PAGEUP, 0},
        {SB_BOTTOM, 30},
        {SB_TOP, 0},
        {MAKEWPARAM(SB_THUMBTRACK, 7), 7},
        {MAKEWPARAM(SB_THUMBPOSITION, 4), 4},
        {SB_ENDSCROLL, 4},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SendMessageA(e, WM_VSCROLL, s.code, 0), 0) << s.code;
        EXPECT_EQ(top(), s.expected_top) << s.code;
    }

    HWND single = make("Edit", "abc", ES_AUTOHSCROLL, 101);
    EXPECT_EQ(SendMessageA(single, EM_SCROLL, SB_LINEDOWN, 0), FALSE);
}

TEST_F(Edits, PasswordHidesNothingFromTheOwner) {
    HWND e = make("Edit", "", ES_PASSWORD | ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessageA(e, EM_GETPASSWORDCHAR, 0, 0), '*');
    type(e, "secret");
    EXPECT_EQ(text(e), "secret");
    SendMessageA(e, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_FALSE(GetWindowLongA(e, GWL_STYLE) & ES_PASSWORD);
    SendMessageA(e, EM_SETPASSWORDCHAR, '#', 0);
    EXPECT_EQ(SendMessageA(e, EM_GETPASSWORDCHAR, 0, 0), '#');
}

TEST_F(Edits, KeyboardEditingAndDialogCodes) {
    HWND e = make("Edit", "abcdef", ES_AUTOHSCROLL);
    SetFocus(e);
    SendMessageA(e, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{6, 6}));
    SendMessageA(e, WM_KEYDOWN, VK_LEFT, 0);
    SendMessageA(e, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(text(e), "abcde");
    SendMessageA(e, WM_KEYDOWN, VK_HOME, 0);
    SendMessageA(e, WM_CHAR, VK_BACK, 0); // nothing before the caret
    EXPECT_EQ(text(e), "abcde");
    EXPECT_EQ(SendMessageA(e, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    HWND m = make("Edit", "", ES_MULTILINE | ES_WANTRETURN, 101, 100, 60);
    MSG enter{m, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(SendMessageA(m, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) &
                DLGC_WANTMESSAGE);
}

TEST_F(Edits, FocusNotices) {
    HWND a = make("Edit", "", ES_AUTOHSCROLL, 1);
    HWND b = make("Edit", "", ES_AUTOHSCROLL, 2);
    SetFocus(a);
    forget();
    SetFocus(b);
    EXPECT_EQ(notices(a), std::vector<int>{EN_KILLFOCUS});
    EXPECT_EQ(notices(b), std::vector<int>{EN_SETFOCUS});
}

} // namespace

// A multi-line edit made empty with a vertical scroll bar hides the bar while there is nothing
// to scroll, and shows it again once its lines are more than one (a plan file read into the
// finger server's editor after the window was made never got its bar).
TEST_F(Edits, TheVerticalScrollBarComesBackWhenLinesOverflow) {
    HWND e = make("Edit", "", ES_MULTILINE | WS_VSCROLL, 102, 200, 80);
    auto has_bar = [&] { return (GetWindowLongA(e, GWL_STYLE) & WS_VSCROLL) != 0; };
    EXPECT_FALSE(has_bar()) << "nothing to scroll";
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
    SetWindowTextA(e, lines.c_str());
    EXPECT_TRUE(has_bar()) << "set text";
    SetWindowTextA(e, "");
    EXPECT_FALSE(has_bar());
    type(e, "one\rtwo"); // Enter between the lines
    EXPECT_TRUE(has_bar()) << "typed lines";
    int low = 0, high = 0;
    GetScrollRange(e, SB_VERT, &low, &high);
    EXPECT_EQ(high, 1);
}

namespace {

// A multi-line edit with a horizontal bar, in the system fixed font so that a line's width is
// its length times one character's width, measured here by GDI apart from the control.
class EditHorizontalBar : public Edits {
  protected:
    HWND make_wide(std::string_view text, DWORD style = ES_AUTOHSCROLL) {
        HWND e = make("Edit", "", ES_MULTILINE | WS_HSCROLL | style, 103, 200, 80);
        SendMessageA(e, WM_SETFONT, WPARAM(GetStockObject(SYSTEM_FIXED_FONT)), FALSE);
        SetWindowTextA(e, std::string(text).c_str());
        return e;
    }
    int char_width() {
        HDC dc = GetDC(parent);
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
        SIZE ten{};
        GetTextExtentPoint32A(dc, "0123456789", 10, &ten);
        SelectObject(dc, old);
        ReleaseDC(parent, dc);
        return int(ten.cx) / 10;
    }
    int text_area_width(HWND e) {
        RECT r{};
        SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
        return int(r.right - r.left);
    }
    // The first pixel column shown, from where the control puts the text's first character.
    int first_shown_column(HWND e) {
        RECT r{};
        SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
        return int(r.left) - short(LOWORD(SendMessageA(e, EM_POSFROMCHAR, 0, 0)));
    }
    SCROLLINFO bar(HWND e) {
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(e, SB_HORZ, &info);
        return info;
    }
    static bool has_bar(HWND e) { return (GetWindowLongA(e, GWL_STYLE) & WS_HSCROLL) != 0; }
};

// The bar's own requests move the view within the longest line (60 characters, and the
// caret's column after them), a line step being one character and a page the text area's
// width.
TEST_F(EditHorizontalBar, TheBarsRequestsScrollTheViewSideways) {
    const int c = char_width();
    HWND e = make_wide(std::string(10, 'a') + "\r\n" + std::string(60, 'b') + "\r\nc");
    const int page = text_area_width(e);
    const int last = 60 * c + 1 - page; // the last position: the caret's column at the right
    ASSERT_GT(last, c + page) << "the steps below need a line wider than two pages";
    SCROLLINFO at_start = bar(e);
    EXPECT_EQ(at_start.nMin, 0);
    EXPECT_EQ(at_start.nMax, 60 * c);
    EXPECT_EQ(at_start.nPage, UINT(page));
    EXPECT_EQ(at_start.nPos, 0);

    struct Step {
        const char* name;
        WPARAM request;
        int position;
    } steps[] = {
        {"line right", SB_LINERIGHT, c},
        {"line right again", SB_LINERIGHT, 2 * c},
        {"line left", SB_LINELEFT, c},
        {"page right", SB_PAGERIGHT, c + page},
        {"page left", SB_PAGELEFT, c},
        {"right end", SB_RIGHT, last},
        {"line right at the end", SB_LINERIGHT, last},
        {"page right at the end", SB_PAGERIGHT, last},
        {"left end", SB_LEFT, 0},
        {"line left at the start", SB_LINELEFT, 0},
        {"page left at the start", SB_PAGELEFT, 0},
        {"thumb tracked", MAKEWPARAM(SB_THUMBTRACK, 37), 37},
        {"thumb dropped", MAKEWPARAM(SB_THUMBPOSITION, 5 * c), 5 * c},
        {"thumb beyond the end", MAKEWPARAM(SB_THUMBPOSITION, 9999), last},
        {"end of scrolling", SB_ENDSCROLL, last},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(SendMessageA(e, WM_HSCROLL, s.request, 0), 0);
        EXPECT_EQ(first_shown_column(e), s.position);
        EXPECT_EQ(bar(e).nPos, s.position);
    }
}

// Range, page and position follow the text, the caret's scrolling and the size; a bar with
// nothing to scroll hides, and the view keeps its long lines whole (no wrapping) meanwhile.
TEST_F(EditHorizontalBar, TheBarFollowsTextCaretAndSize) {
    const int c = char_width();
    for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(0)}) {
        SCOPED_TRACE(style ? "auto-scrolled" : "bar alone");
        HWND e = make_wide("short", style);
        EXPECT_FALSE(has_bar(e)) << "five characters fit";

        SendMessageA(e, EM_SETSEL, 5, 5);
        const std::string wide = "\r\n" + std::string(80, 'w');
        SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
        EXPECT_TRUE(has_bar(e));
        EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
        SCOPED_TRACE("caret at the wide line's end");
        const SCROLLINFO followed = bar(e);
        EXPECT_EQ(followed.nMax, 80 * c);
        EXPECT_EQ(followed.nPage, UINT(text_area_width(e)));
        EXPECT_EQ(followed.nPos, 80 * c + 1 - text_area_width(e)) << "at the bar's right end";
        EXPECT_EQ(followed.nPos, first_shown_column(e));

        SendMessageA(e, WM_KEYDOWN, VK_HOME, 0); // the caret back to the line's start
        EXPECT_EQ(bar(e).nPos, 0);
        EXPECT_EQ(first_shown_column(e), 0);
        EXPECT_EQ(bar(e).nMax, 80 * c);

        SetWindowPos(e, nullptr, 0, 0, 300, 80, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(bar(e).nPage, UINT(text_area_width(e)));
        EXPECT_GT(text_area_width(e), 250);

        SetWindowTextA(e, "short again");
        EXPECT_FALSE(has_bar(e));
        DestroyWindow(e);
    }
}

} // namespace
