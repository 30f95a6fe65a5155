// The frame window: creation of the panel and the MDI client, the layout on resize, closing
// and the system-menu commands.
#include "frame_window.h"

#include "control_panel.h"
#include "cuevan_ids.h"
#include "command_line.h"
#include "log_windows.h"
#include "processor_state.h"
#include "script_run.h"
#include "terminal_link.h"

#include "kvtut32.h"

#include "win/commdlg.h"
#include "win/kernel.h"

#include <algorithm>
#include <array>

namespace cuevan {
namespace {

// Gives the program its main window and turns menu, keyboard and size messages into actions on the
// panel and the MDI children. CuevaneFrameProc receives the messages and passes them to helpers
// that read and update the one processor state; what it does not finish goes on to DefFrameProcA.
// WM_CREATE must succeed first, since it starts the terminal link and makes the panel and MDI
// client that later messages use. The arrangement chosen from the menu is remembered there, so
// that a resize can apply it again.
struct MenuItem {
    UINT id;
    const char* text;
};

constexpr MenuItem arrangement_items[] = {
    {IDM_CASCADE, "Casca&de"},
    {IDM_TILE, "&Tile"},
    {IDM_VERTICAL_TILE, "&Vertical Tile"},
    {IDM_ARRANGE, "Arran&ge Icons"},
    {IDM_NEXT_WINDOW, "Next MD&I Window"},
    {IDM_RESTORE_WINDOW, "R&estore MDI Window"},
    {IDM_ABOUT, "&About"},
};

// Runs inside CreateWindowA, before the caller has the handle, so the handle is put into the state
// first. A false result becomes -1 from WM_CREATE, and CreateWindowA then returns null.
bool on_create(HWND frame) {
    ScriptProcessorState& p = processor();
    p.frame = frame;
    if (p.link == nullptr || !p.link->initialize()) {
        MessageBoxA(frame, LoadText(IDS_INIT_FAILED).c_str(), LoadText(IDS_APP_TITLE).c_str(),
                    MB_OK | MB_ICONSTOP);
        return false;
    }
    p.link->set_owner(frame);
    CreateDialogParamA(p.resources, "BUTTONS", frame, ButtonProc, 0);
    CLIENTCREATESTRUCT client{};
    // The MDI client lists its children in this menu, with ids counted up from idFirstChild.
    // Choosing one therefore arrives as WM_SYSCOMMAND, and on_system_command activates the child
    // itself.
    client.hWindowMenu = GetSystemMenu(frame, FALSE);
    client.idFirstChild = IDM_FIRST_CHILD;
    // Created without a size; on_size places it below the panel.
    p.mdi_client = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0,
                                 0, 0, 0, frame, nullptr, p.instance, &client);
    FitFrameToPanel();
    return true;
}

void arrange(const ScriptProcessorState& p) {
    switch (p.arrangement) {
    case Arrangement::vertical_split:
        SplitChildren();
        break;
    case Arrangement::cascade:
        SendMessageA(p.mdi_client, WM_MDICASCADE, 0, 0);
        break;
    case Arrangement::tile:
        SendMessageA(p.mdi_client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
        break;
    }
}

// Lays the window out from top to bottom: panel, separator, MDI client. With a panel_height of 20
// the separator covers rows 17 and 18, and the client starts at row 21. Each handle is tested
// because a size message can come before that window exists.
void on_size(int width, int height) {
    ScriptProcessorState& p = processor();
    if (p.panel != nullptr) {
        MoveWindow(p.panel, 0, 0, width, p.panel_height, TRUE);
        UpdateWindow(p.panel);
    }
    if (p.panel_separator != nullptr)
        MoveWindow(p.panel_separator, 0, p.panel_height - 3, width, 2, TRUE);
    if (p.mdi_client != nullptr) {
        MoveWindow(p.mdi_client, 0, p.panel_height + 1, width, height - p.panel_height, TRUE);
        // The children are rearranged only while a log window is open.
        if (p.trace_open || p.status_open) arrange(p);
    }
}

void activate_child(HWND child) {
    if (child != nullptr && processor().mdi_client != nullptr)
        SendMessageA(processor().mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
}

void open_from_system_menu(HWND frame) {
    // Messages are still handled while a script runs, so the menu can be used then; a second run
    // must not start inside the first.
    if (processor().script_running) return;
    const std::string path = OpenScriptDialog(frame);
    if (path.empty()) return;
    RunScript(frame, path);
    StopScript();
}

// True means the command was handled here. False leaves the standard ones, such as moving or
// closing the window, to DefFrameProcA.
bool on_system_command(HWND frame, WPARAM command) {
    ScriptProcessorState& p = processor();
    switch (command) {
    case IDM_ABOUT:
        AboutKVT(frame, LoadText(IDS_ABOUT_TEXT).c_str(), LoadIconA(p.resources, "script_icon"));
        return true;
    case IDM_OPEN:
        open_from_system_menu(frame);
        return true;
    case IDM_CASCADE:
        p.arrangement = Arrangement::cascade;
        SendMessageA(p.mdi_client, WM_MDICASCADE, 0, 0);
        return true;
    case IDM_TILE:
        p.arrangement = Arrangement::tile;
        SendMessageA(p.mdi_client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
        return true;
    case IDM_ARRANGE:
        SendMessageA(p.mdi_client, WM_MDIICONARRANGE, 0, 0);
        return true;
    case IDM_NEXT_WINDOW:
        SendMessageA(p.mdi_client, WM_MDINEXT, 0, 0);
        return true;
    case IDM_RESTORE_WINDOW:
        // Without an active child there is nothing to restore.
        if (HWND active = reinterpret_cast<HWND>(SendMessageA(p.mdi_client, WM_MDIGETACTIVE, 0, 0)))
            SendMessageA(p.mdi_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(active), 0);
        return true;
    case IDM_FIRST_CHILD:
        activate_child(p.trace);
        return true;
    case IDM_STATUS_CHILD:
        activate_child(p.status);
        return true;
    case IDM_VERTICAL_TILE:
        p.arrangement = Arrangement::vertical_split;
        SplitChildren();
        return true;
    default:
        return false;
    }
}

// The frame is destroyed only when the clean-up returns 0; any other result leaves it open.
void close_frame(HWND frame) {
    if (CleanUpScriptProcessor() == 0) DestroyWindow(frame);
}

} // namespace

bool RegisterFrameClass(HINSTANCE instance, HICON icon) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CuevaneFrameProc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Windows takes a system colour as a class brush when it is given as its index plus one.
    wc.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = frame_class_name;
    return RegisterClassA(&wc) != 0;
}

LRESULT CALLBACK CuevaneFrameProc(HWND frame, UINT message, WPARAM wparam, LPARAM lparam) {
    ScriptProcessorState& p = processor();
    switch (message) {
    case WM_CREATE:
        return on_create(frame) ? 0 : -1;
    case WM_SIZE:
        // A minimized frame reports no useful size, so the layout is kept. Returning 0 also keeps
        // DefFrameProcA from stretching the MDI client over the whole frame, panel included.
        if (wparam != SIZE_MINIMIZED) on_size(LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_CLOSE:
    case WM_SCRIPT_QUIT:
        close_frame(frame);
        return 0;
    case WM_QUERYENDSESSION:
        // The result is not tested here, unlike in close_frame: the session is ending and the
        // frame goes regardless.
        CleanUpScriptProcessor();
        DestroyWindow(frame);
        return TRUE;
    case WM_DESTROY:
        if (p.frame == frame) p.frame = nullptr;
        // Ends the message loop with exit code 0.
        PostQuitMessage(0);
        return 0;
    case WM_SYSCOLORCHANGE:
        if (p.ctl3d_loaded) Ctl3d_ColorChange();
        break;
    case WM_COMMAND:
        // Accelerator keys become clicks on the matching panel button by their offset: IDA_CANCEL
        // + 2 turns into IDC_PANEL_CANCEL + 2. The two id ranges must therefore keep the same
        // order.
        if (const int id = LOWORD(wparam); id >= IDA_CANCEL && id <= IDA_STEP && p.panel) {
            const int control = id - IDA_CANCEL + IDC_PANEL_CANCEL;
            SendMessageA(p.panel, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(p.panel, control)));
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        if (on_system_command(frame, wparam)) return 0;
        break;
    default:
        break;
    }
    return DefFrameProcA(frame, p.mdi_client, message, wparam, lparam);
}

void PlaceFrameByTerminal(HWND frame, HWND terminal) {
    RECT outer{}, client{}, own{};
    if (frame == nullptr || terminal == nullptr || !GetWindowRect(terminal, &outer) ||
        !GetClientRect(terminal, &client) || !GetWindowRect(frame, &own))
        return;
    int x = int(outer.right), y = int(outer.top), width = int(own.right - own.left);
    // On a screen 1920 wide, a frame of 400 fits beside a terminal whose right edge is at 1400,
    // but not at 1700.
    if (x + width > GetSystemMetrics(SM_CXSCREEN)) {
        // Only the terminal's outer and client sizes can be read from this process: its
        // client area starts its frame's width in from the left and its own height up from
        // the bottom frame (a horizontal scroll bar there only puts the frame lower).
        x = int(outer.left) + GetSystemMetrics(SM_CXFRAME);
        // With a bottom edge at 700, a frame height of 4 and a client height of 500, the top comes
        // to 196.
        y = int(outer.bottom) - GetSystemMetrics(SM_CYFRAME) - int(client.bottom);
        width = std::min(width, int(client.right));
    }
    // The height is kept, and neither the stacking order nor the active window changes.
    SetWindowPos(frame, nullptr, x, y, width, int(own.bottom - own.top),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

bool SettingsFileExists() {
    std::array<char, 260> path{};
    if (GetLocalPathKVT(path.data(), int(path.size())) > 0 && IsKVTFileExists(path.data()))
        return true;
    path.fill('\0');
    return GetGlobalPathKVT(path.data(), int(path.size())) > 0 && IsKVTFileExists(path.data());
}

void AppendSystemMenuItems(HWND frame) {
    HMENU menu = GetSystemMenu(frame, FALSE);
    if (menu == nullptr) return;
    // Open is offered only when a settings file exists and the value is not 0; a missing value
    // counts as 0.
    if (SettingsFileExists() &&
        GetProfileIntKVT("ScriptCuevane", "AllowOpenFromSystem", 0, 0, 0) != 0) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, IDM_OPEN, "&Open");
    }
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    for (const MenuItem& item : arrangement_items) AppendMenuA(menu, MF_STRING, item.id, item.text);
}

std::string OpenScriptDialog(HWND owner) {
    std::array<char, 256> directory{};
    // The fallback "*.SQV" names no folder, so a missing setting fails the attribute test below
    // and the next source is tried.
    ReadWindowsIniValue("KVTPRO.INI", "ScriptCuevane", "SQVDIR", "*.SQV", directory.data(),
                        int(directory.size()));
    // The stored value may be missing or name no folder: the script folder of the settings
    // is the next best start, then the current directory.
    DWORD attributes = GetFileAttributesA(directory.data());
    if (directory[0] == '\0' || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        directory.fill('\0');
        if (GetKeyStringKVT("SCRIPT", directory.data(), int(directory.size())) <= 0)
            directory[0] = '\0';
    }
    // The list must end in two null characters: the one written here and the literal's own.
    static constexpr char filter[] = "Script Files(*.SQV)\0*.sqv\0All Files(*.*)\0*.*\0";
    std::array<char, 256> file{};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    // The zeroed buffer means that the dialog opens with no file name filled in.
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = DWORD(file.size());
    ofn.lpstrInitialDir = directory[0] != '\0' ? directory.data() : nullptr;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // Cancelling and a dialog error both give the empty path, which open_from_system_menu takes as
    // nothing to run.
    if (!GetOpenFileNameA(&ofn)) return {};
    return file.data();
}

} // namespace cuevan
