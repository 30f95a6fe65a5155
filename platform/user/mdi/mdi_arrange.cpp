// Arranging MDI children: cascading, tiling side by side or one above another, and lining up
// minimized children along the bottom of the client area; also the same arrangements for any
// parent through TileWindows, CascadeWindows and ArrangeIconicWindows.
#include "mdi_client.h"

#include "win/user/mdi.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace kvt::user::mdi {
namespace {

// Children a tile or cascade moves, top of the z-order first.
std::vector<HWND> arrangeable(HWND parent, UINT how, std::span<const HWND> only) {
    std::vector<HWND> found;
    bool mdi = is_client(parent);
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!only.empty() && !contains(only, c)) continue;
        if (mdi && !(GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_MDICHILD)) continue;
        if (!IsWindowVisible(c) || IsIconic(c)) continue;
        if ((how & MDITILE_SKIPDISABLED) && !IsWindowEnabled(c)) continue;
        found.push_back(c);
    }
    return found;
}

bool has_icons(HWND parent) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && IsIconic(c)) return true;
    return false;
}

// The area left for windows: the client area, less a row for icons when there are any.
RECT work_area(HWND parent, const RECT* given) {
    RECT area;
    if (given)
        area = *given;
    else
        GetClientRect(parent, &area);
    if (!given && has_icons(parent))
        area.bottom = std::max(area.top, area.bottom - GetSystemMetrics(SM_CYMIN));
    return area;
}

void restore_maximized(std::span<const HWND> windows) {
    for (HWND w : windows) {
        if (!IsZoomed(w)) continue;
        ShowWindow(w, SW_SHOWNOACTIVATE);
        // The frame's caption named the maximized child: it goes back to the frame's own.
        if (HWND parent = GetParent(w); is_client(parent)) update_frame_title(parent);
    }
}

void place(HWND w, int x, int y, int cx, int cy) {
    SetWindowPos(w, nullptr, x, y, std::max(cx, 1), std::max(cy, 1), SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT cascade(HWND parent, UINT how, const RECT* given, std::span<const HWND> only) {
    std::vector<HWND> windows = arrangeable(parent, how, only);
    if (windows.empty()) return 0;
    restore_maximized(windows);
    RECT area = work_area(parent, given);
    int width = area.right - area.left, height = area.bottom - area.top;
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // Each window is big enough to use, and the steps start again at the top left before
    // a window would leave the area.
    int cx = std::max(width * 2 / 3, width - step * int(windows.size() - 1));
    int cy = std::max(height * 2 / 3, height - step * int(windows.size() - 1));
    int steps = std::max(
        1, std::min((width - cx) / std::max(step, 1), (height - cy) / std::max(step, 1)) + 1);
    // The bottom of the z-order goes to the top left, so the active window ends up in front
    // and furthest down.
    int slot = 0;
    for (auto w = windows.rbegin(); w != windows.rend(); ++w, ++slot) {
        int offset = (slot % steps) * step;
        place(*w, area.left + offset, area.top + offset, cx, cy);
    }
    return UINT(windows.size());
}

UINT tile(HWND parent, UINT how, const RECT* given, std::span<const HWND> only) {
    std::vector<HWND> windows = arrangeable(parent, how, only);
    if (windows.empty()) return 0;
    restore_maximized(windows);
    RECT area = work_area(parent, given);
    int width = area.right - area.left, height = area.bottom - area.top;
    int n = int(windows.size());
    // Up to three windows sit in one line; more make a grid whose last lines take the extra.
    int lines = n <= 3 ? n : int(std::ceil(std::sqrt(double(n))));
    bool side_by_side = !(how & MDITILE_HORIZONTAL);
    int index = 0;
    for (int line = 0; line < lines; ++line) {
        int in_line = n / lines + (line >= lines - n % lines ? 1 : 0);
        for (int k = 0; k < in_line && index < n; ++k, ++index) {
            if (side_by_side) {
                int x0 = area.left + width * line / lines,
                    x1 = area.left + width * (line + 1) / lines;
                int y0 = area.top + height * k / in_line,
                    y1 = area.top + height * (k + 1) / in_line;
                place(windows[size_t(index)], x0, y0, x1 - x0, y1 - y0);
            } else {
                int y0 = area.top + height * line / lines,
                    y1 = area.top + height * (line + 1) / lines;
                int x0 = area.left + width * k / in_line,
                    x1 = area.left + width * (k + 1) / in_line;
                place(windows[size_t(index)], x0, y0, x1 - x0, y1 - y0);
            }
        }
    }
    return UINT(index);
}

UINT icons(HWND parent) {
    RECT area;
    GetClientRect(parent, &area);
    int cx = GetSystemMetrics(SM_CXMIN), cy = GetSystemMetrics(SM_CYMIN);
    int per_row = std::max(1, int(area.right - area.left) / std::max(cx, 1));
    UINT placed = 0;
    std::vector<HWND> iconic;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsIconic(c) && IsWindowVisible(c)) iconic.push_back(c);
    // The oldest icon takes the bottom left, as the list of children orders them.
    std::ranges::reverse(iconic);
    for (HWND c : iconic) {
        int row = int(placed) / per_row, column = int(placed) % per_row;
        SetWindowPos(c, nullptr, area.left + column * cx, area.bottom - (row + 1) * cy, cx, cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ++placed;
    }
    return placed;
}

} // namespace

UINT cascade_children(HWND client, UINT how) {
    return cascade(client, how, nullptr, {});
}

UINT tile_children(HWND client, UINT how) {
    return tile(client, how, nullptr, {});
}

UINT arrange_icons(HWND client) {
    return icons(client);
}

} // namespace kvt::user::mdi
