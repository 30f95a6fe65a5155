// The MDI frame: its client window between the bars, the children it owns, the Window menu's
// commands, and commands routed to the active child first.
#include "afx/command_ids.h"
#include "afx/frame.h"
#include "win/user/mdi.h"

#include <algorithm>
#include <array>

namespace afx {
namespace {

// Manages the MDI client window and the child windows inside it. The children_ list owns the child
// objects; a child enters it before its window is made and leaves through release_child, either
// when creation fails or when its window is destroyed. Commands go to the active child first, then
// to the frame, which adds the cascade, tile and arrange commands. Messages left over go to
// DefFrameProc, which needs the client handle.
constexpr const char* child_class = "KvtAfxMdiChild";

// The sub-menu that lists the children: the one holding a window-arrangement command, else
// the last but one (the Help menu comes last).
HMENU window_menu_of(HMENU bar) {
    if (!bar) return nullptr;
    int count = GetMenuItemCount(bar);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        if (!sub) continue;
        for (int j = 0; j < GetMenuItemCount(sub); ++j) {
            UINT id = GetMenuItemID(sub, j);
            if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_TILE_VERT) return sub;
        }
    }
    // With five menus on the bar this picks index 3, the fourth.
    return count >= 2 ? GetSubMenu(bar, count - 2) : nullptr;
}

// Pairs a command with the message sent to the MDI client and that message's wparam, so a new
// arrangement needs only a new row in the table.
struct Arrangement {
    UINT command;
    UINT message;
    WPARAM how;
};

constexpr std::array<Arrangement, 4> arrangements{{
    {ID_WINDOW_CASCADE, WM_MDICASCADE, 0},
    {ID_WINDOW_TILE_HORZ, WM_MDITILE, MDITILE_HORIZONTAL},
    {ID_WINDOW_TILE_VERT, WM_MDITILE, MDITILE_VERTICAL},
    {ID_WINDOW_ARRANGE, WM_MDIICONARRANGE, 0},
}};

} // namespace

bool MdiFrame::create_parts(const CREATESTRUCTA&) {
    CLIENTCREATESTRUCT ccs{};
    // The menu must already be on the frame here, because Windows appends the child list to the
    // sub-menu given at creation.
    ccs.hWindowMenu = window_menu_of(GetMenu(hwnd()));
    // Windows numbers the children upward from this id, and update_menu skips ids from there on.
    ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
    // Created with no size; place_client gives it the area between the bars.
    client_ = CreateWindowExA(
        WS_EX_CLIENTEDGE, "MDIClient", nullptr,
        WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 0, 0, hwnd(),
        reinterpret_cast<HMENU>(UINT_PTR(AFX_IDW_PANE_FIRST)), GetModuleHandleA(nullptr), &ccs);
    return client_ != nullptr;
}

void MdiFrame::place_client(const RECT& area) {
    if (client_)
        MoveWindow(client_, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   TRUE);
}

MdiChild* MdiFrame::create_child(std::unique_ptr<MdiChild> child, std::string_view title,
                                 const RECT* rect, DWORD style) {
    if (!client_ || !child) return nullptr;
    register_class(child_class, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                   reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    std::string caption(title);
    MDICREATESTRUCTA mcs{};
    mcs.szClass = child_class;
    mcs.szTitle = caption.c_str();
    mcs.hOwner = GetModuleHandleA(nullptr);
    mcs.x = rect ? rect->left : CW_USEDEFAULT;
    mcs.y = rect ? rect->top : CW_USEDEFAULT;
    mcs.cx = rect ? rect->right - rect->left : CW_USEDEFAULT;
    mcs.cy = rect ? rect->bottom - rect->top : CW_USEDEFAULT;
    mcs.style = style;
    MdiChild* raw = child.get();
    // The back pointer and list entry must be in place before creation, as a window destroyed
    // midway calls release_child through them.
    raw->frame_ = this;
    children_.push_back(std::move(child));
    HWND made = raw->create_in_client(client_, mcs);
    if (!made) {
        // The object may already be gone, so raw is only compared, not dereferenced; a second
        // release finds nothing to erase.
        release_child(raw);
        return nullptr;
    }
    return raw;
}

// Erasing the entry destroys the child object, so the caller must not touch it afterwards.
void MdiFrame::release_child(MdiChild* child) {
    std::erase_if(children_,
                  [child](const std::unique_ptr<MdiChild>& c) { return c.get() == child; });
}

MdiChild* MdiFrame::active_child() const {
    if (!client_) return nullptr;
    HWND active = reinterpret_cast<HWND>(SendMessageA(client_, WM_MDIGETACTIVE, 0, 0));
    for (const auto& c : children_)
        if (c->hwnd() == active) return c.get();
    return nullptr;
}

std::vector<MdiChild*> MdiFrame::children() const {
    std::vector<MdiChild*> list;
    // An object in the list may have no window yet, and such a child is left out.
    for (const auto& c : children_)
        if (c->hwnd()) list.push_back(c.get());
    return list;
}

CmdTarget* MdiFrame::active_target() {
    return active_child();
}

bool MdiFrame::own_command(UINT id, Route route, CmdUI* ui) {
    if (FrameWindow::own_command(id, route, ui)) return true;
    for (const Arrangement& a : arrangements) {
        if (a.command != id) continue;
        if (route == Route::probe) return true;
        if (route == Route::update) {
            // Arranging makes sense only with at least one child window open.
            ui->enable(!children().empty());
            return true;
        }
        SendMessageA(client_, a.message, a.how, 0);
        return true;
    }
    return false;
}

bool MdiFrame::pre_translate_message(MSG& msg) {
    // The system's MDI keys, such as Ctrl+F4 for closing a child, come before the frame's own
    // accelerators.
    if (client_ && TranslateMDISysAccel(client_, &msg)) return true;
    return FrameWindow::pre_translate_message(msg);
}

LRESULT MdiFrame::window_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    return FrameWindow::window_proc(message, wparam, lparam);
}

LRESULT MdiFrame::default_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    return DefFrameProcA(hwnd(), client_, message, wparam, lparam);
}

} // namespace afx
