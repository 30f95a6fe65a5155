// The talk program's shell: start-up with its single-instance rule and settings in [Talk], the
// main window with its control bar, two panes and their labels, the menus, the announcement
// of an invitation, and shut-down.
#include "convrs32_ids.h"
#include "main_window.h"
#include "offered_address.h"
#include "soft_timers.h"
#include "talk_daemon.h"
#include "talk_program.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

// Last: its Winsock names are macros.
#include "win/winsock.h"

extern "C" LRESULT CALLBACK TalkWP(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
extern "C" INT_PTR CALLBACK ControlBarDP(HWND bar, UINT msg, WPARAM wparam, LPARAM lparam);
extern "C" INT_PTR CALLBACK AnnounceDP(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

namespace talk {

namespace {

constexpr const char* window_class = "KVTTALK";
constexpr const char* section = "Talk";
constexpr const char* help_file = "CONVRS32.HLP";
constexpr DWORD help_topic = 65397;
constexpr int receive_ticks = 3;
constexpr int ring_ticks = 10;
constexpr int step_ticks = 20;

std::string load_string(UINT id, const char* fallback) {
    char text[256] = "";
    const Program& p = program();
    if (LoadStringA(p.resources, id, text, sizeof text) > 0 ||
        LoadStringA(p.instance, id, text, sizeof text) > 0)
        return text;
    return fallback;
}

std::string field_text(int id) {
    char text[host_name_limit + 1] = "";
    GetDlgItemTextA(program().control_bar, id, text, sizeof text);
    return text;
}

int label_band() {
    return program().line_height * 3 / 2;
}
int bottom_margin() {
    return program().line_height / 2;
}

void update_call_button() {
    HWND bar = program().control_bar;
    const bool ready = !field_text(IDC_REMOTE_HOST).empty() &&
                       !field_text(IDC_REMOTE_USER).empty() && !field_text(IDC_LOCAL_USER).empty();
    EnableWindow(GetDlgItem(bar, IDC_CALL), ready);
}

void enable_fields(bool enabled) {
    HWND bar = program().control_bar;
    for (int id : {IDC_REMOTE_HOST, IDC_REMOTE_USER, IDC_LOCAL_USER})
        EnableWindow(GetDlgItem(bar, id), enabled);
}

void layout(HWND window) {
    Program& p = program();
    RECT client{};
    GetClientRect(window, &client);
    SetWindowPos(p.control_bar, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const int width = client.right - 2 * p.char_width;
    p.pane_height =
        std::max(0, (client.bottom - p.bar_height - bottom_margin() - 2 * label_band()) / 2);
    MoveWindow(p.input, p.char_width, p.bar_height + label_band(), width, p.pane_height, TRUE);
    MoveWindow(p.response, p.char_width, client.bottom - bottom_margin() - p.pane_height, width,
               p.pane_height, TRUE);
}

void paint(HWND window) {
    Program& p = program();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HGDIOBJ old = SelectObject(dc, p.font);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const bool talking = shared_state().state == TalkState::Talking;
    const char* label = talking ? "Enter Your Message:" : "No Active Conversation";
    const int top = p.bar_height + p.line_height / 4;
    TextOutA(dc, p.char_width, top, label, int(std::strlen(label)));
    if (talking) {
        const std::string response = "Response from " + p.remote_user;
        TextOutA(dc, p.char_width, top + p.pane_height + label_band(), response.c_str(),
                 int(response.size()));
    }
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

void read_character_cell(HWND window) {
    Program& p = program();
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, p.font);
    TEXTMETRICA metrics{};
    if (GetTextMetricsA(dc, &metrics)) {
        p.char_width = std::max<int>(1, metrics.tmAveCharWidth);
        p.line_height = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
}

HWND create_pane(HWND window, int id) {
    Program& p = program();
    HWND pane = CreateWindowExA(0, "EDIT", "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE |
                                    ES_AUTOVSCROLL,
                                0, 0, 0, 0, window, HMENU(INT_PTR(id)), p.instance, nullptr);
    if (pane) SendMessageA(pane, WM_SETFONT, WPARAM(p.font), FALSE);
    return pane;
}

bool create_children(HWND window) {
    Program& p = program();
    p.window = window;
    if (!create_soft_timer_window(window, p.instance)) return false;
    if (!create_daemon_window(window, p.instance)) return false;
    p.control_bar = CreateDialogParamA(p.resources, "DLG_CONTROLBAR", window, ControlBarDP, 0);
    if (!p.control_bar && p.resources != p.instance)
        p.control_bar = CreateDialogParamA(p.instance, "DLG_CONTROLBAR", window, ControlBarDP, 0);
    if (!p.control_bar) return false;
    RECT bar{};
    GetWindowRect(p.control_bar, &bar);
    p.bar_width = bar.right - bar.left;
    p.bar_height = bar.bottom - bar.top;
    p.input = create_pane(window, 1);
    p.response = create_pane(window, 2);
    if (!p.input || !p.response) return false;
    subclass_panes();
    p.timers[0] = start_soft_timer(window, receive_ticks, 0);
    p.timers[1] = start_soft_timer(window, ring_ticks, 0);
    p.timers[2] = start_soft_timer(window, step_ticks, 0);
    return p.timers[0] && p.timers[1] && p.timers[2];
}

bool has_text(HWND pane) {
    return GetWindowTextLengthA(pane) > 0;
}

void edit_menu_opened(HMENU menu) {
    Program& p = program();
    auto enable = [&](UINT id, bool on) {
        EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    const bool response = has_text(p.response), input = has_text(p.input);
    enable(IDM_COPY_RESPONSE, response);
    enable(IDM_CLEAR_RESPONSES, response);
    enable(IDM_CLEAR_INPUT, input);
    enable(IDM_CLEAR_BOTH, response && input);
    enable(IDM_PASTE,
           shared_state().conversation != INVALID_SOCKET && IsClipboardFormatAvailable(CF_TEXT));
}

void copy_response() {
    HWND pane = program().response;
    const LRESULT length = GetWindowTextLengthA(pane);
    SendMessageA(pane, EM_SETSEL, 0, -1);
    SendMessageA(pane, WM_COPY, 0, 0);
    SendMessageA(pane, EM_SETSEL, WPARAM(length), LPARAM(length));
}

void open_help(HWND window, UINT command, DWORD data) {
    char path[MAX_PATH] = "";
    if (GetHelpPathKVT(help_file, path, sizeof path) <= 0) std::strcpy(path, help_file);
    if (WinHelpA(window, path, command, data)) program().help_opened = true;
}

void about(HWND window) {
    Program& p = program();
    char format[128] = "";
    HICON icon = LoadIconA(p.resources, "KVTTALK");
    if (!icon) icon = LoadIconA(nullptr, IDI_APPLICATION);
    if (!icon || LoadStringA(p.resources, IDS_ABOUT, format, sizeof format) <= 0) {
        show_error("Could not load an application resource.");
        return;
    }
    ProAboutKVT(window, &p.resources, 1, "KVTTALK");
}

void command(HWND window, int id) {
    Program& p = program();
    switch (id) {
    case IDM_COPY_RESPONSE:
        copy_response();
        break;
    case IDM_PASTE:
        if (shared_state().conversation != INVALID_SOCKET) paste_clipboard();
        break;
    case IDM_CLEAR_RESPONSES:
        SetWindowTextA(p.response, "");
        break;
    case IDM_CLEAR_INPUT:
        SetWindowTextA(p.input, "");
        break;
    case IDM_CLEAR_BOTH:
        SetWindowTextA(p.response, "");
        SetWindowTextA(p.input, "");
        break;
    case IDM_HELP_TALK:
        open_help(window, HELP_CONTEXT, help_topic);
        break;
    case IDM_HELP_ON_HELP:
        open_help(window, HELP_HELPONHELP, 0);
        break;
    case IDM_ABOUT:
        about(window);
        break;
    default:
        choose_code_set(UINT(id));
        break;
    }
}

// The invitation's caller: its name and the host its control address names.
void take_invitation(const InvitationSlot& slot) {
    Program& p = program();
    const ControlMessage& stored = *slot.stored;
    p.remote_user = stored.l_name.substr(0, user_name_limit);
    const uint32_t address = stored.ctl_addr.address;
    WSock_hostent* entry = gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
    if (entry && entry->h_name) {
        p.remote_host = std::string(entry->h_name).substr(0, host_name_limit);
    } else {
        in_addr in{};
        in.s_addr = address;
        p.remote_host = inet_ntoa(in);
    }
    p.invitation_address = stored.addr;
}

void show_announcement() {
    Program& p = program();
    if (p.announce_dialog) return;
    const INT_PTR shown = DialogBoxParamA(p.resources, "DLG_ANNOUNCE", p.window, AnnounceDP, 0);
    if (shown == -1) {
        PostMessageA(p.window, TKM_IGNORE, 0, 0);
        return;
    }
    SetDlgItemTextA(p.control_bar, IDC_REMOTE_HOST, p.remote_host.c_str());
    SetDlgItemTextA(p.control_bar, IDC_REMOTE_USER, p.remote_user.c_str());
}

void invited(HWND window, WPARAM again) {
    Program& p = program();
    SharedTalkState& shared = shared_state();
    if (again) {
        if (shared.state == TalkState::Ringing) MessageBeep(MB_ICONASTERISK);
        return;
    }
    if (shared.state != TalkState::Idle || !shared.invitation.stored) return;
    shared.state = TalkState::Ringing;
    take_invitation(shared.invitation);
    shared.called_user = p.remote_user;
    MessageBeep(MB_ICONASTERISK);
    bar_ringing();
    if (IsIconic(window)) {
        for (int i = 0; i < 4; ++i) FlashWindow(window, TRUE);
        return;
    }
    show_announcement();
}

void call(HWND window, WPARAM answering, LPARAM address) {
    Program& p = program();
    SharedTalkState& shared = shared_state();
    if (shared.state != TalkState::Idle && shared.state != TalkState::Ringing) return;
    if (!answering) shared.called_user = p.remote_user;
    shared.state = TalkState::Calling;
    const WireAddress* target = answering ? reinterpret_cast<const WireAddress*>(address) : nullptr;
    const WireAddress given = target ? *target : WireAddress{};
    const int result = run_call(answering != 0, target ? &given : nullptr);
    if (result > 0) {
        shared.state = TalkState::Talking;
        bar_conversation();
    } else {
        shared.state = TalkState::Idle;
        bar_idle();
    }
    InvalidateRect(window, nullptr, TRUE);
}

void hang_up(HWND window) {
    SharedTalkState& shared = shared_state();
    if (shared.state != TalkState::Talking && shared.state != TalkState::PeerGone) return;
    shared.state = TalkState::HangingUp;
    close_conversation();
    forget_pending();
    shared.state = TalkState::Idle;
    bar_idle();
    InvalidateRect(window, nullptr, TRUE);
}

void timer(HWND window, int slot) {
    Program& p = program();
    SharedTalkState& shared = shared_state();
    if (slot == p.timers[0]) {
        if (shared.state == TalkState::Talking && receive_round() < 0)
            PostMessageA(window, TKM_PEERCLOSED, 0, 0);
    } else if (slot == p.timers[1]) {
        if (shared.state == TalkState::Ringing && IsIconic(window)) FlashWindow(window, TRUE);
    } else if (slot == p.timers[2]) {
        ++p.accept_counter;
        ++p.answer_counter;
    }
}

void destroyed(HWND window) {
    Program& p = program();
    if (shared_state().state == TalkState::Talking) close_conversation();
    close_control_socket();
    for (int& slot : p.timers) {
        stop_soft_timer(slot);
        slot = 0;
    }
    if (p.help_opened) WinHelpA(window, help_file, HELP_QUIT, 0);
    netutil::remember_window_place(window, section);
    WriteProfileStringKVT(section, "UserName", shared_state().local_user.c_str());
    finish_code_sets();
    p.window = nullptr;
    p.control_bar = p.input = p.response = nullptr;
    PostQuitMessage(0);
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
        GetProfileStringKVT(section, "UserName", "InvalidValue", saved, sizeof saved, 0, 0);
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

void show_error(const char* text) {
    MessageBoxA(program().window, text, "Talk Error", MB_OK | MB_ICONEXCLAMATION);
}

void show_information(const char* text) {
    MessageBoxA(program().window, text, "Talk", MB_OK | MB_ICONASTERISK);
}

void bar_idle() {
    Program& p = program();
    enable_fields(true);
    update_call_button();
    EnableWindow(GetDlgItem(p.control_bar, IDC_HANG_UP), FALSE);
    SetFocus(GetDlgItem(p.control_bar, IDC_REMOTE_HOST));
    InvalidateRect(p.window, nullptr, TRUE);
}

void bar_ringing() {
    HWND bar = program().control_bar;
    enable_fields(false);
    EnableWindow(GetDlgItem(bar, IDC_CALL), FALSE);
    EnableWindow(GetDlgItem(bar, IDC_HANG_UP), FALSE);
}

void bar_conversation() {
    Program& p = program();
    enable_fields(false);
    EnableWindow(GetDlgItem(p.control_bar, IDC_CALL), FALSE);
    EnableWindow(GetDlgItem(p.control_bar, IDC_HANG_UP), TRUE);
    SetWindowTextA(p.input, "");
    SetWindowTextA(p.response, "");
    SetFocus(p.input);
    InvalidateRect(p.window, nullptr, TRUE);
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
    if (GetAppWindowSizeKVT(section, &saved) > 0 && saved.bottom > saved.top)
        MoveWindow(window, saved.left, saved.top, width, saved.bottom - saved.top, FALSE);
    else
        MoveWindow(window, place.left, place.top, width, height, FALSE);
    shared_state().state = TalkState::Idle;
    return window;
}

bool start_program(HINSTANCE instance, const char* command_line, int show) {
    Program& p = program();
    p.instance = instance;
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

} // namespace talk

extern "C" LRESULT CALLBACK TalkWP(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    using namespace talk;
    Program& p = program();
    switch (msg) {
    case WM_CREATE:
        read_character_cell(window);
        if (!create_children(window)) {
            show_error("The application could not be started.");
            return -1;
        }
        return 0;
    case WM_SIZE:
        if (p.control_bar) layout(window);
        if (wparam != SIZE_MINIMIZED && shared_state().state == TalkState::Ringing)
            show_announcement();
        return 0;
    case WM_GETMINMAXINFO: {
        if (!p.bar_width) break;
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        const int width =
            std::min<int>(p.bar_width + 2 * GetSystemMetrics(SM_CXFRAME), info->ptMaxSize.x);
        info->ptMinTrackSize.x = info->ptMaxTrackSize.x = width;
        return 0;
    }
    case WM_NCHITTEST: {
        const LRESULT hit = DefWindowProcA(window, msg, wparam, lparam);
        if (hit == HTLEFT || hit == HTRIGHT) return HTNOWHERE;
        if (hit == HTTOPLEFT || hit == HTTOPRIGHT) return HTTOP;
        if (hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) return HTBOTTOM;
        return hit;
    }
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE) {
            if (shared_state().state == TalkState::Idle)
                SetFocus(GetDlgItem(p.control_bar, IDC_REMOTE_HOST));
            else if (shared_state().state == TalkState::Talking)
                SetFocus(p.input);
        }
        return 0;
    case WM_INITMENUPOPUP:
        if (HIWORD(lparam) == 0 && LOWORD(lparam) == 0) edit_menu_opened(HMENU(wparam));
        return 0;
    case WM_COMMAND:
        command(window, LOWORD(wparam));
        return 0;
    case WM_TIMER:
        timer(window, int(wparam));
        return 0;
    case TKM_INVITED:
        invited(window, wparam);
        return 0;
    case TKM_ACCEPT:
        if (shared_state().state == TalkState::Ringing)
            PostMessageA(window, TKM_CALL, 1, LPARAM(&p.invitation_address));
        return 0;
    case TKM_IGNORE:
        if (shared_state().state == TalkState::Ringing) {
            if (!IsIconic(window) && p.announce_dialog)
                SendMessageA(p.announce_dialog, TKM_ENDANNOUNCE, 0, 0);
            shared_state().state = TalkState::Idle;
            bar_idle();
        }
        return 0;
    case TKM_CALL:
        call(window, wparam, lparam);
        return 0;
    case TKM_HANGUP:
        hang_up(window);
        return 0;
    case TKM_PEERCLOSED:
        if (shared_state().state == TalkState::Talking) {
            shared_state().state = TalkState::PeerGone;
            show_information("Your party hung up.");
            PostMessageA(window, TKM_HANGUP, 0, 0);
        }
        return 0;
    case WM_ENDSESSION:
        if (wparam) {
            close_control_socket();
            close_daemon_socket();
        }
        return 0;
    case WM_SYSCOLORCHANGE:
        if (p.ctl3d) Ctl3d_ColorChange();
        return 0;
    case WM_DESTROY:
        destroyed(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, msg, wparam, lparam);
}

extern "C" INT_PTR CALLBACK ControlBarDP(HWND bar, UINT msg, WPARAM wparam, LPARAM) {
    using namespace talk;
    Program& p = program();
    switch (msg) {
    case WM_INITDIALOG: {
        p.control_bar = bar;
        SendDlgItemMessageA(bar, IDC_REMOTE_HOST, EM_LIMITTEXT, host_name_limit, 0);
        SendDlgItemMessageA(bar, IDC_REMOTE_USER, EM_LIMITTEXT, user_name_limit, 0);
        SendDlgItemMessageA(bar, IDC_LOCAL_USER, EM_LIMITTEXT, user_name_limit, 0);
        SetDlgItemTextA(bar, IDC_LOCAL_USER, shared_state().local_user.c_str());
        std::string host = p.local_host;
        if (!host.empty() && !std::isdigit(static_cast<unsigned char>(host[0])))
            host = host.substr(0, host.find('.'));
        SetDlgItemTextA(bar, IDC_LOCAL_HOST, ("Local host is named " + host + ".").c_str());
        EnableWindow(GetDlgItem(bar, IDC_CALL), FALSE);
        EnableWindow(GetDlgItem(bar, IDC_HANG_UP), FALSE);
        SetFocus(GetDlgItem(bar, IDC_REMOTE_HOST));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_REMOTE_HOST:
        case IDC_REMOTE_USER:
        case IDC_LOCAL_USER:
            if (HIWORD(wparam) == EN_CHANGE && shared_state().state == TalkState::Idle)
                update_call_button();
            return TRUE;
        case IDC_CALL:
            p.remote_host = field_text(IDC_REMOTE_HOST);
            p.remote_user = field_text(IDC_REMOTE_USER);
            shared_state().local_user = field_text(IDC_LOCAL_USER);
            PostMessageA(p.window, TKM_CALL, 0, 0);
            return TRUE;
        case IDC_HANG_UP:
            PostMessageA(p.window, TKM_HANGUP, 0, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

extern "C" INT_PTR CALLBACK AnnounceDP(HWND dialog, UINT msg, WPARAM wparam, LPARAM) {
    using namespace talk;
    Program& p = program();
    switch (msg) {
    case WM_INITDIALOG: {
        p.announce_dialog = dialog;
        const std::string text =
            "Conversation requested by " + p.remote_user + " at " + p.remote_host + ".";
        SetDlgItemTextA(dialog, IDC_ANNOUNCE_TEXT, text.c_str());
        CenterPopupKVT(dialog, p.window, FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDC_ACCEPT) {
            PostMessageA(p.window, TKM_ACCEPT, 0, 0);
        } else if (LOWORD(wparam) == IDC_IGNORE || LOWORD(wparam) == IDCANCEL) {
            PostMessageA(p.window, TKM_IGNORE, 0, 0);
        } else {
            return FALSE;
        }
        p.announce_dialog = nullptr;
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    case TKM_ENDANNOUNCE:
        p.announce_dialog = nullptr;
        EndDialog(dialog, IDC_IGNORE);
        return TRUE;
    default:
        return FALSE;
    }
}
