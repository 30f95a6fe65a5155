// The talk window's parts and their places: the character cell of its font, the soft-timer
// and daemon windows, the control bar and the two panes made at its creation with its three
// soft timers, the panes laid out below the bar at every size, the labels above them, and the
// width that follows the control bar and cannot be changed.
#include "soft_timers.h"
#include "talk_daemon.h"
#include "talk_program.h"
#include "talk_window_parts.h"

#include "win/gdi.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace talk {

namespace {

// Periods in tenths of a second: the receive poll runs about three times a second, the ring once a
// second and the step every two seconds.
constexpr int receive_ticks = 3;
constexpr int ring_ticks = 10;
constexpr int step_ticks = 20;

int label_band() {
    return program().line_height * 3 / 2;
}
int bottom_margin() {
    return program().line_height / 2;
}

// Made without a size, since layout() places the pane at the next WM_SIZE. With no ES_AUTOHSCROLL
// style, long lines wrap at the pane's width.
HWND create_pane(HWND window, int id) {
    Program& p = program();
    HWND pane = CreateWindowExA(0, "EDIT", "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE |
                                    ES_AUTOVSCROLL,
                                0, 0, 0, 0, window, HMENU(INT_PTR(id)), p.instance, nullptr);
    if (pane) SendMessageA(pane, WM_SETFONT, WPARAM(p.font), FALSE);
    return pane;
}

} // namespace

// Splits the height left below the bar equally between the panes. With a 400-pixel client, a
// 60-pixel bar and 16-pixel lines, the label bands take 24 each and the margin 8, so each pane
// gets (400 - 60 - 8 - 48) / 2 = 142: the input at 84 to 226, the response at 250 to 392.
void layout(HWND window) {
    Program& p = program();
    RECT client{};
    GetClientRect(window, &client);
    SetWindowPos(p.control_bar, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const int width = client.right - 2 * p.char_width;
    // Kept for paint(), which finds the second label from it; a window too low for both panes
    // gives 0, not a negative height.
    p.pane_height =
        std::max(0, (client.bottom - p.bar_height - bottom_margin() - 2 * label_band()) / 2);
    MoveWindow(p.input, p.char_width, p.bar_height + label_band(), width, p.pane_height, TRUE);
    // Placed up from the bottom edge, so an odd pixel lost in the halving widens the gap between
    // the panes.
    MoveWindow(p.response, p.char_width, client.bottom - bottom_margin() - p.pane_height, width,
               p.pane_height, TRUE);
}

void paint(HWND window) {
    Program& p = program();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HGDIOBJ old = SelectObject(dc, p.font);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const bool talking = shared_state().state == TalkState::Talking;
    const char* label = talking ? "Enter Your Message:" : "No Active Conversation";
    const int top = p.bar_height + p.line_height / 4;
    TextOutA(dc, p.char_width, top, label, int(std::strlen(label)));
    if (talking) {
        const std::string response = "Response from " + p.remote_user;
        // One pane and one label band below the first label, which puts it in the gap above the
        // response pane.
        TextOutA(dc, p.char_width, top + p.pane_height + label_band(), response.c_str(),
                 int(response.size()));
    }
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

// Needs p.font to exist already. If the metrics cannot be read, the cell keeps Program's defaults
// of 8 by 16; the floor of 1 keeps later sizes from collapsing to zero.
void read_character_cell(HWND window) {
    Program& p = program();
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, p.font);
    TEXTMETRICA metrics{};
    if (GetTextMetricsA(dc, &metrics)) {
        p.char_width = std::max<int>(1, metrics.tmAveCharWidth);
        p.line_height = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
}

// Runs inside WM_CREATE; false makes TalkWP refuse the window. p.window is set first so that error
// boxes shown from here on have an owner.
bool create_children(HWND window) {
    Program& p = program();
    p.window = window;
    // Comes before the daemon window, whose own WM_CREATE starts a soft timer.
    if (!create_soft_timer_window(window, p.instance)) return false;
    if (!create_daemon_window(window, p.instance)) return false;
    p.control_bar = CreateDialogParamA(p.resources, "DLG_CONTROLBAR", window, ControlBarDP, 0);
    // A separate resource module may lack the dialog, so the program's own copy is tried next.
    if (!p.control_bar && p.resources != p.instance)
        p.control_bar = CreateDialogParamA(p.instance, "DLG_CONTROLBAR", window, ControlBarDP, 0);
    if (!p.control_bar) return false;
    RECT bar{};
    GetWindowRect(p.control_bar, &bar);
    // The bar's measured width sets the window's width, both in create_main_window and in
    // keep_fixed_width.
    p.bar_width = bar.right - bar.left;
    p.bar_height = bar.bottom - bar.top;
    p.input = create_pane(window, 1);
    p.response = create_pane(window, 2);
    if (!p.input || !p.response) return false;
    subclass_panes();
    p.timers[0] = start_soft_timer(window, receive_ticks, 0);
    p.timers[1] = start_soft_timer(window, ring_ticks, 0);
    p.timers[2] = start_soft_timer(window, step_ticks, 0);
    return p.timers[0] && p.timers[1] && p.timers[2];
}

// Equal minimum and maximum leave no width to drag: a 600-pixel bar with 4-pixel frames gives 608,
// or the maximized width if that is smaller.
void keep_fixed_width(MINMAXINFO& info) {
    const int width =
        std::min<int>(program().bar_width + 2 * GetSystemMetrics(SM_CXFRAME), info.ptMaxSize.x);
    info.ptMinTrackSize.x = info.ptMaxTrackSize.x = width;
}

// Only the height can be changed: the side borders are no borders to the user.
LRESULT hit_test_fixed_width(HWND window, WPARAM wparam, LPARAM lparam) {
    const LRESULT hit = DefWindowProcA(window, WM_NCHITTEST, wparam, lparam);
    if (hit == HTLEFT || hit == HTRIGHT) return HTNOWHERE;
    // The corners still change the height, acting as plain top or bottom edges.
    if (hit == HTTOPLEFT || hit == HTTOPRIGHT) return HTTOP;
    if (hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) return HTBOTTOM;
    return hit;
}

} // namespace talk
