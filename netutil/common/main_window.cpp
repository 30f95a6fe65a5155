// One registration and one creation for the finger client, the finger daemon and the remote
// shell, whose windows differ only in the values they pass, the place they keep and their help;
// and their one Help menu.
#include "main_window.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace netutil {

namespace {

HWND register_and_create(HINSTANCE instance, const MainWindowClass& window_class,
                         const char* caption, int x, int y, int width, int height) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = window_class.procedure;
    wc.cbWndExtra = window_class.extra_bytes;
    wc.hInstance = instance;
    wc.hIcon = window_class.icon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = window_class.name;
    RegisterClassA(&wc);
    return CreateWindowExA(0, window_class.name, caption, WS_OVERLAPPEDWINDOW, x, y, width,
                           height, nullptr, nullptr, instance, nullptr);
}

} // namespace

HWND create_overlapped_main_window(HINSTANCE instance, const MainWindowClass& window_class,
                                   const char* caption, const RECT& rect) {
    return register_and_create(instance, window_class, caption, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top);
}

std::optional<RECT> place_to_remember(HWND window) {
    if (IsIconic(window) || IsZoomed(window)) return std::nullopt;
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

HWND create_main_window_at_saved_place(HINSTANCE instance, const MainWindowClass& window_class,
                                       const char* caption, RECT initial, const char* section,
                                       SizeSetting setting) {
    // A corner the settings do not hold stays CW_USEDEFAULT: the window then takes its first
    // size at the desktop's next default place, so that two utilities started one after the
    // other do not open on one another.
    RECT saved{CW_USEDEFAULT, CW_USEDEFAULT, initial.right, initial.bottom};
    if (setting == SizeSetting::application)
        GetAppWindowSizeKVT(section, &saved);
    else
        LgetwindowsizeKVT(section, &saved, 0);
    if (saved.left != CW_USEDEFAULT && saved.top != CW_USEDEFAULT)
        return create_overlapped_main_window(instance, window_class, caption, saved);
    return register_and_create(instance, window_class, caption, CW_USEDEFAULT, CW_USEDEFAULT,
                               initial.right - initial.left, initial.bottom - initial.top);
}

void remember_window_place(HWND window, const char* section, SizeSetting setting) {
    const auto rect = place_to_remember(window);
    if (!rect) return;
    if (setting == SizeSetting::application)
        WriteAppWindowSizeKVT(section, rect->left, rect->top, rect->right, rect->bottom);
    else
        LwritewindowsizeKVT(section, rect->left, rect->top, rect->right, rect->bottom, 0);
}

HWND create_main_window_of_kind(HINSTANCE instance, HMODULE resources, const MainWindowKind& kind,
                                const char* caption) {
    const MainWindowClass window_class{kind.class_name, kind.procedure,
                                       LoadIconA(resources, kind.icon), kind.extra_bytes};
    return create_main_window_at_saved_place(instance, window_class, caption, kind.initial,
                                             kind.section, kind.setting);
}

void end_main_window(HWND window, const MainWindowKind& kind) {
    remember_window_place(window, kind.section, kind.setting);
    PostQuitMessage(0);
}

void show_help_topic(HWND window, const char* help_file, DWORD topic) {
    // A file not found is still asked for by its name: help then says it is not installed,
    // rather than nothing happening at all.
    char path[MAX_PATH] = "";
    if (GetHelpPathKVT(help_file, path, sizeof path) <= 0) lstrcpynA(path, help_file, sizeof path);
    WinHelpA(window, path, HELP_CONTEXT, topic);
}

bool run_help_command(HWND window, HMODULE resources, const HelpMenu& menu, UINT command) {
    if (command == menu.contents) {
        show_help_topic(window, menu.help_file, menu.topic);
    } else if (command == menu.help_on_help) {
        WinHelpA(window, nullptr, HELP_HELPONHELP, 0);
    } else if (command == menu.about) {
        const HMODULE modules[] = {resources};
        ProAboutKVT(window, modules, 1, menu.about_name);
    } else {
        return false;
    }
    return true;
}

} // namespace netutil
