// MDI: children made through the client, activation and its messages, next and previous,
// destruction by either road, maximizing, tiling, cascading, icons, the frame's and children's
// default procedures, the keyboard shortcuts and the window menu's list of children.
#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "win/gdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT first_child_id = 100;

struct Activation {
    HWND child, deactivated, activated;
};

std::vector<Activation>& activations() {
    static std::vector<Activation> seen;
    return seen;
}

LPARAM& create_param_seen() {
    static LPARAM seen = 0;
    return seen;
}

LRESULT CALLBACK child_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        create_param_seen() = static_cast<const MDICREATESTRUCTA*>(cs->lpCreateParams)->lParam;
    }
    if (msg == WM_MDIACTIVATE)
        activations().push_back(
            {hwnd, reinterpret_cast<HWND>(wParam), reinterpret_cast<HWND>(lParam)});
    return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}

HWND& client_window() {
    static HWND client = nullptr;
    return client;
}

LRESULT CALLBACK frame_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefFrameProcA(hwnd, client_window(), msg, wParam, lParam);
}

class Mdi : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA frame{};
        frame.lpfnWndProc = frame_proc;
        frame.lpszClassName = "MdiTestFrame";
        ASSERT_TRUE(RegisterClassA(&frame));
        WNDCLASSA child{};
        child.lpfnWndProc = child_proc;
        child.lpszClassName = "MdiTestChild";
        ASSERT_TRUE(RegisterClassA(&child));
        frame_ = CreateWindowExA(0, "MdiTestFrame", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        make_client(nullptr);
        ShowWindow(frame_, SW_SHOW);
    }

    void make_client(HMENU window_menu, DWORD scroll_bars = 0) {
        CLIENTCREATESTRUCT ccs{window_menu, first_child_id};
        RECT area;
        GetClientRect(frame_, &area);
        client_ = CreateWindowExA(0, "MDIClient", nullptr,
                                  WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE | scroll_bars, 0, 0,
                                  area.right, area.bottom, frame_, nullptr, nullptr, &ccs);
        ASSERT_NE(client_, nullptr);
        client_window() = client_;
    }

    HWND create(const char* title, DWORD style = 0, LPARAM data = 0) {
        MDICREATESTRUCTA mcs{"MdiTestChild", title,         nullptr, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT,  CW_USEDEFAULT, style,   data};
        return reinterpret_cast<HWND>(
            SendMessageA(client_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    }

    HWND active(BOOL* maximized = nullptr) {
        return reinterpret_cast<HWND>(
            SendMessageA(client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    }

    RECT rect_in_client(HWND child) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, client_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // Where a child's own client area lies in the MDI client.
    RECT client_area_in_client(HWND child) {
        RECT r;
        GetClientRect(child, &r);
        MapWindowPoints(child, client_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    static int id_of(HWND w) { return GetDlgCtrlID(w); }

    static std::string text_of(HWND w) {
        char text[128] = {};
        GetWindowTextA(w, text, sizeof text);
        return text;
    }

    HWND frame_ = nullptr;
    HWND client_ = nullptr;
};

TEST_F(Mdi, CreatedChildrenAreNumberedShownAndActivated) {
    HWND a = create("A", 0, 1234);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(create_param_seen(), 1234);
    HWND b = create("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(id_of(a), int(first_child_id));
    EXPECT_EQ(id_of(b), int(first_child_id + 1));
    EXPECT_TRUE(IsWindowVisible(a) && IsWindowVisible(b));
    EXPECT_TRUE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_MDICHILD);
    EXPECT_TRUE(GetWindowLongA(a, GWL_STYLE) & WS_CAPTION);
    BOOL maximized = TRUE;
    EXPECT_EQ(active(&maximized), b);
    EXPECT_FALSE(maximized);
    EXPECT_EQ(GetFocus(), b);
    // The second child's activation tells both sides who lost and who gained.
    ASSERT_GE(activations().size(), 3u);
    const Activation& lost = activations()[activations().size() - 2];
    const Activation& gained = activations().back();
    EXPECT_EQ(lost.child, a);
    EXPECT_EQ(lost.deactivated, a);
    EXPECT_EQ(lost.activated, b);
    EXPECT_EQ(gained.child, b);
    EXPECT_EQ(gained.deactivated, a);
    EXPECT_EQ(gained.activated, b);
}

TEST_F(Mdi, CreateRejectsBadRequests) {
    EXPECT_EQ(SendMessageA(client_, WM_MDICREATE, 0, 0), 0);
    EXPECT_EQ(create(nullptr) != nullptr, true); // a child without a title is fine
    MDICREATESTRUCTA unknown{"NoSuchClass", "X", nullptr, 0, 0, 10, 10, 0, 0};
    EXPECT_EQ(SendMessageA(client_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&unknown)), 0);
    SetLastError(0);
    EXPECT_EQ(CreateMDIWindowA("MdiTestChild", "X", 0, 0, 0, 10, 10, frame_, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    HWND c = CreateMDIWindowA("MdiTestChild", "C", 0, 5, 6, 100, 80, client_, nullptr, 77);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(create_param_seen(), 77);
    RECT r = rect_in_client(c);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(active(), c);
}

TEST_F(Mdi, NextAndPreviousWalkTheZOrder) {
    HWND a = create("A"), b = create("B"), c = create("C");
    ASSERT_EQ(active(), c);
    SendMessageA(client_, WM_MDINEXT, 0, 0);
    EXPECT_EQ(active(), b);
    // The one left goes to the bottom, so the walk reaches every child before repeating.
    SendMessageA(client_, WM_MDINEXT, 0, 0);
    EXPECT_EQ(active(), a);
    SendMessageA(client_, WM_MDINEXT, 0, 0);
    EXPECT_EQ(active(), c);
    SendMessageA(client_, WM_MDINEXT, 0, 1);
    EXPECT_EQ(active(), a);
    EXPECT_EQ(GetWindow(client_, GW_CHILD), a);
}

TEST_F(Mdi, DestroyingByEitherRoadActivatesTheNextAndRenumbers) {
    HWND a = create("A"), b = create("B"), c = create("C");
    SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(c), 0);
    EXPECT_FALSE(IsWindow(c));
    EXPECT_EQ(active(), b);
    SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(active(), a);
    DestroyWindow(a); // straight, without the client's help
    EXPECT_EQ(active(), b);
    EXPECT_EQ(id_of(b), int(first_child_id));
    SendMessageA(b, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(active(), nullptr);
    EXPECT_EQ(activations().back().child, b);
    EXPECT_EQ(activations().back().activated, nullptr);
    // A window that is not a child of this client is left alone.
    SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame_), 0);
    EXPECT_TRUE(IsWindow(frame_));
}

TEST_F(Mdi, MaximizedStatePassesToTheNextActiveChildAndRestores) {
    HWND a = create("A");
    RECT restored = rect_in_client(a);
    HWND b = create("B");
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_EQ(text_of(frame_), "Frame - [B]");
    BOOL maximized = FALSE;
    EXPECT_EQ(active(&maximized), b);
    EXPECT_TRUE(maximized);
    // The maximized child's own client area fills the client; its caption and frame lie
    // outside, where the client clips them away.
    RECT area, r = client_area_in_client(b);
    GetClientRect(client_, &area);
    EXPECT_TRUE(EqualRect(&r, &area));
    RECT outer = rect_in_client(b);
    EXPECT_LT(outer.top, -GetSystemMetrics(SM_CYCAPTION) / 2);
    EXPECT_LT(outer.left, 0);
    EXPECT_GT(outer.right, area.right);
    SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_FALSE(IsZoomed(b));
    // The program's own caption change keeps the child's name after it.
    SetWindowTextA(frame_, "Editor");
    EXPECT_EQ(text_of(frame_), "Editor - [A]");
    // A frame resized keeps its maximized child filling the client.
    MoveWindow(frame_, 0, 0, 500, 400, TRUE);
    GetClientRect(client_, &area);
    r = client_area_in_client(a);
    EXPECT_TRUE(EqualRect(&r, &area));
    SendMessageA(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_FALSE(IsZoomed(a));
    EXPECT_EQ(text_of(frame_), "Editor");
    r = rect_in_client(a);
    EXPECT_TRUE(EqualRect(&r, &restored));
    // A child asked for while one is maximized comes maximized.
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a), 0);
    HWND c = create("C");
    EXPECT_TRUE(IsZoomed(c));
    EXPECT_FALSE(IsZoomed(a));
}

// A client made with scroll bars shows each only while a child reaches past its area along it.
TEST_F(Mdi, ScrollBarsShowOnlyWhileAChildReachesPastTheArea) {
    DestroyWindow(client_);
    make_client(nullptr, WS_HSCROLL | WS_VSCROLL);
    auto bars = [&] {
        return DWORD(GetWindowLongA(client_, GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL);
    };
    EXPECT_EQ(bars(), 0u);
    HWND a = create("A");
    EXPECT_EQ(bars(), 0u) << "a child inside the area needs no bars";
    RECT area;
    GetClientRect(client_, &area);
    MoveWindow(a, area.right - 100, 10, 300, 100, TRUE);
    EXPECT_EQ(bars(), DWORD(WS_HSCROLL));
    // Scrolling to the far end brings the child's right edge into the area; then it fits.
    SendMessageA(client_, WM_HSCROLL, SB_BOTTOM, 0);
    GetClientRect(client_, &area);
    RECT r = rect_in_client(a);
    EXPECT_EQ(r.right, area.right);
    EXPECT_EQ(bars(), 0u);
    MoveWindow(a, 10, area.bottom - 20, 100, 100, TRUE);
    EXPECT_EQ(bars(), DWORD(WS_VSCROLL));
    // A maximized child fills the area exactly: no bars, and none left behind on restore.
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(bars(), 0u);
    SendMessageA(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(bars(), DWORD(WS_VSCROLL));
    SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(bars(), 0u);
}

// A maximized child's caption moves onto the frame's bar: its system menu first, its buttons
// last, each button's command reaching the child; restored, the bar is the program's again.
TEST_F(Mdi, MaximizedChildPutsItsSystemMenuAndButtonsOnTheFrameBar) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 1, "&Open");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ASSERT_TRUE(SetMenu(frame_, bar));
    HWND a = create("A");
    HWND b = create("B");
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    ASSERT_EQ(GetMenuItemCount(bar), 5);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(b, FALSE));
    EXPECT_EQ(GetSubMenu(bar, 1), file);
    EXPECT_EQ(GetMenuItemID(bar, 2), UINT(SC_MINIMIZE));
    EXPECT_EQ(GetMenuItemID(bar, 3), UINT(SC_RESTORE));
    EXPECT_EQ(GetMenuItemID(bar, 4), UINT(SC_CLOSE));
    // Another child activated takes the maximized state and the bar's system menu with it.
    SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    ASSERT_EQ(GetMenuItemCount(bar), 5);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(a, FALSE));
    // The restore button, as the menu bar sends it.
    SendMessageA(frame_, WM_COMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(a));
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    // The close button closes the maximized child.
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a), 0);
    SendMessageA(frame_, WM_COMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(a));
    // The next child takes the maximized state, and the bar its system menu and buttons.
    EXPECT_TRUE(IsZoomed(b));
    ASSERT_EQ(GetMenuItemCount(bar), 5);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(b, FALSE));
}

// A maximized child's close button on the frame's bar is its Close: drawn greyed and doing
// nothing when clicked while the child's system menu has Close greyed or removed, and closing
// the child when clicked while it has.
TEST_F(Mdi, TheBarsCloseButtonFollowsTheChildsSystemMenu) {
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&Go");
    ASSERT_TRUE(SetMenu(frame_, bar));
    HWND a = create("A");
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a), 0);
    ASSERT_EQ(GetMenuItemID(bar, 4), UINT(SC_CLOSE));
    RECT button, window;
    ASSERT_TRUE(GetMenuItemRect(frame_, bar, 4, &button));
    GetWindowRect(frame_, &window);
    const POINT middle{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    // The glyph's pixels, inside the button's raised edge.
    auto glyph_pixels = [&](COLORREF colour) {
        DrawMenuBar(frame_);
        HDC dc = GetWindowDC(frame_);
        int count = 0;
        for (LONG y = button.top + 4; y < button.bottom - 4; ++y)
            for (LONG x = button.left + 4; x < button.right - 4; ++x)
                count += GetPixel(dc, x - window.left, y - window.top) == colour;
        ReleaseDC(frame_, dc);
        return count;
    };
    // A press that the bar's menu loop does not take would leave the loop running: a timer
    // ends it, so that the test fails instead of hanging.
    auto click_close = [&] {
        SetTimer(frame_, 1, 2000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
        kvt::testing::inject_mouse_button(kvt::testing::Button::left, true, middle);
        kvt::testing::inject_mouse_button(kvt::testing::Button::left, false, middle);
        kvt::testing::pump_messages();
        KillTimer(frame_, 1);
    };
    const COLORREF shown = GetSysColor(COLOR_BTNTEXT), greyed = GetSysColor(COLOR_GRAYTEXT);
    EXPECT_GT(glyph_pixels(shown), 0);
    EXPECT_EQ(glyph_pixels(greyed), 0);

    struct Case {
        const char* name;
        void (*take_close)(HMENU system_menu);
    };
    const Case cases[] = {
        {"greyed", [](HMENU m) { EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED); }},
        {"removed", [](HMENU m) { DeleteMenu(m, SC_CLOSE, MF_BYCOMMAND); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND doc = create("Doc"); // maximized in A's place
        ASSERT_TRUE(IsZoomed(doc));
        c.take_close(GetSystemMenu(doc, FALSE));
        EXPECT_EQ(glyph_pixels(shown), 0) << "the close button looks enabled";
        EXPECT_GT(glyph_pixels(greyed), 0);
        click_close();
        EXPECT_TRUE(IsWindow(doc)) << "a greyed close button closed the child";
        EXPECT_TRUE(IsZoomed(doc));
        DestroyWindow(doc);
    }
    // A is active and maximized again, its Close untouched: the button closes it.
    ASSERT_TRUE(IsZoomed(a));
    EXPECT_GT(glyph_pixels(shown), 0);
    click_close();
    EXPECT_FALSE(IsWindow(a));
}

// However a maximized child goes, the one activated after it comes up maximized: in the
// client's whole area, named in the frame's caption, its buttons on the frame's bar.
TEST_F(Mdi, ClosingAMaximizedChildMaximizesTheNext) {
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&Go");
    ASSERT_TRUE(SetMenu(frame_, bar));
    struct Road {
        const char* name;
        void (*close)(HWND client, HWND child);
    };
    const Road roads[] = {
        {"WM_MDIDESTROY",
         [](HWND client, HWND child) {
             SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
         }},
        {"DestroyWindow", [](HWND, HWND child) { DestroyWindow(child); }},
        {"SC_CLOSE", [](HWND, HWND child) { SendMessageA(child, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        HWND a = create("A");
        HWND b = create("B");
        SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
        ASSERT_TRUE(IsZoomed(b));
        road.close(client_, b);
        ASSERT_FALSE(IsWindow(b));
        BOOL maximized = FALSE;
        EXPECT_EQ(active(&maximized), a);
        EXPECT_TRUE(maximized);
        EXPECT_TRUE(IsZoomed(a));
        RECT area, r = client_area_in_client(a);
        GetClientRect(client_, &area);
        EXPECT_TRUE(EqualRect(&r, &area));
        EXPECT_EQ(text_of(frame_), "Frame - [A]");
        ASSERT_EQ(GetMenuItemCount(bar), 5);
        EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(a, FALSE));
        EXPECT_EQ(GetMenuItemID(bar, 4), UINT(SC_CLOSE));
        // The last one gone, the frame and its bar are its own again.
        road.close(client_, a);
        EXPECT_EQ(active(), nullptr);
        EXPECT_EQ(text_of(frame_), "Frame");
        EXPECT_EQ(GetMenuItemCount(bar), 1);
    }
}

TEST_F(Mdi, TilingCoversTheClientWithoutOverlap) {
    struct Case {
        int count;
        UINT how;
    } cases[] = {{1, MDITILE_VERTICAL},   {2, MDITILE_VERTICAL}, {2, MDITILE_HORIZONTAL},
                 {3, MDITILE_HORIZONTAL}, {5, MDITILE_VERTICAL}, {5, MDITILE_HORIZONTAL}};
    for (const Case& c : cases) {
        std::vector<HWND> children;
        for (int i = 0; i < c.count; ++i) children.push_back(create("T"));
        SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(children[0]), 0);
        EXPECT_TRUE(SendMessageA(client_, WM_MDITILE, c.how, 0));
        EXPECT_EQ(text_of(frame_), "Frame")
            << "the caption still names a child no longer maximized";
        RECT area;
        GetClientRect(client_, &area);
        long covered = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            RECT r = rect_in_client(children[i]);
            EXPECT_FALSE(IsZoomed(children[i]));
            RECT inside;
            EXPECT_TRUE(IntersectRect(&inside, &r, &area) && EqualRect(&inside, &r))
                << c.count << " windows, child " << i;
            covered += (r.right - r.left) * (r.bottom - r.top);
            for (size_t j = 0; j < i; ++j) {
                RECT other = rect_in_client(children[j]), both;
                EXPECT_FALSE(IntersectRect(&both, &r, &other))
                    << c.count << " windows overlap: " << i << " and " << j;
            }
        }
        EXPECT_EQ(covered, long(area.right) * area.bottom) << c.count;
        if (c.count == 2) {
            RECT first = rect_in_client(children[0]), second = rect_in_client(children[1]);
            if (c.how == MDITILE_HORIZONTAL)
                EXPECT_EQ(first.right - first.left, second.right - second.left);
            else
                EXPECT_EQ(first.bottom - first.top, second.bottom - second.top);
        }
        for (HWND w : children) SendMessageA(client_, WM_MDIDESTROY, WPARAM(w), 0);
    }
    EXPECT_FALSE(SendMessageA(client_, WM_MDITILE, MDITILE_VERTICAL, 0)); // nothing to tile
}

TEST_F(Mdi, CascadePutsTheActiveChildInFrontAndFurthestDown) {
    HWND a = create("A"), b = create("B"), c = create("C");
    EnableWindow(b, FALSE);
    EXPECT_TRUE(SendMessageA(client_, WM_MDICASCADE, MDITILE_SKIPDISABLED, 0));
    RECT ra = rect_in_client(a), rc = rect_in_client(c);
    EXPECT_EQ(ra.left, 0);
    EXPECT_EQ(ra.top, 0);
    EXPECT_GT(rc.left, ra.left);
    EXPECT_GT(rc.top, ra.top);
    EXPECT_EQ(rc.right - rc.left, ra.right - ra.left);
    EXPECT_EQ(GetWindow(client_, GW_CHILD), c);
    RECT area;
    GetClientRect(client_, &area);
    EXPECT_LE(rc.right, area.right);
    EXPECT_LE(rc.bottom, area.bottom);
}

TEST_F(Mdi, MinimizedChildrenLineUpAlongTheBottom) {
    HWND a = create("A"), b = create("B");
    SendMessageA(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessageA(b, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(IsIconic(a) && IsIconic(b));
    RECT area, ra = rect_in_client(a), rb = rect_in_client(b);
    GetClientRect(client_, &area);
    EXPECT_EQ(ra.bottom, area.bottom);
    EXPECT_EQ(rb.bottom, area.bottom);
    EXPECT_EQ(ra.left, 0);
    EXPECT_EQ(rb.left, ra.right);
    // Restoring one brings back its old place.
    SendMessageA(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_FALSE(IsIconic(a));
    EXPECT_EQ(rect_in_client(a).top, 0);
}

TEST_F(Mdi, FrameProcedureSizesTheClientAndActivatesByCommand) {
    HWND a = create("A");
    create("B");
    MoveWindow(frame_, 0, 0, 400, 300, TRUE);
    RECT frame_area, client_rect;
    GetClientRect(frame_, &frame_area);
    GetClientRect(client_, &client_rect);
    EXPECT_TRUE(EqualRect(&frame_area, &client_rect));
    SendMessageA(frame_, WM_COMMAND, first_child_id, 0);
    EXPECT_EQ(active(), a);
    // Other commands are the frame's own business.
    EXPECT_EQ(DefFrameProcA(frame_, client_, WM_COMMAND, 42, 0), 0);
    EXPECT_EQ(active(), a);
    // Without a client the frame procedure is the default window procedure.
    EXPECT_EQ(DefFrameProcA(frame_, nullptr, WM_NCACTIVATE, TRUE, 0), TRUE);
}

TEST_F(Mdi, MoreWindowsListsEveryChildAndActivatesTheChoice) {
    std::vector<HWND> children;
    for (int i = 0; i < 11; ++i) children.push_back(create(("Doc" + std::to_string(i)).c_str()));
    std::vector<std::string> listed;
    int selected = -1;
    kvt::testing::answer_dialog("Select Window", [&](kvt::testing::DialogAnswer& a) {
        HWND list = nullptr;
        for (HWND c = GetWindow(a.hwnd(), GW_CHILD); c && !list; c = GetWindow(c, GW_HWNDNEXT)) {
            char name[16] = {};
            GetClassNameA(c, name, sizeof name);
            if (std::string(name) == "ListBox") list = c;
        }
        ASSERT_NE(list, nullptr);
        for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
            char text[32] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            listed.emplace_back(text);
        }
        selected = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
        SendMessageA(list, LB_SETCURSEL, 9, 0);
        a.press(IDOK);
    });
    SendMessageA(frame_, WM_COMMAND, first_child_id + 9, 0);
    ASSERT_EQ(listed.size(), 11u);
    EXPECT_EQ(listed[10], "Doc10");
    EXPECT_EQ(selected, 10);
    EXPECT_EQ(active(), children[9]);
}

TEST_F(Mdi, KeyboardShortcutsCloseAndStep) {
    HWND a = create("A"), b = create("B");
    MSG msg{};
    msg.hwnd = b;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F6;
    EXPECT_FALSE(TranslateMDISysAccel(client_, &msg)); // Control is up
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_TRUE(TranslateMDISysAccel(client_, &msg));
    EXPECT_EQ(active(), a);
    msg.wParam = VK_F4;
    EXPECT_TRUE(TranslateMDISysAccel(client_, &msg));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(active(), b);
    msg.wParam = 'A';
    EXPECT_FALSE(TranslateMDISysAccel(client_, &msg));
    msg.message = WM_CHAR;
    msg.wParam = VK_F4;
    EXPECT_FALSE(TranslateMDISysAccel(client_, &msg));
    EXPECT_FALSE(TranslateMDISysAccel(frame_, &msg));
    EXPECT_FALSE(TranslateMDISysAccel(client_, nullptr));
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

// Ctrl+F4 is the user's close key of the active child, normal or maximised: while the child's
// system menu has Close removed or greyed the key is not taken and the child stays. The
// program's own SC_CLOSE still closes it.
TEST_F(Mdi, CtrlF4LeavesAChildWhoseSystemMenuHasNoClose) {
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&Go");
    ASSERT_TRUE(SetMenu(frame_, bar));
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    struct Case {
        const char* name;
        void (*take_close)(HMENU system_menu);
        bool maximised;
    };
    const Case cases[] = {
        {"greyed", [](HMENU m) { EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED); }, false},
        {"disabled", [](HMENU m) { EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_DISABLED); },
         false},
        {"removed", [](HMENU m) { DeleteMenu(m, SC_CLOSE, MF_BYCOMMAND); }, false},
        {"removed, maximised", [](HMENU m) { DeleteMenu(m, SC_CLOSE, MF_BYCOMMAND); }, true},
    };
    HWND other = create("Other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND doc = create("Doc");
        if (c.maximised) SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(doc), 0);
        c.take_close(GetSystemMenu(doc, FALSE));
        MSG msg{doc, WM_KEYDOWN, VK_F4, 0, 0, {}};
        EXPECT_FALSE(TranslateMDISysAccel(client_, &msg));
        EXPECT_TRUE(IsWindow(doc)) << "Ctrl+F4 closed the child";
        EXPECT_EQ(active(), doc);
        EXPECT_EQ(IsZoomed(doc) != FALSE, c.maximised);
        SendMessageA(doc, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_FALSE(IsWindow(doc)) << "the program's own SC_CLOSE was refused";
        if (c.maximised) SendMessageA(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(other), 0);
    }
    // A child whose Close is untouched still goes by the key.
    MSG msg{other, WM_KEYDOWN, VK_F4, 0, 0, {}};
    EXPECT_TRUE(TranslateMDISysAccel(client_, &msg));
    EXPECT_FALSE(IsWindow(other));
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

class MdiWindowMenu : public Mdi {
  protected:
    void SetUp() override {
        Mdi::SetUp();
        window_menu_ = CreatePopupMenu();
        AppendMenuA(window_menu_, MF_STRING, 1, "&Cascade");
        DestroyWindow(client_);
        make_client(window_menu_);
    }

    std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(window_menu_); ++i) {
            char text[64] = {};
            GetMenuStringA(window_menu_, UINT(i), text, sizeof text, MF_BYPOSITION);
            out.emplace_back(text);
        }
        return out;
    }

    HMENU window_menu_ = nullptr;
};

TEST_F(MdiWindowMenu, ListsChildrenChecksTheActiveAndFollowsChanges) {
    HWND a = create("Alpha");
    create("Beta");
    EXPECT_EQ(entries(), (std::vector<std::string>{"&Cascade", "", "&1 Alpha", "&2 Beta"}));
    EXPECT_TRUE(GetMenuState(window_menu_, first_child_id + 1, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(window_menu_, first_child_id, MF_BYCOMMAND) & MF_CHECKED);
    SetWindowTextA(a, "Gamma");
    SendMessageA(client_, WM_MDIDESTROY, WPARAM(active()), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"&Cascade", "", "&1 Gamma"}));
    SendMessageA(client_, WM_MDIDESTROY, WPARAM(a), 0);
    EXPECT_EQ(entries(), std::vector<std::string>{"&Cascade"});
}

TEST_F(MdiWindowMenu, TenChildrenShowNineAndMoreWindows) {
    for (int i = 0; i < 10; ++i) create(("Doc" + std::to_string(i)).c_str());
    std::vector<std::string> e = entries();
    ASSERT_EQ(e.size(), 12u);
    EXPECT_EQ(e[2], "&1 Doc0");
    EXPECT_EQ(e[10], "&9 Doc8");
    EXPECT_EQ(e[11], "&More Windows...");
}

TEST_F(MdiWindowMenu, SetMenuMovesTheListAndReturnsTheOldFrameMenu) {
    HMENU bar = CreateMenu();
    SetMenu(frame_, bar);
    create("Alpha");
    HMENU other = CreatePopupMenu();
    HMENU new_bar = CreateMenu();
    HMENU old = reinterpret_cast<HMENU>(SendMessageA(client_, WM_MDISETMENU,
                                                     reinterpret_cast<WPARAM>(new_bar),
                                                     reinterpret_cast<LPARAM>(other)));
    EXPECT_EQ(old, bar);
    EXPECT_EQ(GetMenu(frame_), new_bar);
    EXPECT_EQ(entries(), std::vector<std::string>{"&Cascade"});
    EXPECT_EQ(GetMenuItemCount(other), 2);
}

} // namespace
