// The window object's tie to its window: the handle map, creation through the framework's
// procedure, subclassing, and the order in which a message is handled.
#include "afx/window.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace afx {
namespace {

struct HandleMap {
    std::mutex mutex;
    std::unordered_map<HWND, Window*> windows;
};

HandleMap& handle_map() {
    static auto* map = new HandleMap; // process lifetime: windows may outlive static objects
    return *map;
}

// The object whose window CreateWindowEx is making on this thread: its first message ties
// them, before WM_NCCREATE, as the MDI client and dialogs pass their own create parameters.
thread_local Window* being_created = nullptr;

} // namespace

Window::~Window() {
    if (hwnd_) {
        HWND hwnd = hwnd_;
        detach();
        // The object goes first: its window must not call back into it.
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
}

Window* Window::from_handle(HWND hwnd) {
    HandleMap& map = handle_map();
    std::lock_guard lock(map.mutex);
    auto it = map.windows.find(hwnd);
    return it == map.windows.end() ? nullptr : it->second;
}

Window* Window::expect_window() {
    Window* previous = being_created;
    being_created = this;
    return previous;
}

void Window::end_expecting(Window* previous) {
    being_created = previous;
}

void Window::attach(HWND hwnd) {
    hwnd_ = hwnd;
    HandleMap& map = handle_map();
    std::lock_guard lock(map.mutex);
    map.windows[hwnd] = this;
}

void Window::detach() {
    if (!hwnd_) return;
    if (old_proc_) {
        SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_proc_));
        old_proc_ = nullptr;
    }
    HandleMap& map = handle_map();
    std::lock_guard lock(map.mutex);
    map.windows.erase(hwnd_);
    hwnd_ = nullptr;
}

LPCSTR Window::register_class(LPCSTR name, UINT class_style, HBRUSH background, HICON icon) {
    static std::mutex mutex;
    static std::unordered_set<std::string> registered;
    std::lock_guard lock(mutex);
    if (registered.insert(name).second) {
        WNDCLASSA wc{};
        wc.style = class_style;
        wc.lpfnWndProc = &Window::procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hIcon = icon;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = background;
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
    return name;
}

bool Window::create(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, UINT id, HMENU menu) {
    Window* outer = being_created;
    being_created = this;
    HMENU menu_arg = menu ? menu : reinterpret_cast<HMENU>(UINT_PTR(id));
    HWND hwnd = CreateWindowExA(ex_style, class_name, title, style, x, y, width, height, parent,
                                menu_arg, GetModuleHandleA(nullptr), nullptr);
    being_created = outer;
    return hwnd != nullptr && hwnd_ == hwnd;
}

void Window::destroy() {
    if (hwnd_) DestroyWindow(hwnd_);
}

void Window::subclass(HWND hwnd) {
    attach(hwnd);
    old_proc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::procedure)));
}

LRESULT CALLBACK Window::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* self = from_handle(hwnd);
    if (!self && being_created) {
        self = being_created;
        being_created = nullptr;
        self->attach(hwnd);
    }
    if (!self) return DefWindowProcA(hwnd, message, wparam, lparam);
    LRESULT result = self->dispatch(message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        self->detach();
        self->post_nc_destroy(); // may delete the object: nothing of it is touched after
    }
    return result;
}

LRESULT Window::dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (message == WM_CREATE && !create_parts(*reinterpret_cast<const CREATESTRUCTA*>(lparam)))
        return -1;
    if (own_message(message, wparam, lparam, result)) return result;
    return window_proc(message, wparam, lparam);
}

LRESULT Window::window_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    // Menus and controls give code 0, accelerators 1; other codes are notifications.
    if (message == WM_COMMAND && HIWORD(wparam) <= 1) {
        if (route_command(LOWORD(wparam), Route::execute, nullptr)) return 0;
    }
    return default_proc(message, wparam, lparam);
}

LRESULT Window::default_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (old_proc_) return CallWindowProcA(old_proc_, hwnd_, message, wparam, lparam);
    return DefWindowProcA(hwnd_, message, wparam, lparam);
}

} // namespace afx
