// The process's window table, the top-level z-order and geometry helpers shared by the
// window core.
#include "window.h"

#include "hwnd_allocator.h"
#include "remote_windows.h"

#include <cairo.h>
#include <unordered_map>

namespace kvt::user {
namespace {

// Maps window handles to shared Window objects for the whole process and answers questions about
// their order and screen position. A window enters through insert_window, and create_window then
// links it into the z-order or its parent's children. Lookups hand out shared ownership, so a
// Window can outlive its table entry. One recursive lock covers the table, and the tree walks hold
// it while they call the lookups again.
struct WindowTable {
    std::unordered_map<uint32_t, WindowPtr> windows;
    std::vector<HWND> top_levels; // topmost first
};

WindowTable& table() {
    static auto* t = new WindowTable; // outlives static destructors that may still ask
    return *t;
}

} // namespace

// Runs when the last WindowPtr goes, which may be well after remove_window.
Window::~Window() {
    if (surface) cairo_surface_destroy(surface);
}

std::recursive_mutex& window_lock() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

WindowPtr peek_window(HWND hwnd) {
    std::lock_guard lock(window_lock());
    auto it = table().windows.find(uint32_t(reinterpret_cast<uintptr_t>(hwnd)));
    // The key is only the low 32 bits, so 0x100000010 would find window 0x10; the range test turns
    // such a handle away.
    if (it == table().windows.end() || reinterpret_cast<uintptr_t>(hwnd) > 0xFFFFFFFFu)
        return nullptr;
    return it->second;
}

WindowPtr peek_window_entry(HWND hwnd, WNDPROC* proc, DWORD* thread) {
    std::lock_guard lock(window_lock());
    auto it = table().windows.find(uint32_t(reinterpret_cast<uintptr_t>(hwnd)));
    if (it == table().windows.end() || reinterpret_cast<uintptr_t>(hwnd) > 0xFFFFFFFFu)
        return nullptr;
    // Both out-parameters are optional and stay untouched when the handle is unknown.
    if (proc) *proc = it->second->proc;
    if (thread) *thread = it->second->thread;
    return it->second;
}

WindowPtr find_window(HWND hwnd) {
    WindowPtr window = peek_window(hwnd);
    if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

HWND insert_window(const WindowPtr& window) {
    std::lock_guard lock(window_lock());
    uint32_t value;
    // The lock is held from this search to the insertion, so no other thread can take the value in
    // between.
    do value = allocate_window_handle();
    while (table().windows.contains(value));
    HWND hwnd = reinterpret_cast<HWND>(uintptr_t(value));
    window->handle = hwnd;
    table().windows[value] = window;
    // Listed in the desktop at once, so that other processes can route the handle to us.
    publish_window(*window);
    return hwnd;
}

void remove_window(HWND hwnd) {
    {
        std::lock_guard lock(window_lock());
        table().windows.erase(uint32_t(reinterpret_cast<uintptr_t>(hwnd)));
        // Does nothing for a child; free_window has already taken that off its parent's list
        // through unlink.
        std::erase(table().top_levels, hwnd);
    }
    withdraw_window(hwnd);
}

// Returns a copy, so destroy_window can walk it while windows leave the real list.
std::vector<HWND> top_level_windows() {
    std::lock_guard lock(window_lock());
    return table().top_levels;
}

std::vector<HWND>& top_level_order() {
    return table().top_levels;
}

std::vector<HWND> child_list(HWND parent) {
    std::lock_guard lock(window_lock());
    if (!parent) return table().top_levels;
    WindowPtr w = peek_window(parent);
    return w ? w->children : std::vector<HWND>{};
}

POINT client_origin_on_screen(const Window& window) {
    std::lock_guard lock(window_lock());
    POINT p{window.client_rect.left, window.client_rect.top};
    // Each client_rect is relative to the parent's client area: a child at (10, 20) in a top-level
    // client area at (100, 130) gives (110, 150).
    for (WindowPtr up = peek_window(window.parent); up; up = peek_window(up->parent)) {
        p.x += up->client_rect.left;
        p.y += up->client_rect.top;
    }
    return p;
}

POINT window_origin_on_screen(const Window& window) {
    std::lock_guard lock(window_lock());
    POINT p{window.window_rect.left, window.window_rect.top};
    if (WindowPtr parent = peek_window(window.parent)) {
        POINT origin = client_origin_on_screen(*parent);
        p.x += origin.x;
        p.y += origin.y;
    }
    return p;
}

// Follows parent and not owner, so an owned window is its own top level.
HWND top_level_of(HWND hwnd) {
    std::lock_guard lock(window_lock());
    WindowPtr w = peek_window(hwnd);
    while (w && w->parent) w = peek_window(w->parent);
    return w ? w->handle : nullptr;
}

} // namespace kvt::user
