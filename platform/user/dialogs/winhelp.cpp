// The help stand-in: help files are not part of the suite, so WinHelp records each call and
// shows the help contents: a small window that names the file, says that no help file is
// installed and which topic was asked for; HELP_QUIT closes it. Help on help, like HELP_QUIT,
// takes no file of the program's.
#include "dialog_hooks.h"
#include "win/gdi.h"

#include <mutex>

namespace kvt::user {
namespace {

constexpr char help_class[] = "KvtHelpStandIn";

struct HelpStandIn {
    std::mutex mutex;
    std::vector<HelpCall> calls;
    HWND window = nullptr;
};

HelpStandIn& stand_in() {
    static auto* s = new HelpStandIn;
    return *s;
}

LRESULT CALLBACK help_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCDESTROY) {
        std::lock_guard lock(stand_in().mutex);
        if (stand_in().window == hwnd) stand_in().window = nullptr;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

bool takes_string(UINT command) {
    return command == HELP_KEY || command == HELP_PARTIALKEY || command == HELP_COMMAND;
}

constexpr int help_text_id = 100;

// What help on help opens, whatever file the program names (it names none, as Win32 allows).
constexpr char help_on_help_file[] = "WINHLP32.HLP";

// Commands that need no help file of the program's.
bool needs_file(UINT command) {
    return command != HELP_QUIT && command != HELP_HELPONHELP;
}

// The name the user knows the file by, without its directories.
std::string file_name_of(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string title_of(const HelpCall& call) {
    return file_name_of(call.file) + " - Help Contents";
}

std::string topic_of(const HelpCall& call) {
    std::string text;
    switch (call.command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
        text = "context " + std::to_string(call.data);
        break;
    case HELP_CONTENTS:
        text = "the contents";
        break;
    case HELP_KEY:
    case HELP_PARTIALKEY:
        text = "keyword \"" + call.key + "\"";
        break;
    case HELP_COMMAND:
        text = "command \"" + call.key + "\"";
        break;
    case HELP_HELPONHELP:
        text = "help on help";
        break;
    default:
        text = "command " + std::to_string(call.command);
        break;
    }
    return text;
}

std::string body_of(const HelpCall& call) {
    return "No help file is installed with the suite, so " + file_name_of(call.file) +
           " cannot be shown.\r\n\r\nAsked for: " + topic_of(call) + ".";
}

void show_window_for(const HelpCall& call) {
    HWND window;
    {
        std::lock_guard lock(stand_in().mutex);
        window = stand_in().window;
    }
    const std::string title = title_of(call);
    const std::string body = body_of(call);
    if (!window || !IsWindow(window)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = help_window_proc;
        wc.lpszClassName = help_class;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&wc); // already there after the first call
        window = CreateWindowExA(0, help_class, title.c_str(),
                                 WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                                 CW_USEDEFAULT, 420, 140, nullptr, nullptr, nullptr, nullptr);
        if (!window) return;
        RECT client{};
        GetClientRect(window, &client);
        HWND text = CreateWindowExA(0, "STATIC", body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 10,
                                    10, int(client.right) - 20, int(client.bottom) - 20, window,
                                    HMENU(intptr_t(help_text_id)), nullptr, nullptr);
        if (text) SendMessageA(text, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
        std::lock_guard lock(stand_in().mutex);
        stand_in().window = window;
    } else {
        SetWindowTextA(window, title.c_str());
        SetDlgItemTextA(window, help_text_id, body.c_str());
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
}

} // namespace

std::vector<HelpCall> recorded_help_calls() {
    std::lock_guard lock(stand_in().mutex);
    return stand_in().calls;
}

HWND help_stand_in_window() {
    std::lock_guard lock(stand_in().mutex);
    return stand_in().window;
}

void clear_stand_in_records() {
    {
        std::lock_guard lock(stand_in().mutex);
        stand_in().calls.clear();
    }
    clear_recorded_beeps();
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API BOOL WINAPI WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    if (hWndMain && !IsWindow(hWndMain)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (needs_file(uCommand) && (!lpszHelp || !*lpszHelp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (takes_string(uCommand) && !dwData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HelpCall call;
    call.hwnd = hWndMain;
    call.file = lpszHelp ? lpszHelp : "";
    if (uCommand == HELP_HELPONHELP && call.file.empty()) call.file = help_on_help_file;
    call.command = uCommand;
    call.data = dwData;
    if (takes_string(uCommand)) call.key = reinterpret_cast<LPCSTR>(dwData);
    {
        std::lock_guard lock(stand_in().mutex);
        stand_in().calls.push_back(call);
    }
    if (uCommand == HELP_QUIT) {
        HWND window = help_stand_in_window();
        if (window && IsWindow(window)) DestroyWindow(window);
        return TRUE;
    }
    show_window_for(call);
    return TRUE;
}

} // extern "C"
