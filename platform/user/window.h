// Window: what an HWND names — class, procedure, styles, geometry, place in the tree, extra
// bytes, properties, text, scroll-bar state and update region — and the process's table of
// windows. One lock guards every window's fields; it is never held while a window procedure
// runs, and a procedure's caller keeps the Window alive (shared ownership) while it runs.
#pragma once

#include "gdi/region.h"
#include "presenter.h"
#include "win/user.h"
#include "window_class.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace kvt::user {

struct ScrollBarState {
    int min = 0;
    int max = 100;
    int pos = 0;
    UINT page = 0;            // SetScrollInfo's page; 0 for none
    UINT disabled_arrows = 0; // ESB_DISABLE_* bits
    bool shown = false;
};

struct Window {
    ~Window();

    HWND handle = nullptr;
    DWORD thread = 0;
    std::shared_ptr<WindowClass> window_class;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT window_rect{}; // in the parent's client coordinates (screen for top-level windows)
    RECT client_rect{}; // likewise
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children; // z-order, topmost first
    std::vector<BYTE> extra;
    LONG_PTR user_data = 0;
    UINT_PTR id = 0; // the child id, or the HMENU of a top-level window
    HINSTANCE instance = nullptr;
    std::string text;
    std::vector<std::pair<std::string, HANDLE>> properties;
    ScrollBarState hscroll, vscroll;

    kvt::gdi::Region update; // client coordinates
    bool erase_pending = false;
    bool internal_paint = false;
    bool frame_pending = false;

    bool created = false;    // WM_NCCREATE accepted
    bool destroying = false; // DestroyWindow has begun
    bool destroyed = false;  // gone from the table
    bool need_size = false;  // WM_SIZE/WM_MOVE still owed by the first ShowWindow
    RECT restore_rect{};     // where SW_RESTORE puts a minimized or maximized window
    // A top-level window minimised from maximised: SW_RESTORE maximises it again.
    bool restore_to_maximized = false;

    // Top-level windows only.
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<Presenter> presenter;
};

using WindowPtr = std::shared_ptr<Window>;

// Guards every Window and the table. Recursive: helpers nest.
std::recursive_mutex& window_lock();

// The window behind a handle; null with ERROR_INVALID_WINDOW_HANDLE when there is none.
WindowPtr find_window(HWND hwnd);
// As find_window, but sets no error.
WindowPtr peek_window(HWND hwnd);
// As peek_window, with the window's procedure and thread read under the same lock: posting and
// dispatching need them for every message.
WindowPtr peek_window_entry(HWND hwnd, WNDPROC* proc, DWORD* thread);

// Enters a new window in the table under a desktop-unique handle.
HWND insert_window(const WindowPtr& window);
void remove_window(HWND hwnd);

// Every top-level window in z-order, topmost first.
std::vector<HWND> top_level_windows();
// The top-level z-order itself; only with window_lock() held.
std::vector<HWND>& top_level_order();
// The children of a window (or the top-level windows for null) in z-order.
std::vector<HWND> child_list(HWND parent);

// Screen position of a window's client origin and of its window origin.
POINT client_origin_on_screen(const Window& window);
POINT window_origin_on_screen(const Window& window);

// The top-level window that contains the window (itself for a top-level one).
HWND top_level_of(HWND hwnd);
// The window of a top-level window's tree under a screen point: down through its visible,
// enabled children; the top-level window itself when none holds the point.
HWND window_from_point_in(HWND top, POINT screen);

// True for windows whose parent is the desktop.
inline bool is_top_level(const Window& w) {
    return w.parent == nullptr;
}

} // namespace kvt::user
