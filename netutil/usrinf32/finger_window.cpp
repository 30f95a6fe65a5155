// The finger client's main window: the form at the top, the read-only answer area under it,
// the Edit and Help menus, and the command line that starts a query at once.
#include "finger_client.h"
#include "usrinf32_ids.h"

#include "kvtut32.h"
#include "win/kernel.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace finger {

namespace {

constexpr const char* window_class = "FingerClass";
constexpr const char* settings_section = "Finger";
constexpr int answer_id = 100;

bool is_navigation_key(WPARAM key) {
    return key == VK_SHIFT || key == VK_CONTROL || (key >= VK_PRIOR && key <= VK_DOWN);
}

void layout(HWND window) {
    ClientState& state = client();
    RECT client_rect{}, form_rect{};
    GetClientRect(window, &client_rect);
    GetWindowRect(state.form, &form_rect);
    const int form_height = form_rect.bottom - form_rect.top;
    MoveWindow(state.form, 0, 0, client_rect.right, form_height, TRUE);
    MoveWindow(GetDlgItem(state.form, IDC_SEPARATOR), 0, form_height - 2, client_rect.right, 2,
               TRUE);
    MoveWindow(state.answer, 0, form_height, client_rect.right, client_rect.bottom - form_height,
               TRUE);
}

void copy_selection() {
    SendMessageA(client().answer, WM_COPY, 0, 0);
}

void paste_into_field() {
    ClientState& state = client();
    if (!state.busy && state.last_field) SendMessageA(state.last_field, WM_PASTE, 0, 0);
}

void show_help(HWND window, bool help_on_help) {
    if (help_on_help) {
        WinHelpA(window, nullptr, HELP_HELPONHELP, 0);
        return;
    }
    char path[MAX_PATH] = "";
    if (GetHelpPathKVT("USRINF32.HLP", path, sizeof path) > 0)
        WinHelpA(window, path, HELP_CONTEXT, 65540);
}

void update_menu(HMENU menu) {
    ClientState& state = client();
    DWORD start = 0, end = 0;
    SendMessageA(state.answer, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EnableMenuItem(menu, IDM_COPY, start != end ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(menu, IDM_PASTE, IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED);
    const LRESULT lines = SendMessageA(state.answer, EM_GETLINECOUNT, 0, 0);
    EnableMenuItem(menu, IDM_CLEAR, lines >= 2 ? MF_ENABLED : MF_GRAYED);
}

void command(HWND window, WORD id) {
    ClientState& state = client();
    switch (id) {
    case IDM_COPY:
        copy_selection();
        break;
    case IDM_PASTE:
        paste_into_field();
        break;
    case IDM_CLEAR:
        SetWindowTextA(state.answer, "");
        break;
    case IDM_HELP_FINGER:
        show_help(window, false);
        break;
    case IDM_HELP_ON_HELP:
        show_help(window, true);
        break;
    case IDM_ABOUT: {
        const HMODULE modules[] = {state.resources};
        ProAboutKVT(window, modules, 1, "FINGER");
        break;
    }
    case IDM_SEND_FINGER:
        SendMessageA(state.form, WM_COMMAND, IDOK, 0);
        break;
    case IDM_POST_CANCEL:
        PostMessageA(state.form, WM_COMMAND, IDCANCEL, 0);
        break;
    case IDM_FOCUS_HOST:
        SetFocus(GetDlgItem(state.form, IDC_HOST));
        break;
    case IDM_FOCUS_USER:
        SetFocus(GetDlgItem(state.form, IDC_USER));
        break;
    default:
        break;
    }
}

} // namespace

ClientState& client() {
    static ClientState state;
    return state;
}

} // namespace finger

using namespace finger;

extern "C" LRESULT CALLBACK EditSubclassProc(HWND edit, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_KEYDOWN:
        if (!is_navigation_key(wparam)) return 0;
        break;
    case WM_KEYUP:
    case WM_CHAR:
    case WM_LBUTTONDBLCLK:
        return 0;
    default:
        break;
    }
    return CallWindowProcA(client().edit_proc, edit, msg, wparam, lparam);
}

extern "C" INT_PTR CALLBACK HostUserDialog(HWND dialog, UINT msg, WPARAM wparam, LPARAM) {
    ClientState& state = client();
    switch (msg) {
    case WM_INITDIALOG:
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            start_finger();
            return TRUE;
        case IDCANCEL:
            cancel_finger();
            return TRUE;
        case IDC_HOST:
        case IDC_USER:
            if (HIWORD(wparam) == EN_SETFOCUS)
                state.last_field = GetDlgItem(dialog, LOWORD(wparam));
            if (LOWORD(wparam) == IDC_HOST && HIWORD(wparam) == EN_CHANGE && !state.busy)
                EnableWindow(GetDlgItem(dialog, IDOK),
                             GetWindowTextLengthA(GetDlgItem(dialog, IDC_HOST)) > 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// The blocking hook the program offers: messages keep flowing, and Cancel ends the wait.
extern "C" BOOL CALLBACK RaddrCallBack() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (translate_client_message(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return client().cancelled ? -1 : 0;
}

extern "C" LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    ClientState& state = client();
    switch (msg) {
    case WM_CREATE:
        state.window = window;
        state.menu = LoadMenuA(state.resources, "finger_menu");
        if (!state.menu) state.menu = LoadMenuA(state.instance, "finger_menu");
        SetMenu(window, state.menu);
        state.form = CreateDialogParamA(state.resources, "HOST_USER", window, HostUserDialog, 0);
        if (!state.form)
            state.form = CreateDialogParamA(state.instance, "HOST_USER", window, HostUserDialog, 0);
        if (!state.form) {
            MessageBoxA(window, "Unable to create dialog box", "Finger", MB_OK | MB_ICONSTOP);
            return -1;
        }
        return 0;
    case WM_SIZE:
    case WM_MOVE:
        if (state.answer) layout(window);
        return 0;
    case WM_INITMENUPOPUP:
        update_menu(HMENU(wparam));
        return 0;
    case WM_COMMAND:
        command(window, LOWORD(wparam));
        return 0;
    case WM_LOOKUP_DONE:
        lookup_done(wparam, lparam);
        return 0;
    case WM_SYSCOLORCHANGE:
        if (state.ctl3d) Ctl3d_ColorChange();
        return 0;
    case WM_CLOSE:
        SetMenu(window, nullptr);
        if (state.menu) DestroyMenu(state.menu);
        state.menu = nullptr;
        if (state.form) DestroyWindow(state.form);
        state.form = nullptr;
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        if (!IsIconic(window) && !IsZoomed(window)) {
            RECT rect{};
            GetWindowRect(window, &rect);
            WriteAppWindowSizeKVT(settings_section, rect.left, rect.top, rect.right, rect.bottom);
        }
        state.cancelled = true;
        state.window = nullptr;
        state.answer = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, msg, wparam, lparam);
    }
}

namespace finger {

HWND create_main_window(HINSTANCE instance, int show) {
    ClientState& state = client();
    state.instance = instance;
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(state.resources, "FINGER");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = window_class;
    RegisterClassA(&wc);
    RECT rect{5, 5, 705, 305};
    GetAppWindowSizeKVT(settings_section, &rect);
    HWND window = CreateWindowExA(0, window_class, "Finger", WS_OVERLAPPEDWINDOW, rect.left,
                                  rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) return nullptr;
    state.answer =
        CreateWindowExA(0, "EDIT", "",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                            ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                        0, 0, 0, 0, window, HMENU(INT_PTR(answer_id)), instance, nullptr);
    SendMessageA(state.answer, WM_SETFONT, WPARAM(GetStockObject(SYSTEM_FIXED_FONT)), FALSE);
    state.edit_proc =
        WNDPROC(SetWindowLongPtrA(state.answer, GWLP_WNDPROC, LONG_PTR(EditSubclassProc)));
    layout(window);
    state.accelerators = LoadAcceleratorsA(state.resources, "EditingAccelerators");
    if (!state.accelerators)
        state.accelerators = LoadAcceleratorsA(instance, "EditingAccelerators");
    ShowWindow(window, show);
    UpdateWindow(window);
    return window;
}

void apply_command_line(const char* command_line) {
    ClientState& state = client();
    std::string text = command_line ? command_line : "";
    const size_t start = text.find_first_not_of(" \t");
    text = start == std::string::npos ? "" : text.substr(start);
    const size_t at = text.find('@');
    std::string user, host = text;
    if (at != std::string::npos) {
        user = text.substr(0, at);
        host = text.substr(at + 1);
    }
    if (!user.empty()) SetDlgItemTextA(state.form, IDC_USER, user.c_str());
    if (!host.empty()) SetDlgItemTextA(state.form, IDC_HOST, host.c_str());
    start_finger();
}

bool translate_client_message(MSG& msg) {
    ClientState& state = client();
    if (state.accelerators && state.window &&
        TranslateAcceleratorA(state.window, state.accelerators, &msg))
        return true;
    return state.form && IsDialogMessageA(state.form, &msg);
}

} // namespace finger
