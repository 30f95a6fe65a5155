// The client's scroll bars: shown only while a child reaches past the client area, their range
// spanning the children and the area together, and scrolling moves the children.
#include "mdi_client.h"

#include "mdi_side_table.h"

namespace kvt::user::mdi {
namespace {

struct ScrollState {
    DWORD allowed = 0;     // the bars the client was made with: the ones it may show
    bool updating = false; // showing a bar resizes the client, which asks again meanwhile
};

SideTable<ScrollState>& scroll_states() {
    static SideTable<ScrollState> table;
    return table;
}

// The children's extent in client coordinates, or an empty rectangle without visible ones.
RECT children_extent(HWND client) {
    RECT extent{};
    for (HWND child : sync_children(client).children) {
        if (!IsWindowVisible(child) || IsIconic(child)) continue;
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
        UnionRect(&extent, &extent, &r);
    }
    return extent;
}

// One bar: hidden when the children fit along it, else spanning children and area with the
// area's own place at position 0.
void set_bar(HWND client, int bar, LONG low, LONG high, LONG area) {
    bool needed = low < 0 || high > area;
    if (!needed) {
        ShowScrollBar(client, bar, FALSE);
        return;
    }
    ShowScrollBar(client, bar, TRUE);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = std::min<LONG>(low, 0);
    si.nMax = std::max<LONG>(high, area) - 1;
    si.nPage = UINT(std::max<LONG>(area, 0));
    si.nPos = 0;
    SetScrollInfo(client, bar, &si, TRUE);
}

} // namespace

void allow_scroll_bars(HWND client, DWORD bars) {
    scroll_states().update(client,
                           [&](ScrollState& s) { s.allowed = bars & (WS_HSCROLL | WS_VSCROLL); });
}

void forget_scroll_bars(HWND client) {
    scroll_states().erase(client);
}

void update_scroll_bars(HWND client) {
    DWORD allowed = 0;
    bool started = false;
    scroll_states().visit(client, [&](ScrollState& s) {
        allowed = s.allowed;
        started = allowed && !s.updating;
        if (started) s.updating = true;
    });
    if (!started) return;
    HWND active = active_child(client);
    if (active && IsZoomed(active)) {
        // A maximized child fills the area exactly: nothing to scroll to.
        ShowScrollBar(client, SB_BOTH, FALSE);
    } else {
        // Twice: the first bar shown narrows the area the second is measured against.
        for (int pass = 0; pass < 2; ++pass) {
            RECT extent = children_extent(client);
            RECT area;
            GetClientRect(client, &area);
            if (IsRectEmpty(&extent)) extent = area;
            if (allowed & WS_HSCROLL)
                set_bar(client, SB_HORZ, extent.left, extent.right, area.right);
            if (allowed & WS_VSCROLL)
                set_bar(client, SB_VERT, extent.top, extent.bottom, area.bottom);
        }
    }
    scroll_states().visit(client, [](ScrollState& s) { s.updating = false; });
}

void scroll_children(HWND client, int bar, WORD code) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(client, bar, &si)) return;
    const int line = GetSystemMetrics(SM_CYCAPTION);
    const int page = std::max(int(si.nPage), 1);
    const int last = si.nMax - page + 1;
    int to = si.nPos;
    switch (code) {
    case SB_LINEUP:
        to -= line;
        break;
    case SB_LINEDOWN:
        to += line;
        break;
    case SB_PAGEUP:
        to -= page;
        break;
    case SB_PAGEDOWN:
        to += page;
        break;
    case SB_TOP:
        to = si.nMin;
        break;
    case SB_BOTTOM:
        to = last;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        to = si.nTrackPos;
        break;
    default:
        return;
    }
    to = std::clamp(to, si.nMin, std::max(si.nMin, last));
    int delta = to - si.nPos;
    if (!delta) return;
    for (HWND child : sync_children(client).children) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
        int dx = bar == SB_HORZ ? -delta : 0, dy = bar == SB_VERT ? -delta : 0;
        SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    update_scroll_bars(client);
}

} // namespace kvt::user::mdi
