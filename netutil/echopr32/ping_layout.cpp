// Ping's window as its width changes: Exit, Cancel and Help keep their distance from the right
// edge, the replies group and list widen with it, the height stays the initial one, and the
// smallest width leaves room for five Ping buttons and their margins.
#include "echopr32_ids.h"
#include "ping_program.h"

#include <algorithm>

namespace ping {

namespace {

// Measured once, from the dialog as its template made it.
struct Measures {
    bool measured = false;
    int height = 0; // the window's initial height, held
    POINT min_track{};
    struct Kept {
        int id;
        int from_right = 0; // from the client area's right edge to the control's left
    };
    Kept right_kept[3] = {{IDC_EXIT}, {IDCANCEL}, {IDC_HELP_BUTTON}};
    struct Widened {
        int id;
        int right_gap = 0; // from the control's right to the client area's right edge
    };
    Widened widened[2] = {{IDC_REPLIES_GROUP}, {IDC_REPLIES}};
};

Measures& measures() {
    static Measures m;
    return m;
}

RECT client_rect_of(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The smallest window: five Ping buttons and seven margins wide at the initial height, the
// proportions kept sane when one side would be far larger than the other.
POINT minimum_track(HWND dialog, int height) {
    const RECT ping = client_rect_of(dialog, IDC_PING);
    const int margin =
        client_rect_of(dialog, IDC_REPLIES).left - client_rect_of(dialog, IDC_REPLIES_GROUP).left;
    long width = 5 * (ping.right - ping.left) + 7 * margin;
    long tall = height;
    if (width > 8L * tall) tall = width * 383 / 588;
    if (tall > 8L * width) width = tall * 588 / 383;
    if (width > 15L * tall) {
        const int screen_width = std::max(1, GetSystemMetrics(SM_CXSCREEN));
        tall = width * GetSystemMetrics(SM_CYSCREEN) / screen_width;
    }
    return {LONG(width), LONG(tall)};
}

} // namespace

void measure_layout(HWND dialog) {
    Measures& m = measures();
    RECT window{}, client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    m.height = window.bottom - window.top;
    for (auto& kept : m.right_kept) kept.from_right = client.right - client_rect_of(dialog, kept.id).left;
    for (auto& widened : m.widened)
        widened.right_gap = client.right - client_rect_of(dialog, widened.id).right;
    m.min_track = minimum_track(dialog, m.height);
    m.measured = true;
}

void lay_out(HWND dialog) {
    const Measures& m = measures();
    if (!m.measured || IsIconic(dialog)) return;
    RECT client{};
    GetClientRect(dialog, &client);
    for (const auto& kept : m.right_kept) {
        const RECT r = client_rect_of(dialog, kept.id);
        SetWindowPos(GetDlgItem(dialog, kept.id), nullptr, client.right - kept.from_right, r.top,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (const auto& widened : m.widened) {
        const RECT r = client_rect_of(dialog, widened.id);
        const int width = std::max(0, int(client.right - widened.right_gap - r.left));
        SetWindowPos(GetDlgItem(dialog, widened.id), nullptr, 0, 0, width, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The buttons' old places are painted over.
    InvalidateRect(dialog, nullptr, TRUE);
}

void limit_tracking(MINMAXINFO& info) {
    const Measures& m = measures();
    if (!m.measured) return;
    const LONG held = std::max<LONG>(m.height, m.min_track.y);
    info.ptMinTrackSize = {m.min_track.x, held};
    info.ptMaxTrackSize.y = held;
    // Maximised, it spans the screen's width at its own height.
    info.ptMaxSize.y = held;
}

} // namespace ping
