// Strings, clock text and message boxes of the panel.
#include "panel_texts.h"

#include "afx/window.h"
#include "win/resource.h"
#include "kvtut32.h"
#include "lpdcom32.h"
#include "lpdpanel_ids.h"
#include "panel_window.h"
#include "win/kernel.h"

#include <cstdio>
#include <ctime>

namespace lpdpanel {

std::string text(UINT id) {
    char buffer[512] = {};
    int n = LoadStringA(afx::resource_handle(), id, buffer, int(sizeof buffer));
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

void show_settings_not_saved(HWND owner) {
    char local[MAX_PATH] = {};
    std::string path;
    if (GetLocalPathKVT(local, int(sizeof local)) > 0) {
        path = local;
    } else {
        // No usable local file: name the one a first start makes.
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, sizeof windows);
        path = std::string(windows) + "\\KVTPRO.INI";
    }
    show_message(owner, formatted(IDS_SETTINGS_NOT_SAVED, path.c_str()),
                 MB_OK | MB_ICONEXCLAMATION);
}

std::string clock_text() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128] = {};
    std::strftime(buffer, sizeof buffer, "%I:%M%p %A, %B %d, %Y", &local);
    return buffer;
}

int show_message(HWND owner, const std::string& message, UINT type) {
    return MessageBoxA(owner, message.c_str(), LPD_PANEL_TITLE, type);
}

void centre_over_frame(HWND dialog) {
    HWND frame = FindPanelWindow();
    CenterPopupKVT(dialog, frame && frame != dialog ? frame : GetParent(dialog), FALSE);
}

} // namespace lpdpanel
