// The MDI child: made through the frame's client, its view filling it and hearing its
// commands first, and its object let go by the frame when the window goes.
#include "afx/frame.h"
#include "win/user/mdi.h"

namespace afx {

HWND MdiChild::create_in_client(HWND client, MDICREATESTRUCTA& mcs) {
    Window* previous = expect_window();
    HWND made = reinterpret_cast<HWND>(
        SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    end_expecting(previous);
    // A child whose creation failed may have let go of this object already.
    return made;
}

void MdiChild::set_view(std::unique_ptr<Window> view) {
    view_ = std::move(view);
    if (view_ && view_->hwnd() && hwnd()) {
        RECT r{};
        GetClientRect(hwnd(), &r);
        MoveWindow(view_->hwnd(), 0, 0, r.right, r.bottom, TRUE);
    }
}

bool MdiChild::route_command(UINT id, Route route, CmdUI* ui) {
    if (view_ && view_->route_command(id, route, ui)) return true;
    return own_command(id, route, ui);
}

void MdiChild::activate() {
    if (frame_ && frame_->client())
        SendMessageA(frame_->client(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd()), 0);
}

LRESULT MdiChild::window_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        if (view_ && view_->hwnd())
            MoveWindow(view_->hwnd(), 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        return default_proc(message, wparam, lparam);
    case WM_SETFOCUS:
        if (view_ && view_->hwnd()) SetFocus(view_->hwnd());
        return default_proc(message, wparam, lparam);
    case WM_COMMAND:
        if (HIWORD(wparam) <= 1 && route_command(LOWORD(wparam), Route::execute, nullptr)) return 0;
        return default_proc(message, wparam, lparam);
    default:
        return default_proc(message, wparam, lparam);
    }
}

LRESULT MdiChild::default_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    return DefMDIChildProcA(hwnd(), message, wparam, lparam);
}

void MdiChild::post_nc_destroy() {
    view_.reset();
    if (frame_) frame_->release_child(this); // the last thing: this object goes with it
}

} // namespace afx
