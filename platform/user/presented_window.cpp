// What the window core tells a presenter of a top-level window: its class and styles, the
// top-level window it stays with, the icon a desktop shows for it and the track sizes it
// allows.
#include "messages.h"
#include "window_internal.h"
#include "win/resource.h"

#include <string>

namespace kvt::user {
namespace {

// The program's own icon: the first icon group of its module, as a desktop shows for a
// program file. Looked for once.
HICON program_icon() {
    static const HICON icon = [] {
        HMODULE module = GetModuleHandleA(nullptr);
        std::string name;
        WORD ordinal = 0;
        struct Found {
            std::string* name;
            WORD* ordinal;
        } found{&name, &ordinal};
        EnumResourceNamesA(
            module, RT_GROUP_ICON,
            [](HMODULE, LPCSTR, LPSTR resource, LONG_PTR context) -> BOOL {
                auto* f = reinterpret_cast<Found*>(context);
                if (IS_INTRESOURCE(resource))
                    *f->ordinal = WORD(reinterpret_cast<uintptr_t>(resource));
                else
                    *f->name = resource;
                return FALSE; // the first is the one
            },
            reinterpret_cast<LONG_PTR>(&found));
        if (ordinal) return LoadIconA(module, MAKEINTRESOURCEA(ordinal));
        return name.empty() ? HICON(nullptr) : LoadIconA(module, name.c_str());
    }();
    return icon;
}

// The class's icon, else its owner's: a dialog of the program shows the program's icon.
IconPtr icon_of(const WindowPtr& window) {
    std::lock_guard lock(window_lock());
    for (WindowPtr w = window; w; w = peek_window(w->owner)) {
        if (w->window_class && w->window_class->icon)
            if (IconPtr icon = find_icon(w->window_class->icon)) return icon;
        if (w->window_class && w->window_class->small_icon)
            if (IconPtr icon = find_icon(w->window_class->small_icon)) return icon;
        if (!w->owner) break;
    }
    return nullptr;
}

void ask_track_sizes(const WindowPtr& w, PresentedWindow& presented) {
    MINMAXINFO info{};
    info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // Filled in as for any WM_GETMINMAXINFO: a window may bound its track size by it, and a
    // zero there would become a manager-enforced width of one pixel.
    info.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    bool own_thread;
    {
        std::lock_guard lock(window_lock());
        own_thread = w->thread == current_thread_id();
    }
    // Asked only on the window's own thread, which is where the core shows its windows.
    if (own_thread) send_message(w->handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    presented.min_track = info.ptMinTrackSize;
    presented.max_track = info.ptMaxTrackSize;
}

} // namespace

PresentedWindow presented_window(HWND hwnd, bool with_track_sizes) {
    PresentedWindow presented;
    WindowPtr w = peek_window(hwnd);
    if (!w) return presented;
    HWND owner = nullptr;
    {
        std::lock_guard lock(window_lock());
        presented.class_name = w->window_class ? w->window_class->name : std::string();
        presented.style = w->style;
        presented.ex_style = w->ex_style;
        owner = w->owner;
    }
    if (owner) presented.owner = top_level_of(owner);
    presented.icon = icon_of(w);
    if (!presented.icon) presented.icon = find_icon(program_icon());
    if (with_track_sizes) ask_track_sizes(w, presented);
    return presented;
}

} // namespace kvt::user
