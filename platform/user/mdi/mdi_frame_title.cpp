// The frame's caption while a child is maximized: "Frame - [Child]", going back to the frame's
// own title when the child is restored or goes away.
#include "mdi_client.h"

#include "mdi_side_table.h"

#include <optional>
#include <string>

namespace kvt::user::mdi {
namespace {

struct FrameTitle {
    std::string own; // the frame's title without the child's
    bool decorated = false;
    bool setting = false; // our own WM_SETTEXT, not the program's
};

SideTable<FrameTitle>& titles() {
    static SideTable<FrameTitle> table;
    return table;
}

std::string text_of(HWND hwnd) {
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

void set_frame_text(HWND client, HWND frame, const std::string& text) {
    titles().update(client, [](FrameTitle& t) { t.setting = true; });
    SetWindowTextA(frame, text.c_str());
    titles().update(client, [](FrameTitle& t) { t.setting = false; });
}

} // namespace

void update_frame_title(HWND client) {
    HWND frame = GetParent(client);
    if (!frame) return;
    update_frame_buttons(client);
    HWND active = active_child(client);
    bool zoomed = active && IsZoomed(active);
    const FrameTitle now = titles().value(client);
    if (!zoomed && !now.decorated) return;
    const std::string own = now.decorated ? now.own : text_of(frame);
    titles().update(client, [&](FrameTitle& t) {
        t.own = own;
        t.decorated = zoomed;
    });
    set_frame_text(client, frame, zoomed ? own + " - [" + text_of(active) + "]" : own);
}

std::optional<std::string> decorated_frame_title(HWND client, LPCSTR text) {
    HWND active = active_child(client);
    if (!active) return std::nullopt;
    std::optional<std::string> own;
    titles().visit(client, [&](FrameTitle& t) {
        if (!t.decorated || t.setting) return;
        t.own = text ? text : "";
        own = t.own;
    });
    if (!own) return std::nullopt;
    return *own + " - [" + text_of(active) + "]";
}

void forget_frame_title(HWND client) {
    titles().erase(client);
}

} // namespace kvt::user::mdi
