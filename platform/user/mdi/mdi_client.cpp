// The "MDIClient" window class: the list of children it keeps, which child is active, and the
// WM_MDI* messages a frame sends it.
#include "mdi_client.h"

#include "mdi_side_table.h"
#include "win/user/mdi.h"

#include <algorithm>
#include <set>

namespace kvt::user::mdi {
namespace {

// Implements the MDI client window. An entry in a shared table holds, from WM_NCCREATE to
// WM_NCDESTROY, the client's children in creation order, the active one and those on their way
// out. client_proc hands the WM_MDI* messages to helpers that show, raise or destroy windows,
// while sync_children brings the entry back in step with the window tree. Activation runs through
// activate_child and removal through child_gone, which picks a successor for an active child. Both
// can be re-entered by the messages they cause, so they change the entry first and send
// afterwards.
struct ClientState {
    HMENU window_menu = nullptr;
    UINT first_child_id = 0;
    HWND active = nullptr;
    // The position gives the id: entry i has first_child_id + i, so erasing one child shifts the
    // ids of those behind it.
    std::vector<HWND> children;
    std::set<HWND> leaving; // destroyed but still in the window tree
};

SideTable<ClientState>& clients() {
    // Built on the first call, so it does not depend on the order in which static objects are
    // constructed.
    static SideTable<ClientState> table;
    return table;
}

ClientView view_of(const ClientState& s) {
    return {s.window_menu, s.first_child_id, s.active, s.children};
}

bool is_mdi_child(HWND hwnd) {
    return (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
}

// Lists from the top of the z-order down, which sync_children relies on when it reads the result
// backwards. Windows without WS_EX_MDICHILD, such as plain controls on the client, are left out.
std::vector<HWND> children_in_tree(HWND client) {
    std::vector<HWND> found;
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (is_mdi_child(c)) found.push_back(c);
    return found;
}

// Climbs while the window has WS_CHILD, so a client inside a frame yields the frame, which
// activate_child compares with the active window.
HWND top_level_of(HWND hwnd) {
    while (hwnd && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
    return hwnd;
}

// The child a departing one hands activation to: the next in z-order that is not leaving.
HWND successor_of(HWND client, HWND leaving) {
    // The synced list no longer holds windows marked as leaving, so one that is being destroyed
    // but is still in the tree cannot be picked.
    ClientView v = sync_children(client);
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (c != leaving && std::ranges::find(v.children, c) != v.children.end()) return c;
    return nullptr;
}

// The client's WM_SIZE keeps a maximized child's client area on the client's whole area.
void fit_maximized_child(HWND client, HWND child) {
    RECT r;
    GetClientRect(client, &r);
    // Grows the client area to the window rectangle around it. With 4-pixel borders and an
    // 18-pixel caption, an 800x600 area becomes (-4,-22) to (804,604), so the borders and caption
    // fall outside the visible area.
    AdjustWindowRectEx(&r, DWORD(GetWindowLongA(child, GWL_STYLE)) & ~(WS_VSCROLL | WS_HSCROLL),
                       FALSE, DWORD(GetWindowLongA(child, GWL_EXSTYLE)));
    SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND create_child(HWND client, const MDICREATESTRUCTA* mcs) {
    if (!mcs || !mcs->szClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ClientView v = sync_children(client);
    DWORD style = mcs->style;
    // Without MDIS_ALLCHILDSTYLES on the client, the child gets the full set of document window
    // styles whatever the caller asked for; with it, the caller's choice stands.
    if (!(GetWindowLongA(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // WS_POPUP has to go because it cannot be combined with WS_CHILD.
    style = (style | WS_CHILD | WS_CLIPSIBLINGS) & ~WS_POPUP;
    // A new child also opens maximized when the active one is, so the user stays in the maximized
    // view. A request to minimize wins over this further down.
    bool maximize = (style & WS_MAXIMIZE) || (v.active && IsZoomed(v.active));
    bool minimize = (style & WS_MINIMIZE) != 0;
    // The window is created hidden and at its normal size; ShowWindow applies the wanted state
    // later, when the child is already in the client's list.
    style &= ~(WS_MAXIMIZE | WS_MINIMIZE | WS_VISIBLE);

    // Default places step down from the top left, one caption at a time.
    RECT area;
    GetClientRect(client, &area);
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // The slot starts again after eight children: with a step of 22 and ten children, slot 2 puts
    // the next one at (44,44).
    int slot = int(v.children.size() % 8);
    int x = mcs->x == CW_USEDEFAULT ? slot * step : mcs->x;
    // CW_USEDEFAULT in x decides for both coordinates, so a y given beside it is ignored. The
    // height below follows cx in the same way.
    int y = mcs->x == CW_USEDEFAULT ? slot * step : mcs->y;
    int cx = mcs->cx == CW_USEDEFAULT ? std::max<LONG>(1, (area.right * 3) / 4) : mcs->cx;
    int cy = mcs->cx == CW_USEDEFAULT || mcs->cy == CW_USEDEFAULT
                 ? std::max<LONG>(1, (area.bottom * 3) / 4)
                 : mcs->cy;

    // The id sync_children would give to a child added at the end of the list, so the new window
    // has its right number from the start.
    UINT id = v.first_child_id + UINT(v.children.size());
    HWND child =
        CreateWindowExA(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, client,
                        reinterpret_cast<HMENU>(UINT_PTR(id)), static_cast<HINSTANCE>(mcs->hOwner),
                        const_cast<MDICREATESTRUCTA*>(mcs));
    if (!child) return nullptr;
    sync_children(client);
    // Children always show: a frame asks for a document, not for a hidden window.
    ShowWindow(child, minimize ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
    if (maximize && !minimize) ShowWindow(child, SW_SHOWMAXIMIZED);
    // The child's own procedure runs during the calls above and may destroy the window, so the
    // handle is checked before it is activated or returned.
    if (!IsWindow(child)) return nullptr;
    // A minimized child does not take activation from the current one; it joins the row of icons
    // instead.
    if (!minimize) activate_child(client, child);
    if (minimize) arrange_icons(client);
    refresh_window_menu(client);
    update_frame_title(client);
    update_scroll_bars(client);
    return child;
}

void destroy_child(HWND client, HWND child) {
    if (!child || GetParent(child) != client) return;
    // Runs while the window still exists, so the successor can be chosen and the maximized state
    // read. DestroyWindow then causes more child_gone calls, which return early because the child
    // is already marked as leaving.
    child_gone(client, child);
    DestroyWindow(child);
    // With the window out of the tree, this also drops its mark in the leaving set.
    sync_children(client);
    refresh_window_menu(client);
}

void maximize_child(HWND client, HWND child) {
    if (!child || GetParent(child) != client) return;
    ShowWindow(child, SW_SHOWMAXIMIZED);
    activate_child(client, child);
    // activate_child returns early when the child is already active, so the title must be brought
    // up to date here as well.
    update_frame_title(client);
    update_scroll_bars(client);
}

void restore_child(HWND client, HWND child) {
    if (!child || GetParent(child) != client) return;
    // Must be read before ShowWindow ends the minimized state. The remaining icons are then lined
    // up again to close the gap.
    bool was_iconic = IsIconic(child);
    ShowWindow(child, SW_SHOWNOACTIVATE);
    if (was_iconic) arrange_icons(client);
    update_frame_title(client);
    update_scroll_bars(client);
}

// Next puts the active child at the bottom and activates the one below it; previous brings
// the bottom one up.
void next_child(HWND client, HWND from, bool previous) {
    ClientView v = sync_children(client);
    if (!from) from = v.active;
    if (!from || v.children.size() < 2) return;
    std::vector<HWND> order;
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (std::ranges::find(v.children, c) != v.children.end() && IsWindowVisible(c) &&
            IsWindowEnabled(c))
            order.push_back(c);
    // A starting window that is hidden or disabled is not in the order, and then nothing changes.
    auto at = std::ranges::find(order, from);
    if (at == order.end() || order.size() < 2) return;
    HWND target;
    if (previous) {
        target = order.back();
    } else {
        target = (at + 1 == order.end()) ? order.front() : *(at + 1);
    }
    if (target == from) return;
    activate_child(client, target);
    // Sending the old child to the bottom lets repeated steps visit all children: from A B C with
    // A active, B is raised to give B A C, and this call makes it B C A. Without it the next step
    // would go back to A.
    if (!previous)
        SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CALLBACK client_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        ClientState state;
        // Creation parameters are optional: without them the client has no window menu and numbers
        // its children from 0.
        if (cs && cs->lpCreateParams) {
            auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
            state.window_menu = static_cast<HMENU>(ccs->hWindowMenu);
            state.first_child_id = ccs->idFirstChild;
        }
        if (cs) allow_scroll_bars(hwnd, cs->style);
        // From here on is_client is true for the window. The break passes the message on to
        // DefWindowProcA, whose result lets creation continue.
        clients().set(hwnd, std::move(state));
        break;
    }
    case WM_CREATE:
        // Bars appear once a child needs them, not because the client may have them.
        ShowScrollBar(hwnd, SB_BOTH, FALSE);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        scroll_children(hwnd, msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
        return 0;
    // The state kept by handle is dropped here, since Windows may give the same handle value to a
    // later window.
    case WM_NCDESTROY: {
        forget_window_menu(hwnd);
        forget_frame_title(hwnd);
        forget_scroll_bars(hwnd);
        forget_frame_buttons(hwnd);
        clients().erase(hwnd);
        break;
    }
    case WM_MDICREATE:
        return reinterpret_cast<LRESULT>(
            create_child(hwnd, reinterpret_cast<const MDICREATESTRUCTA*>(lParam)));
    case WM_MDIDESTROY:
        destroy_child(hwnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIACTIVATE: {
        HWND child = reinterpret_cast<HWND>(wParam);
        if (child && GetParent(child) == hwnd) activate_child(hwnd, child);
        return 0;
    }
    case WM_MDINEXT:
        next_child(hwnd, reinterpret_cast<HWND>(wParam), lParam != 0);
        return 0;
    case WM_MDIRESTORE:
        restore_child(hwnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIMAXIMIZE:
        maximize_child(hwnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDICASCADE:
        return cascade_children(hwnd, UINT(wParam)) ? TRUE : FALSE;
    case WM_MDITILE:
        return tile_children(hwnd, UINT(wParam)) ? TRUE : FALSE;
    case WM_MDIICONARRANGE:
        arrange_icons(hwnd);
        return 0;
    case WM_MDIGETACTIVE: {
        HWND active = active_child(hwnd);
        // The caller may pass 0 when it does not want to know whether the active child is
        // maximized.
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && IsZoomed(active);
        return reinterpret_cast<LRESULT>(active);
    }
    case WM_MDISETMENU:
        return reinterpret_cast<LRESULT>(
            set_frame_menu(hwnd, reinterpret_cast<HMENU>(wParam), reinterpret_cast<HMENU>(lParam)));
    case WM_MDIREFRESHMENU:
        refresh_window_menu(hwnd);
        return reinterpret_cast<LRESULT>(frame_menu(hwnd));
    // Reports children that come and go without a WM_MDI* message, such as those made by
    // CreateWindowEx or destroyed directly.
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) == WM_DESTROY) {
            HWND child = reinterpret_cast<HWND>(lParam);
            if (is_mdi_child(child)) child_gone(hwnd, child);
        } else if (LOWORD(wParam) == WM_CREATE) {
            sync_children(hwnd);
        }
        return 0;
    case WM_SETFOCUS: {
        HWND active = active_child(hwnd);
        // The client passes the keyboard on to the active child, but keeps it while that child is
        // minimized.
        if (active && !IsIconic(active)) SetFocus(active);
        return 0;
    }
    case WM_SIZE: {
        HWND active = active_child(hwnd);
        // A maximized child does not follow the client's size by itself, so it is fitted again
        // before the scroll bars are worked out.
        if (active && IsZoomed(active)) fit_maximized_child(hwnd, active);
        update_scroll_bars(hwnd);
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct RegisterAtLoad {
    // Registers the class while static objects are constructed, so programs can create an
    // "MDIClient" without any setup call. The last error is put back so that loading leaves no
    // trace in it.
    RegisterAtLoad() {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = client_proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(UINT_PTR(COLOR_APPWORKSPACE + 1));
        wc.lpszClassName = "MDIClient";
        DWORD saved = GetLastError();
        RegisterClassA(&wc);
        SetLastError(saved);
    }
} register_at_load;

} // namespace

bool is_client(HWND hwnd) {
    return clients().contains(hwnd);
}

// Works in two steps: the entry is corrected inside visit, then ids that differ are written once
// visit has returned. With first id 100 and children A, B, C, losing B moves C from 102 to 101. An
// unknown client gives an empty view.
ClientView sync_children(HWND client) {
    std::vector<HWND> in_tree = children_in_tree(client);
    std::vector<std::pair<HWND, UINT>> renumber;
    ClientView view;
    bool known = clients().visit(client, [&](ClientState& s) {
        // A mark lasts until the window has left the tree; kept longer, it would shut out a new
        // child that got the same handle value.
        std::erase_if(s.leaving, [&](HWND h) { return !contains(in_tree, h); });
        std::erase_if(s.children,
                      [&](HWND h) { return !contains(in_tree, h) || s.leaving.contains(h); });
        // Windows made straight by CreateWindowEx join at the end, after the ones already known.
        for (auto c = in_tree.rbegin(); c != in_tree.rend(); ++c)
            if (!contains(s.children, *c) && !s.leaving.contains(*c)) s.children.push_back(*c);
        if (s.active && !contains(s.children, s.active)) s.active = nullptr;
        for (size_t i = 0; i < s.children.size(); ++i)
            renumber.emplace_back(s.children[i], s.first_child_id + UINT(i));
        view = view_of(s);
    });
    if (!known) return {};
    for (auto [child, id] : renumber)
        if (UINT(GetWindowLongPtrA(child, GWLP_ID)) != id)
            SetWindowLongPtrA(child, GWLP_ID, LONG_PTR(id));
    return view;
}

HWND active_child(HWND client) {
    return sync_children(client).active;
}

void activate_child(HWND client, HWND child) {
    HWND previous = nullptr;
    // The new child is recorded before any message goes out, so a handler that asks for the active
    // child during the switch, as DefMDIChildProcA does on WM_SETFOCUS, finds it in place and does
    // not start another switch.
    if (!clients().visit(client, [&](ClientState& s) {
            previous = s.active;
            s.active = child;
        }))
        return;
    if (previous == child) return;
    if (previous && IsWindow(previous)) {
        SendMessageA(previous, WM_NCACTIVATE, FALSE, 0);
        // Both windows get the same pair, the one losing activation in wParam and the one gaining
        // it in lParam, and can tell their role by comparing with their own handle.
        SendMessageA(previous, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(previous),
                     reinterpret_cast<LPARAM>(child));
    }
    if (child) {
        // A maximized child hands its state on, as one maximized document does to the next.
        if (previous && IsWindow(previous) && IsZoomed(previous) && child != previous) {
            ShowWindow(child, SW_SHOWMAXIMIZED);
            ShowWindow(previous, SW_SHOWNOACTIVATE);
        }
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
        SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(previous),
                     reinterpret_cast<LPARAM>(child));
        HWND top = top_level_of(client);
        HWND focus = GetFocus();
        // Focus moves only if the client's top-level window is active, so switching children in a
        // background program does not take the keyboard. A control inside the child that already
        // has focus keeps it.
        if (top && GetActiveWindow() == top && focus != child && !IsChild(child, focus))
            SetFocus(child);
    }
    refresh_window_menu(client);
    update_frame_title(client);
}

void child_gone(HWND client, HWND child) {
    bool was_active = false, already_leaving = false;
    if (!clients().visit(client,
                         [&](ClientState& s) {
                             // A child can be reported by destroy_child, its own WM_DESTROY and
                             // WM_PARENTNOTIFY; insert succeeds for the first report and the later
                             // ones end here.
                             already_leaving = !s.leaving.insert(child).second;
                             if (already_leaving) return;
                             std::erase(s.children, child);
                             was_active = s.active == child;
                         }) ||
        already_leaving)
        return;
    // Read before the list forgets the child as active, which would end the hand-on.
    const bool was_zoomed = was_active && IsWindow(child) && IsZoomed(child);
    if (was_active) {
        // The sync inside successor_of clears the active entry, as the child has already left the
        // list. activate_child therefore sees no previous window and cannot hand on the maximized
        // state, which is why it is done here.
        HWND next = successor_of(client, child);
        if (next) {
            // A maximized document closed leaves the next one maximized in its place.
            if (was_zoomed) ShowWindow(next, SW_SHOWMAXIMIZED);
            activate_child(client, next);
        } else {
            clients().visit(client, [](ClientState& s) { s.active = nullptr; });
            if (IsWindow(child))
                SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        }
    }
    sync_children(client);
    refresh_window_menu(client);
    update_frame_title(client);
    update_scroll_bars(client);
}

void set_window_menu(HWND client, HMENU menu) {
    clients().visit(client, [&](ClientState& s) { s.window_menu = menu; });
}

} // namespace kvt::user::mdi
