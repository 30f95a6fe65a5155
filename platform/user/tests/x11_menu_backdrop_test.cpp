// A menu opened over a window on a private X server, by a real click on its bar, with and without
// a real window manager (openbox, started by the test): while the popup is up, the window below
// keeps its pixels, its own text and a list box child's lines both, read back from the server
// beside the popup and, once the popup is gone, where it was.
#include "x11_desktop_fixture.h"

#include "win/gdi.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kvt::user::tests;
using namespace std::chrono_literals;

namespace {

constexpr int screen_width = 1024, screen_height = 768;

// The main window's own text, painted on a black ground as a terminal with ISO colours paints.
LRESULT CALLBACK text_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetTextColor(dc, RGB(0, 255, 0));
        SetBkColor(dc, RGB(0, 0, 0));
        for (int row = 0; row < 20; ++row) {
            const std::string line = "line " + std::to_string(row) + " of the session's text";
            TextOutA(dc, 4, 4 + row * 14, line.c_str(), int(line.size()));
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return recording_proc(hwnd, message, wparam, lparam);
}

class X11MenuBackdrop : public X11DesktopFixture {
  protected:
    X11MenuBackdrop() : X11DesktopFixture(screen_width, screen_height, 10s) {}

    // The pixels of a part of the screen, 0xRRGGBB row by row.
    std::vector<unsigned long> pixels(const RECT& r) {
        std::vector<unsigned long> out;
        XImage* image = XGetImage(peer, DefaultRootWindow(peer), int(r.left), int(r.top),
                                  unsigned(r.right - r.left), unsigned(r.bottom - r.top),
                                  AllPlanes, ZPixmap);
        if (!image) return out;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) out.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return out;
    }

    void click_at(int x, int y) {
        XTestFakeMotionEvent(peer, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(peer, 1, True, CurrentTime);
        XTestFakeButtonEvent(peer, 1, False, CurrentTime);
        XFlush(peer);
    }
};

// The shown popup of the thread, null when none.
HWND shown_popup() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            char name[16] = {};
            GetClassNameA(w, name, sizeof name);
            if (std::string(name) == "#32768" && IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(out) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_P(X11MenuBackdrop, TheWindowBelowAnOpenMenuKeepsItsPixels) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = text_proc;
    wc.lpszClassName = "MenuBackdropText";
    static const bool registered = RegisterClassA(&wc) != 0;
    ASSERT_TRUE(registered);
    HWND main = CreateWindowExA(0, wc.lpszClassName, "Backdrop", WS_OVERLAPPEDWINDOW, 60, 60, 600,
                                420, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(main);
    HMENU bar = CreateMenu(), file = CreatePopupMenu();
    for (int i = 0; i < 12; ++i)
        AppendMenuA(file, MF_STRING, UINT(100 + i), ("&Item number " + std::to_string(i)).c_str());
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ASSERT_TRUE(SetMenu(main, bar));
    // A list box child on the right half, as the file manager's panes.
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 300, 10, 260,
                                300, main, nullptr, nullptr, nullptr);
    ASSERT_TRUE(list);
    for (int i = 0; i < 16; ++i)
        SendMessageA(list, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(("file-" + std::to_string(i) + ".txt").c_str()));
    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    ASSERT_TRUE(run_until([&] { return is_viewable(main) && GetActiveWindow() == main; }));

    const RECT shown = on_screen(main);
    // The whole window below its menu bar, then settled: what the screen shows with no menu.
    const RECT below_bar{shown.left, shown.top + 60, shown.right, shown.bottom};
    std::vector<unsigned long> before;
    ASSERT_TRUE(run_until([&] {
        std::vector<unsigned long> now = pixels(below_bar);
        const bool settled = !now.empty() && now == before;
        before = std::move(now);
        return settled;
    }));

    RECT client;
    GetClientRect(main, &client);
    POINT file_title{12, -8}; // on "File", just above the client area
    ClientToScreen(main, &file_title);
    click_at(file_title.x, file_title.y);

    // While the popup is up: everything of the window outside the popup as it was.
    std::vector<unsigned long> beside;
    RECT popup_rect{};
    size_t differing = 0;
    int looks = 0;
    recorder().hook = [&](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (w != main || (message != WM_ENTERIDLE && message != WM_TIMER)) return std::nullopt;
        HWND popup = shown_popup();
        if (!popup || !is_viewable(popup)) return 0;
        popup_rect = on_screen(popup);
        // The window draws itself again while the menu is up, as a terminal does for what its
        // host sends and a file manager for a pane it reads again.
        if (looks == 0) {
            InvalidateRect(main, nullptr, TRUE);
            InvalidateRect(list, nullptr, TRUE);
            ++looks;
            return 0;
        }
        const std::vector<unsigned long> now = pixels(below_bar);
        size_t changed = 0;
        const int width = int(below_bar.right - below_bar.left);
        for (size_t i = 0; i < now.size() && i < before.size(); ++i) {
            const int x = int(below_bar.left) + int(i) % width;
            const int y = int(below_bar.top) + int(i) / width;
            const bool under_popup = x >= popup_rect.left && x < popup_rect.right &&
                                     y >= popup_rect.top && y < popup_rect.bottom;
            if (!under_popup && now[i] != before[i]) ++changed;
        }
        differing = std::max(differing, changed);
        // Looked at on several wakes, so that a repaint the popup set off has had its time.
        if (++looks == 6 || differing > 0) EndMenu();
        return 0;
    };
    SetTimer(main, 1, 100, nullptr);
    const auto bound = std::chrono::steady_clock::now() + 10s;
    EXPECT_TRUE(run_until(
        [&] {
            if (std::chrono::steady_clock::now() > bound) EndMenu();
            return !recorder().windows_for(WM_EXITMENULOOP).empty();
        },
        30s));
    KillTimer(main, 1);
    recorder().hook = nullptr;
    EXPECT_EQ(looks, differing > 0 ? looks : 6) << "the menu was not looked at while up";
    EXPECT_EQ(differing, 0u) << differing
                      << " pixels of the window beside the open menu changed while it was up";
    EXPECT_GT(popup_rect.right - popup_rect.left, 0) << "the menu never opened";

    // Once it is gone, what it covered shows again.
    EXPECT_TRUE(run_until([&] { return pixels(below_bar) == before; }))
        << "the window did not show again where the menu was";
    DestroyWindow(main);
}

INSTANTIATE_TEST_SUITE_P(Manager, X11MenuBackdrop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithWindowManager" : "WithoutWindowManager";
                         });

} // namespace
