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

// Supplies the panel's wording and its message boxes. Strings come from the framework's current
// resource module, so the language library in force decides them, and a string that cannot be
// loaded gives an empty result. The settings file checks build on this: settings_path() names the
// file, settings_readable() tries to open it, and show_message() tells the user why it failed.
std::string text(UINT id) {
    char buffer[512] = {};
    int n = LoadStringA(afx::resource_handle(), id, buffer, int(sizeof buffer));
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

namespace {

std::string settings_path() {
    char local[MAX_PATH] = {};
    if (GetLocalPathKVT(local, int(sizeof local)) > 0) return local;
    // No usable local file: name the one a first start makes.
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\KVTPRO.INI";
}

} // namespace

void show_settings_not_saved(HWND owner) {
    show_message(owner, formatted(IDS_SETTINGS_NOT_SAVED, settings_path().c_str()),
                 MB_OK | MB_ICONEXCLAMATION);
}

bool settings_readable(HWND owner) {
    const std::string path = settings_path();
    DWORD attributes = GetFileAttributesA(path.c_str());
    // Missing, it is made; a directory in its place only refuses writes, which are told.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    // Sharing both reads and writes lets the open succeed while another program has the file open
    // for writing, provided that program shares reading.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    // The error is fetched before text() or formatted() runs, as their system calls could
    // overwrite it.
    const DWORD error = GetLastError();
    // The file may vanish between the attribute query and the open; that counts as missing, not
    // unreadable.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    const std::string why = error == ERROR_ACCESS_DENIED ? text(IDS_READ_DENIED)
                            : error == ERROR_SHARING_VIOLATION
                                ? text(IDS_READ_IN_USE)
                                : formatted(IDS_READ_FAILED, unsigned(error));
    show_message(owner, formatted(IDS_SETTINGS_UNREADABLE, path.c_str(), why.c_str()),
                 MB_OK | MB_ICONSTOP);
    return false;
}

std::string clock_text() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128] = {};
    // The hour is on the twelve-hour clock with a leading zero, so 15:05 starts as 03:05.
    std::strftime(buffer, sizeof buffer, "%I:%M%p %A, %B %d, %Y", &local);
    return buffer;
}

int show_message(HWND owner, const std::string& message, UINT type) {
    return MessageBoxA(owner, message.c_str(), LPD_PANEL_TITLE, type);
}

void centre_over_frame(HWND dialog) {
    HWND frame = FindPanelWindow();
    // Without a panel window, or when the dialog is that window itself, its parent is used
    // instead.
    CenterPopupKVT(dialog, frame && frame != dialog ? frame : GetParent(dialog), FALSE);
}

} // namespace lpdpanel
