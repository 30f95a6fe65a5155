// The program-wide state and the helpers every part of the file manager uses: dialogs from the
// resource library, message boxes, pumping, the busy state, settings access and help.
#include "display.h"
#include "message_texts.h"
#include "program_state.h"
#include "resource_ids.h"

#include "kvtut32.h"
#include "win/commdlg.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>

// Keeps the one program-wide state object and the services built on it: dialogs and texts from the
// resource library, message boxes, message pumping, busy states, settings and help. Long work is
// bracketed by SetBusyState calls, where each busy state needs a matching idle, and PumpMessages
// keeps the windows alive meanwhile. Even the names of the settings are string resources, so
// hResources must be set before a text, dialog or setting is used. The state is created zeroed on
// the first call and shared by reference.
FILEMGR_STATE& Program(void) {
    static FILEMGR_STATE state{};
    return state;
}

int LoadProgramString(UINT uId, LPSTR lpOut, int nSize) {
    // A size of zero would make LoadStringA return a pointer in place of text, so it is refused.
    // The buffer is emptied before the load, so a missing string reads as empty text with length
    // 0.
    if (nSize <= 0) return 0;
    lpOut[0] = 0;
    return LoadStringA(Program().hResources, uId, lpOut, nSize);
}

INT_PTR ModalDialog(DLGPROC lpProc, LPCSTR lpTemplate, HWND hOwner, LPARAM lParam) {
    return DialogBoxParamA(Program().hResources, lpTemplate, hOwner, lpProc, lParam);
}

// Only one modeless dialog can be open this way, because PumpMessages routes dialog keys to a
// single window. The result is -1 both when one is already open and when the creation fails.
int OpenModeless(LPCSTR lpTemplate, DLGPROC lpProc) {
    FILEMGR_STATE& p = Program();
    if (p.hRoutedModeless && IsWindow(p.hRoutedModeless)) return -1;
    HWND dialog = CreateDialogParamA(p.hResources, lpTemplate, p.hMain, lpProc, 0);
    if (!dialog) return -1;
    ShowWindow(dialog, SW_SHOW);
    p.hRoutedModeless = dialog;
    return 0;
}

int InfoBox(HWND hOwner, LPCSTR lpText) {
    char text[512];
    // A value below 65536 is a string id made by MAKEINTRESOURCE, not an address.
    if (reinterpret_cast<ULONG_PTR>(lpText) < 65536) {
        LoadProgramString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpText)), text,
                          sizeof text);
        lpText = text;
    }
    return MessageBoxA(hOwner, lpText, FILEMGR_CAPTION, MB_OK | MB_ICONINFORMATION);
}

// Error codes are negative and map to string ids upward from the base: -5 uses IDS_ERROR_BASE + 5.
// The lower limit keeps the id within 16 bits. Zero, positive codes and codes without a string get
// the general wording, so 7 gives "Unknown error 7 encountered." when the built-in format is used.
int ErrorText(int nError, LPSTR lpOut, int nSize) {
    if (nError >= 0 || nError < -(0xFFFF - IDS_ERROR_BASE)) {
        lpOut[0] = 0;
    } else if (LoadProgramString(static_cast<UINT>(IDS_ERROR_BASE - nError), lpOut, nSize) > 0) {
        return lstrlenA(lpOut);
    }
    char format[128];
    // The loaded text serves as a format with one int argument, so the resource string must hold
    // exactly one %d.
    if (LoadProgramString(IDS_UNKNOWNERROR, format, sizeof format) == 0)
        lstrcpyA(format, "Unknown error %d encountered.");
    std::snprintf(lpOut, static_cast<size_t>(nSize), format, nError);
    return lstrlenA(lpOut);
}

int ErrorBoxText(HWND hOwner, LPCSTR lpText, int nError) {
    // The shown text is bounded as a 256-byte message buffer would bound it.
    char shown[257] = {};
    lstrcpynA(shown, lpText ? lpText : "", sizeof shown);
    // Zero means that there is no code to explain, and the text is then shown alone.
    if (nError != 0) {
        if (shown[0]) lstrcatA(shown, " ");
        char error[256];
        ErrorText(nError, error, sizeof error);
        const int used = lstrlenA(shown);
        lstrcpynA(shown + used, error, static_cast<int>(sizeof shown) - used);
    }
    return MessageBoxA(hOwner, shown, FILEMGR_CAPTION, MB_OK | MB_ICONEXCLAMATION);
}

int ErrorBox(HWND hOwner, UINT uStringId, int nError) {
    char text[256] = {};
    // Id 0 leaves the text empty, so the box shows just the wording of the error code.
    if (uStringId != 0) LoadProgramString(uStringId, text, sizeof text);
    return ErrorBoxText(hOwner, text, nError);
}

// The server's own reply is preferred. Without a file system or a stored reply this falls back to
// the plain ErrorBox.
int RefusalBox(HWND hOwner, UINT uStringId, int nError, HGLOBAL hFS) {
    char reply[256] = {};
    if (hFS) FSRefusalText(hFS, reply, sizeof reply);
    if (!reply[0]) return ErrorBox(hOwner, uStringId, nError);
    char text[256] = {};
    if (uStringId != 0) LoadProgramString(uStringId, text, sizeof text);
    // Worded as the operations word a refusal.
    const std::string shown = zlkfmg32::compose_refusal_message(text, nError, reply);
    return MessageBoxA(hOwner, shown.c_str(), FILEMGR_CAPTION, MB_OK | MB_ICONEXCLAMATION);
}

void PumpMessages(void) {
    FILEMGR_STATE& p = Program();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit message is put back for the outer message loop. Returning at once matters,
        // because this loop would otherwise fetch the same message again and never end.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // The modeless dialog is asked before the accelerators, so that keys typed in it are not
        // taken as menu shortcuts.
        if (p.hRoutedModeless && IsWindow(p.hRoutedModeless) &&
            IsDialogMessageA(p.hRoutedModeless, &msg))
            continue;
        if (p.hMain && p.hAccel && TranslateAcceleratorA(p.hMain, p.hAccel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

namespace {

// Disabling the panes took the keyboard from the splitter (a disabled window keeps no focus), and
// nothing gives it back while the main window stays active: without this the list would be
// deaf after every change of directory. Focus that went elsewhere meanwhile stays there.
void give_focus_back(void) {
    FILEMGR_STATE& p = Program();
    if (!p.hMain || GetActiveWindow() != p.hMain) return;
    const HWND focus = GetFocus();
    if (focus && focus != p.hMain) return;
    // The remembered window is used only if it still exists and is enabled, since a disabled
    // window cannot take the focus.
    HWND target = p.hFocusWindow && IsWindow(p.hFocusWindow) && IsWindowEnabled(p.hFocusWindow)
                      ? p.hFocusWindow
                      : p.hSplitter;
    if (target) SetFocus(target);
}

// Enables or disables the menu bar's six popups, the displays, the splitter and the buttons.
void enable_user_interface(bool enable) {
    FILEMGR_STATE& p = Program();
    if (p.hMenu) {
        for (int i = 0; i < 6; ++i)
            EnableMenuItem(p.hMenu, static_cast<UINT>(i),
                           MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
        // Changes to the items of the menu bar itself do not show until it is redrawn.
        DrawMenuBar(p.hMain);
    }
    for (const DISPLAY_SLOT& slot : p.slots)
        if (slot.frame) EnableWindow(slot.frame, enable);
    if (p.hSplitter) EnableWindow(p.hSplitter, enable);
    if (enable) {
        // Has to come after the windows above are enabled, because give_focus_back passes over a
        // disabled window.
        give_focus_back();
        // The operation disabled the buttons; the selection it leaves decides them again.
        UpdateButtonsForActiveDisplay();
        return;
    }
    for (HWND button : p.hButtons)
        if (button) EnableWindow(button, FALSE);
}

void gray_system_close(void) {
    HMENU system = GetSystemMenu(Program().hMain, FALSE);
    if (!system) return;
    // The item keeps its SC_CLOSE id and stays gray until the whole system menu is reset.
    ModifyMenuA(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}

} // namespace

namespace {

void apply_busy_state(int state) {
    FILEMGR_STATE& p = Program();
    p.nBusyState = state;
    switch (state) {
    case BUSY_IDLE:
        // TRUE throws away the changed system menu and restores the standard one, which undoes the
        // gray Close and Size together.
        if (p.hMain) GetSystemMenu(p.hMain, TRUE);
        enable_user_interface(true);
        break;
    case BUSY_READING:
        // Reading only blocks closing the window. The panes and menus are disabled by an operation
        // alone.
        if (p.hMain) gray_system_close();
        break;
    case BUSY_OPERATION:
        if (p.hMain) {
            gray_system_close();
            if (HMENU system = GetSystemMenu(p.hMain, FALSE))
                EnableMenuItem(system, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
        }
        enable_user_interface(false);
        break;
    }
}

} // namespace

// Busy states nest: a change of directory runs as an operation and reads its listing inside it,
// so idle returns to the state that was current when the inner one began, and only the outermost
// idle gives the user interface back. A reading inside an operation keeps the operation's state.
int SetBusyState(int nState) {
    FILEMGR_STATE& p = Program();
    switch (nState) {
    // From idle, an operation pushes idle and applies itself, and a reading inside it pushes the
    // operation and changes nothing. The first idle then pops the operation, equal to the current
    // state, and does nothing. The second pops idle and gives the interface back.
    case BUSY_IDLE: {
        int outer = BUSY_IDLE;
        if (!p.busyOuter.empty()) {
            outer = p.busyOuter.back();
            p.busyOuter.pop_back();
        }
        // Idle is applied even if it is already current, so an idle without a matching busy state
        // still enables the interface.
        if (outer != p.nBusyState || outer == BUSY_IDLE) apply_busy_state(outer);
        break;
    }
    case BUSY_READING:
    case BUSY_OPERATION: {
        const int current = p.nBusyState == BUSY_READING || p.nBusyState == BUSY_OPERATION
                                ? p.nBusyState
                                : BUSY_IDLE;
        // Pushed even when the state stays the same, so that each later idle finds the entry of
        // its own call.
        p.busyOuter.push_back(current);
        // Depends on the numeric order of the constants, with an operation above a reading and
        // both above idle.
        const int state = std::max(current, nState);
        if (state != current) apply_busy_state(state);
        break;
    }
    default:
        return 0;
    }
    return 1;
}

int GetBusyState(void) {
    return Program().nBusyState;
}

// Key and button releases are not in the list and pass at any time. A reading does not drop input.
bool InputDroppedWhileBusy(UINT uMsg) {
    switch (uMsg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_CHAR:
        return Program().nBusyState == BUSY_OPERATION;
    default:
        return false;
    }
}

namespace {

// When the key's name cannot be loaded, the readers return their default and WriteSettingInt
// returns -1.
bool key_name(UINT uKeyId, char (&key)[64]) {
    return LoadProgramString(uKeyId, key, 64) > 0;
}

} // namespace

int ReadSettingInt(UINT uKeyId, int nDefault) {
    char key[64];
    if (!key_name(uKeyId, key)) return nDefault;
    return static_cast<WORD>(GetProfileIntKVT(FILEMGR_CAPTION, key, nDefault, 0, 0));
}

int ReadLocalSettingInt(UINT uKeyId, int nDefault) {
    char key[64];
    if (!key_name(uKeyId, key)) return nDefault;
    // The cast limits the result to 0 through 65535, so a stored -1 comes back as 65535.
    return static_cast<WORD>(
        GetPrivateProfileIntA(FILEMGR_CAPTION, key, nDefault, Program().szLocalSettings));
}

int ReadGlobalSettingInt(UINT uKeyId, int nDefault) {
    char key[64];
    if (!key_name(uKeyId, key)) return nDefault;
    return static_cast<WORD>(GetGlobalIniIntKVT(FILEMGR_CAPTION, key, nDefault));
}

int ReadProtocolInt(UINT uKeyId, int nDefault) {
    char key[64];
    if (!key_name(uKeyId, key)) return nDefault;
    return static_cast<WORD>(GetProfileIntKVT("FTP_Protocol", key, nDefault, 0, 0));
}

// Writes to the local settings file, the one ReadLocalSettingInt reads, as unsigned decimal text.
int WriteSettingInt(UINT uKeyId, int nValue) {
    char key[64];
    if (!key_name(uKeyId, key)) return -1;
    char value[16];
    std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(nValue));
    return WritePrivateProfileStringA(FILEMGR_CAPTION, key, value, Program().szLocalSettings) ? 0
                                                                                              : -1;
}

// lpPath must have room for 256 bytes, the size given to the dialog, and is emptied first so that
// no name is proposed. The optional offset tells where the file name starts: 7 for C:\dir\a.txt.
// The result is 0 on cancel and on failure alike.
int BrowseForFile(HWND hOwner, LPCSTR lpInitialDir, LPSTR lpPath, int* lpFileOffset) {
    char filter[256] = {};
    LoadFilterKVT(Program().hResources, IDS_ALLFILTER, filter, sizeof filter);
    char title[64];
    LoadProgramString(IDS_BROWSE, title, sizeof title);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hOwner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = lpPath;
    ofn.nMaxFile = 256;
    ofn.lpstrInitialDir = lpInitialDir;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    lpPath[0] = 0;
    if (!GetOpenFileNameA(&ofn)) return 0;
    if (lpFileOffset) *lpFileOffset = ofn.nFileOffset;
    return 1;
}

void ShowHelp(DWORD dwContext) {
    // Context 0 stands for a command without a topic, and help is then neither opened nor marked
    // as used.
    if (dwContext == 0) return;
    char path[260];
    if (GetHelpPathKVT("ZLKFMG32.HLP", path, sizeof path) <= 0) lstrcpyA(path, "ZLKFMG32.HLP");
    WinHelpA(Program().hMain, path, HELP_CONTEXT, dwContext);
    Program().bHelpUsed = true;
}

// Ids in the gaps, such as 1114 to 1116, give 0, so choosing one of them in help mode shows
// nothing.
DWORD MenuHelpContext(UINT uCommand) {
    if ((uCommand >= 1100 && uCommand <= 1113) || (uCommand >= 1117 && uCommand <= 1119))
        return 4444;
    if (uCommand >= 1120 && uCommand <= 1122) return 4440;
    if (uCommand >= 1130 && uCommand <= 1138) return 4443;
    if ((uCommand >= 1141 && uCommand <= 1143) || uCommand == 1146 || uCommand == 1150) return 4441;
    if (uCommand == 1160 || uCommand == 1161) return 4442;
    return 0;
}
