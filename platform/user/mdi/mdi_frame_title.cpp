// The frame's caption while a child is maximized: "Frame - [Child]", going back to the frame's
// own title when the child is restored or goes away.
#include "mdi_client.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kvt::user::mdi {
namespace {

struct FrameTitle {
    std::string own; // the frame's title without the child's
    bool decorated = false;
    bool setting = false; // our own WM_SETTEXT, not the program's
};

std::mutex& title_lock() {
    static std::mutex lock;
    return lock;
}

std::map<HWND, FrameTitle>& titles() {
    static std::map<HWND, FrameTitle> table;
    return table;
}

std::string text_of(HWND hwnd) {
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

void set_frame_text(HWND client, HWND frame, const std::string& text) {
    {
        std::lock_guard lock(title_lock());
        titles()[client].setting = true;
    }
    SetWindowTextA(frame, text.c_str());
    std::lock_guard lock(title_lock());
    titles()[client].setting = false;
}

} // namespace

void update_frame_title(HWND client) {
    HWND frame = GetParent(client);
    if (!frame) return;
    update_frame_buttons(client);
    HWND active = active_child(client);
    bool zoomed = active && IsZoomed(active);
    bool decorated;
    std::string own;
    {
        std::lock_guard lock(title_lock());
        const FrameTitle& t = titles()[client];
        decorated = t.decorated;
        own = t.own;
    }
    if (!zoomed && !decorated) return;
    if (zoomed && !decorated) own = text_of(frame);
    {
        std::lock_guard lock(title_lock());
        FrameTitle& t = titles()[client];
        t.own = own;
        t.decorated = zoomed;
    }
    set_frame_text(client, frame, zoomed ? own + " - [" + text_of(active) + "]" : own);
}

std::optional<std::string> decorated_frame_title(HWND client, LPCSTR text) {
    HWND active = active_child(client);
    std::lock_guard lock(title_lock());
    auto it = titles().find(client);
    if (it == titles().end() || !it->second.decorated || it->second.setting || !active)
        return std::nullopt;
    it->second.own = text ? text : "";
    return it->second.own + " - [" + text_of(active) + "]";
}

void forget_frame_title(HWND client) {
    std::lock_guard lock(title_lock());
    titles().erase(client);
}

} // namespace kvt::user::mdi
