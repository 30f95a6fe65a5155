// The talk program's start-up and shut-down: the single-instance rule, the own address and
// host name, the local user name from the command line or [Talk], the control socket, the main
// window's class, font and first place; and at the end the settings written back.
#include "convrs32_ids.h"
#include "main_window.h"
#include "offered_address.h"
#include "soft_timers.h"
#include "talk_program.h"
#include "talk_window_parts.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"

#include <cctype>
#include <cstdlib>
#include <string>

// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace talk {

namespace {

constexpr const char* window_class = "KVTTALK";

std::string load_string(UINT id, const char* fallback) {
    char text[256] = "";
    const Program& p = program();
    if (LoadStringA(p.resources, id, text, sizeof text) > 0 ||
        LoadStringA(p.instance, id, text, sizeof text) > 0)
        return text;
    return fallback;
}

// A loopback address names no host to a user ("localhost"): the host's own name does.
std::string local_host_name(uint32_t address) {
    if (address && !is_loopback(address)) {
        if (WSock_hostent* entry =
                gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
            entry && entry->h_name)
            return std::string(entry->h_name).substr(0, host_name_limit);
    }
    char name[host_name_limit + 1] = "";
    if (gethostname(name, sizeof name) == 0 && name[0]) return name;
    in_addr in{};
    in.s_addr = address;
    return inet_ntoa(in);
}

std::string initial_user(const char* command_line) {
    std::string user = command_line ? command_line : "";
    while (!user.empty() && std::isspace(static_cast<unsigned char>(user.back()))) user.pop_back();
    while (!user.empty() && std::isspace(static_cast<unsigned char>(user.front())))
        user.erase(0, 1);
    if (user.empty()) {
        char saved[64] = "";
        GetProfileStringKVT(settings_section, "UserName", "InvalidValue", saved, sizeof saved, 0,
                            0);
        user = saved;
        if (lstrcmpiA(saved, "InvalidValue") == 0) {
            const char* name = std::getenv("NAME");
            user = name ? name : "";
        }
    }
    return user.substr(0, user_name_limit);
}

} // namespace

Program& program() {
    static Program state;
    return state;
}

HWND create_main_window(HINSTANCE instance) {
    Program& p = program();
    p.instance = instance;
    if (!p.resources) p.resources = instance;
    WNDCLASSA wc{};
    wc.lpfnWndProc = TalkWP;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(p.resources, "KVTTALK");
    wc.hbrBackground = HBRUSH(INT_PTR(COLOR_WINDOW + 1));
    wc.lpszMenuName = "KVTTALK";
    wc.lpszClassName = window_class;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        show_error("Could not register application windows.");
        return nullptr;
    }
    // Converted text is shown in the system's fixed font, whose characters the host's code sets
    // are laid out for.
    if (!p.font && p.code_sets.converting()) p.font = create_converted_text_font();
    if (!p.font) {
        HDC screen = GetDC(nullptr);
        const int height = -(8 * GetDeviceCaps(screen, LOGPIXELSY) + 36) / 72;
        ReleaseDC(nullptr, screen);
        p.font = CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             VARIABLE_PITCH | FF_SWISS, "Helv");
    }
    p.main_accelerators = LoadAcceleratorsA(p.resources, "KVTTALK");
    p.bar_accelerators = LoadAcceleratorsA(p.resources, "DLG_CONTROLBAR");
    const std::string title = load_string(IDS_TITLE, "Talk");
    // Until a place is saved the window takes the system's default place, as other programs'
    // new windows do, rather than the screen's corner where they all would stand.
    const int height = GetSystemMetrics(SM_CYSCREEN) / 2;
    HWND window = CreateWindowExA(0, window_class, title.c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 100, height, nullptr, nullptr, instance, nullptr);
    if (!window) return nullptr;
    const int width = p.bar_width + 2 * GetSystemMetrics(SM_CXFRAME);
    RECT place{};
    GetWindowRect(window, &place);
    RECT saved{};
    if (GetAppWindowSizeKVT(settings_section, &saved) > 0 && saved.bottom > saved.top)
        MoveWindow(window, saved.left, saved.top, width, saved.bottom - saved.top, FALSE);
    else
        MoveWindow(window, place.left, place.top, width, height, FALSE);
    shared_state().state = TalkState::Idle;
    return window;
}

bool start_program(HINSTANCE instance, const char* command_line, int show) {
    Program& p = program();
    p.instance = instance;
    p.start_failure_told = false;
    // Talk may be the first program started on a fresh root: without the settings file its
    // user name and window place would not be kept.
    EnsureSettingsKVT();
    p.resources = GetResourcesKVT("CNVTXT32.DLL", instance);
    p.ctl3d = LoadCtl3dv2DLL() == 1;
    if (p.ctl3d) Ctl3d_Register(instance);
    if (!WinSockStartup()) {
        MessageBoxA(nullptr, "The TCP/IP protocol stack is not loaded.", "Talk Error",
                    MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::string title = load_string(IDS_TITLE, "Talk");
    if (HWND running = FindWindowA(nullptr, title.c_str())) {
        SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(running);
        return false;
    }
    const DWORD own = getmyipaddr();
    p.own_address = own == DWORD(INADDR_NONE) ? 0 : uint32_t(own);
    p.local_host = local_host_name(p.own_address);
    shared_state().local_user = initial_user(command_line);
    if (open_control_socket() < 0) {
        show_error("Could not open the talk control socket.");
        return false;
    }
    load_code_sets();
    HWND window = create_main_window(instance);
    if (!window) {
        close_control_socket();
        finish_code_sets();
        return false;
    }
    add_code_set_menu(window);
    ShowWindow(window, show);
    UpdateWindow(window);
    return true;
}

bool translate_talk_message(MSG& msg) {
    Program& p = program();
    if (p.main_accelerators && p.window &&
        TranslateAcceleratorA(p.window, p.main_accelerators, &msg))
        return true;
    if (!p.control_bar) return false;
    if (IsDialogMessageA(p.control_bar, &msg)) return true;
    return p.bar_accelerators && TranslateAcceleratorA(p.control_bar, p.bar_accelerators, &msg);
}

void finish_program() {
    Program& p = program();
    FreeResourcesAndWinsockKVT(p.instance, p.resources);
    if (p.ctl3d) {
        Ctl3d_Unregister(p.instance);
        UnloadCtl3dv2DLL();
    }
    if (p.font) DeleteObject(p.font);
    p.font = nullptr;
}

void shut_down(HWND window) {
    Program& p = program();
    if (shared_state().state == TalkState::Talking) close_conversation();
    close_control_socket();
    for (int& slot : p.timers) {
        stop_soft_timer(slot);
        slot = 0;
    }
    if (p.help_opened) WinHelpA(window, help_file, HELP_QUIT, 0);
    netutil::remember_window_place(window, settings_section);
    WriteProfileStringKVT(settings_section, "UserName", shared_state().local_user.c_str());
    finish_code_sets();
    p.window = nullptr;
    p.control_bar = p.input = p.response = nullptr;
    PostQuitMessage(0);
}

} // namespace talk
