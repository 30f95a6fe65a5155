// This process's windows in the desktop's registry, routing handles of other processes'
// windows, and the window operations forwarded to their owners.
#include "remote_windows.h"

#include "own_process.h"
#include "remote_wire.h"
#include "window.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace kvt::user {

// Defined with the sending side.
bool run_remote_operation(const kvt::RegisteredWindow& target, wire::Operation operation,
                          const int64_t (&args)[6], LRESULT* result, int32_t (&values)[4]);
void ensure_remote_service();

void publish_window(const Window& window) {
    ensure_remote_service();
    std::string class_name;
    std::string title;
    bool top_level;
    {
        std::lock_guard lock(window_lock());
        top_level = is_top_level(window);
        // Every window's class, so that GetClassName answers for any handle another
        // process is given; titles only for the top-level windows FindWindow looks at.
        if (window.window_class) class_name = window.window_class->name;
        if (top_level) title = window.text;
    }
    kvt::registry_publish_window(window.handle, window.thread, top_level, class_name, title);
}

void note_window_text_changed(HWND hwnd) {
    WindowPtr w = peek_window(hwnd);
    if (!w) return;
    std::string title;
    {
        std::lock_guard lock(window_lock());
        if (!is_top_level(*w) || w->destroyed) return;
        title = w->text;
    }
    kvt::registry_set_title(hwnd, title);
}

void withdraw_window(HWND hwnd) {
    kvt::registry_withdraw_window(hwnd);
}

std::optional<kvt::RegisteredWindow> find_remote_window(HWND hwnd) {
    if (!hwnd || peek_window(hwnd)) return std::nullopt;
    auto found = kvt::registry_find_window(hwnd);
    if (!found || found->pid == kvt::own_pid()) return std::nullopt;
    return found;
}

std::vector<kvt::RegisteredWindow> remote_top_levels() {
    auto all = kvt::registry_top_level_windows();
    std::erase_if(all, [](const kvt::RegisteredWindow& w) { return w.pid == kvt::own_pid(); });
    return all;
}

bool is_remote_window(HWND hwnd) {
    return find_remote_window(hwnd).has_value();
}

namespace {

// Runs an operation on the owner of a window; false (with the last error set) when it
// cannot be reached.
bool forward(HWND hwnd, wire::Operation operation, const int64_t (&args)[6], LRESULT* result,
             int32_t (&values)[4]) {
    auto target = find_remote_window(hwnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return run_remote_operation(*target, operation, args, result, values);
}

} // namespace

BOOL remote_show_window(HWND hwnd, int show) {
    int64_t args[6] = {show};
    int32_t values[4] = {};
    LRESULT result = 0;
    if (!forward(hwnd, wire::Operation::ShowWindow, args, &result, values)) return FALSE;
    return result ? TRUE : FALSE;
}

bool remote_set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    int64_t args[6] = {
        int64_t(reinterpret_cast<intptr_t>(insert_after)), x, y, cx, cy, int64_t(flags)};
    int32_t values[4] = {};
    LRESULT result = 0;
    if (!forward(hwnd, wire::Operation::SetWindowPos, args, &result, values)) return false;
    return result != 0;
}

BOOL remote_window_rect(HWND hwnd, LPRECT rect, bool client) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t args[6] = {};
    int32_t values[4] = {};
    LRESULT result = 0;
    auto operation = client ? wire::Operation::ClientRect : wire::Operation::WindowRect;
    if (!forward(hwnd, operation, args, &result, values) || !result) return FALSE;
    *rect = {values[0], values[1], values[2], values[3]};
    return TRUE;
}

BOOL remote_is_window_visible(HWND hwnd) {
    int64_t args[6] = {};
    int32_t values[4] = {};
    LRESULT result = 0;
    if (!forward(hwnd, wire::Operation::IsVisible, args, &result, values)) return FALSE;
    return result ? TRUE : FALSE;
}

namespace {

// The caption of another process's top-level window as the registry holds it, when it holds
// all of it. As on Windows, asking for it neither waits on the owner nor costs it a message:
// FindWindow-style searches read the captions of every window on the desktop.
std::optional<std::string> stored_caption(const kvt::RegisteredWindow& window) {
    if (!window.top_level || window.title.size() >= kvt::registry_name_limit) return std::nullopt;
    return window.title;
}

} // namespace

int remote_get_window_text(HWND hwnd, LPSTR text, int max_count) {
    auto target = find_remote_window(hwnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!text || max_count <= 0) return 0;
    text[0] = 0;
    if (auto caption = stored_caption(*target)) {
        size_t n = std::min(caption->size(), size_t(max_count - 1));
        std::memcpy(text, caption->data(), n);
        text[n] = 0;
        return int(n);
    }
    LRESULT result = 0;
    if (send_remote(*target, WM_GETTEXT, WPARAM(max_count), reinterpret_cast<LPARAM>(text), {},
                    &result) != SendStatus::Answered)
        return 0;
    return int(result);
}

int remote_get_window_text_length(HWND hwnd) {
    auto target = find_remote_window(hwnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (auto caption = stored_caption(*target)) return int(caption->size());
    LRESULT result = 0;
    if (send_remote(*target, WM_GETTEXTLENGTH, 0, 0, {}, &result) != SendStatus::Answered) return 0;
    return int(result);
}

BOOL remote_set_window_text(HWND hwnd, LPCSTR text) {
    auto target = find_remote_window(hwnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    LRESULT result = 0;
    if (send_remote(*target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""), {},
                    &result) != SendStatus::Answered)
        return FALSE;
    return result ? TRUE : FALSE;
}

} // namespace kvt::user
