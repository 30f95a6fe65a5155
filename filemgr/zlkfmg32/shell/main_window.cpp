// The main window procedure: its messages, the menu commands with the busy state and help
// mode, the menu enabling of each popup and the display-button dispatch.
#include "display.h"
#include "list_fonts.h"
#include "list_window.h"
#include "opening.h"
#include "operations_api.h"
#include "program_state.h"
#include "resource_ids.h"
#include "shell.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <initializer_list>

namespace {

// Menu and button commands arrive as WM_COMMAND and go through on_command, which either shows help
// for them, runs a file command under the command-running flag, or passes them to run_command.
// Button ids continue to DisplayButtonDispatch, which works on the names selected in the active
// display. A lost connection is only recorded and announced by a posted message, so its display is
// closed once no file command is running. The helpers lock a display's state briefly and unlock it
// before the display is refreshed. Menu items are enabled from the current state each time a popup
// opens.
int active_selected() {
    HWND display = ActiveDisplay(nullptr, nullptr, nullptr);
    int selected = 0;
    if (LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr) {
        selected = s->selected;
        UnlockDisplayState(display);
    }
    return selected;
}

// Without an active display, or when its state cannot be locked, the result is 0 and the pattern
// flag false. A caller cannot tell this from a display with no flags set.
WORD active_flags(bool* has_pattern = nullptr) {
    HWND display = ActiveDisplay(nullptr, nullptr, nullptr);
    WORD flags = 0;
    if (has_pattern) *has_pattern = false;
    if (LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr) {
        flags = s->flags;
        if (has_pattern) *has_pattern = s->pattern != nullptr;
        UnlockDisplayState(display);
    }
    return flags;
}

// With no file system open the selection counts as zero, whatever a display might still report.
void update_for_new_active() {
    UpdateButtonStates(Program().nOpenFileSystems > 0 ? active_selected() : 0);
}

// Closing can leave another display active, so the buttons are set afterwards from whichever
// selection is then current.
void close_active_display() {
    if (HWND frame = Program().hActiveFrame) CloseDisplay(frame);
    update_for_new_active();
}

// While a file command runs this returns with hLostFrame still set, and on_command calls it again
// when the command is over. The frame is taken out of the program state before the close, so a
// nested call finds nothing left to do.
void close_lost_display() {
    FILEMGR_STATE& p = Program();
    if (p.bCommandRunning || !p.hLostFrame) return;
    HWND frame = p.hLostFrame;
    p.hLostFrame = nullptr;
    // The frame may have been closed since it was recorded, for instance by the command that was
    // running. It counts only while a slot in use still holds it, and the loop ends right after
    // the close instead of walking slots that may have changed.
    for (const DISPLAY_SLOT& slot : p.slots)
        if (slot.in_use && slot.frame == frame) {
            CloseDisplay(frame);
            update_for_new_active();
            UpdateMainTitle();
            return;
        }
}

// The old entries are freed under the lock, and the lock is released before RefreshDisplay reads
// the list again. Only a negative result is reported to the user.
void refresh_active(int mode) {
    HWND display = ActiveDisplay(nullptr, nullptr, nullptr);
    if (!display) return;
    if (LPDISPLAY_STATE s = LockDisplayState(display)) {
        FreeDisplayEntries(s);
        UnlockDisplayState(display);
    }
    const int result = RefreshDisplay(display, mode);
    if (result < 0) ErrorBox(Program().hMain, IDS_UPDATELISTFAILED, result);
}

// Asks the file system for its current directory and changes the display to that same directory,
// which brings the list and the path line back in step with it. The handle received in dir is
// passed on and not freed here. If the directory cannot be obtained, nothing is changed or
// reported.
void update_directory() {
    HWND list = nullptr, path = nullptr;
    HGLOBAL hFS = nullptr;
    HWND display = ActiveDisplay(&list, &path, &hFS);
    if (!display) return;
    ShowWindow(list, SW_SHOWNA);
    ShowWindow(path, SW_SHOWNA);
    HGLOBAL dir = nullptr;
    if (PWD(hFS, &dir) >= 0 && dir) ChangeDisplayDirectory(list, Program().hMain, dir);
}

// The display state owns the pattern's memory. The handle is nulled after the free because a null
// pattern means that all files are shown, and so that it is not freed twice.
void set_pattern_none() {
    HWND display = ActiveDisplay(nullptr, nullptr, nullptr);
    if (LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr) {
        if (s->pattern) GlobalFree(s->pattern);
        s->pattern = nullptr;
        UnlockDisplayState(display);
    }
}

#ifdef ZLKFMG32_HAVE_OPERATIONS
// The font dialog offers the faces of other character sets only when the character-set library
// can convert the names shown in them.
bool fonts_ansi_only() {
#ifdef ZLKFMG32_HAVE_OPERATIONS
    return !CharSetLibraryAvailable();
#else
    return true;
#endif
}

INT_PTR modal(DLGPROC proc, LPCSTR name, LPARAM lParam = 0) {
    return ModalDialog(proc, name, Program().hMain, lParam);
}
#endif

// Commands 1100-1119: they run with the command-running flag set.
void run_file_command(UINT id) {
    FILEMGR_STATE& p = Program();
    HGLOBAL hFS = nullptr;
    ActiveDisplay(nullptr, nullptr, &hFS);
    switch (id) {
    case IDM_OPENREMOTE:
        ModalDialog(OpenFS_DP, "OPENFS", p.hMain, 0);
        break;
    case IDM_OPENLOCAL:
        ModalDialog(OpenLocalDP, "OPENLOCAL", p.hMain, 0);
        break;
    case IDM_CLOSEFS:
        close_active_display();
        break;
    case IDM_STATUS:
        if (hFS) FSStatus(hFS);
        break;
    case IDM_EXIT:
        // Posted, not sent, so that the window closes after this command has returned and the
        // command-running flag is cleared.
        PostMessageA(p.hMain, WM_CLOSE, 0, 0);
        break;
#ifdef ZLKFMG32_HAVE_OPERATIONS
    case IDM_COPY:
        modal(Copy_DlgProc, "FTCOPY");
        break;
    case IDM_COPYNEWNAME:
        modal(CopyRename_DlgProc, "COPY");
        break;
    case IDM_DELETE:
        modal(Delete_DlgProc, "FTDELETE");
        break;
    case IDM_GETINFO:
        modal(Info_DlgProc, "FTINFO");
        break;
    case IDM_PRINT:
        modal(Print_DlgProc, "FTPRINT");
        break;
    case IDM_PRINTSETUP:
        PrintSetupDialog(p.hMain);
        break;
    case IDM_RENAME:
        modal(Rename_DlgProc, "FTRENAME");
        break;
    case IDM_SEARCH:
        modal(Search_DlgProc, "FTSEARCH");
        break;
    case IDM_CHDIR:
        modal(CD_DlgProc, "FTCD", 0);
        // The dialog's result is not looked at: the title is rebuilt from the current state even
        // if the directory stayed the same.
        UpdateMainTitle();
        break;
    case IDM_MKDIR:
        modal(MkDir_DlgProc, "FTMKDIR");
        break;
    case IDM_BYPASSPRINT:
        // The toggle happens while the argument is evaluated, and its result decides the check
        // mark.
        CheckMenuItem(p.hMenu, IDM_BYPASSPRINT,
                      MF_BYCOMMAND | (TogglePrintBypass() ? MF_CHECKED : MF_UNCHECKED));
        break;
    case IDM_VIEW:
        modal(View_DlgProc, "FTVIEW");
        break;
#endif
    default:
        break;
    }
}

// Handles the ids outside 1100-1119, without the command-running flag. The active display and its
// file system are looked up once here, and the commands that need one of them do nothing when it
// is null.
void run_command(HWND hWnd, UINT id) {
    FILEMGR_STATE& p = Program();
    HWND list = nullptr;
    HGLOBAL hFS = nullptr;
    HWND display = ActiveDisplay(&list, nullptr, &hFS);
    // The low ids are the display buttons. When an operation reports that the connection is gone
    // or timed out, the close is posted as a command of its own, so the display is not destroyed
    // while this call is still on the stack.
    if (id <= IDB_DELETE) {
        const int result = DisplayButtonDispatch(static_cast<int>(id));
        if (result == FSERR_NOTCONN || result == FSERR_TIMEDOUT)
            PostMessageA(hWnd, WM_COMMAND, IDB_CLOSE, 0);
        return;
    }
    switch (id) {
    case IDB_CLOSE:
        // A close that arrives during a file command is dropped, not postponed, because that
        // command may be using the display.
        if (!p.bCommandRunning) close_active_display();
        return;
    case IDM_COPYNAMES:
        if (CopyFileNamesToClipboard() < 0) ErrorBox(hWnd, IDS_CLIPFAILED, 0);
        return;
    case IDM_COPYNAMESFILE:
        if (CopyFileNamesToFile() < 0) ErrorBox(hWnd, IDS_FILECOPYFAILED, 0);
        return;
    case IDM_SELECTALL:
        if (SelectAllFiles() < 0) ErrorBox(hWnd, IDS_SELECTALLFAILED, 0);
        return;
    case IDM_BRIEF:
        if (display) SetBriefView(display);
        return;
    case IDM_DETAILED:
        if (display) SetDetailedView(display, true);
        return;
    case IDM_SORTNAME:
    case IDM_SORTTYPE:
        if (display) SetSortOrder(display, id == IDM_SORTNAME);
        return;
    case IDM_VIEWALL:
        // The pattern has to go before the refresh, or the new listing would still be made with
        // it.
        set_pattern_none();
        refresh_active(3);
        return;
    case IDM_VIEWPARTIAL:
        if (display) ModalDialog(Partial_DlgProc, "FTPARTIAL", hWnd, 0);
        return;
    case IDM_REFRESH:
        refresh_active(3);
        return;
    case IDM_UPDATEDIR:
        update_directory();
        return;
    case IDM_PROTOCOLWND:
        // Works as a toggle: the present state of the protocol window is asked for and its
        // opposite requested.
        if (hFS) ShowFTPProtocolWnd(IsFTPProtocolWnd(hFS) ? 0 : 1, hFS);
        return;
    case IDM_DISPLAYOPTIONS:
        ModalDialog(DisplayOpt_DlgProc, "DISPLAYOPTIONS", hWnd, 0);
        return;
    case IDM_FONT:
        // After a new font is chosen both displays are laid out again, the inactive one as well.
        if (ChooseListFont(0, fonts_ansi_only())) {
            if (display) LayoutDisplay(display, 1);
            if (HWND other = OtherDisplay(nullptr)) LayoutDisplay(other, 1);
        }
        return;
    case IDM_TRANSFEROPTIONS:
        if (hFS) FSOption(hFS);
        return;
#ifdef ZLKFMG32_HAVE_OPERATIONS
    case IDM_COPYOPTIONS:
        ModalDialog(CopyOpt_DlgProc, "COPYOPTIONS", hWnd, 0);
        return;
    case IDM_DELETEOPTIONS:
        ModalDialog(DeleteOptionsDP, "DELOPTIONS", hWnd, 0);
        return;
#endif
#ifdef ZLKFMG32_HAVE_PROFILES
    case IDM_FTPPROFILE:
        OpenModeless("FTPPROFILE", FTPProfileProc);
        return;
    case IDM_LOCALPROFILE:
        ModalDialog(DOSProfileProc, "DOSPROFILE", hWnd, 0);
        return;
#endif
    case IDM_USINGHELP: {
        char path[260];
        // If no help path is found, the bare file name is used and WinHelp is left to locate it.
        if (GetHelpPathKVT("ZLKFMG32.HLP", path, sizeof path) <= 0) lstrcpyA(path, "ZLKFMG32.HLP");
        WinHelpA(hWnd, path, HELP_HELPONHELP, 0);
        p.bHelpUsed = true;
        return;
    }
    case IDM_ABOUT: {
        HMODULE modules[1] = {p.hResources};
        ProAboutKVT(hWnd, modules, 1, "ZelkorFiler");
        return;
    }
    default:
        // These five ids serve directly as help context numbers. Other unknown ids are ignored.
        if (id >= 1171 && id <= 1175) ShowHelp(id);
        return;
    }
}

// The toggle-click flag is cleared first, for ids outside the file commands, even if the command
// then only shows help. In help mode the command is explained and not carried out, and the mode
// ends with it: id 1100 shows topic 4444 and opens no dialog.
void on_command(HWND hWnd, UINT id) {
    FILEMGR_STATE& p = Program();
    if (id < 1100 || id > 1119) {
        HWND display = ActiveDisplay(nullptr, nullptr, nullptr);
        if (LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr) {
            s->flags &= static_cast<WORD>(~DSF_TOGGLECLICK);
            UnlockDisplayState(display);
        }
    }
    if (p.bHelpMode) {
        p.bHelpMode = false;
        ShowHelp(MenuHelpContext(id));
        return;
    }
    if (id >= 1100 && id <= 1119) {
        // The dialogs of a file command dispatch messages, so a lost-connection message can arrive
        // in the middle of one. The flag makes close_lost_display wait, and it must be cleared
        // before the call below, which would otherwise return at once.
        p.bCommandRunning = true;
        run_file_command(id);
        p.bCommandRunning = false;
        close_lost_display();
        return;
    }
    run_command(hWnd, id);
}

// A current directory on a removable drive or a CD-ROM would keep that drive busy after the
// program ends: the first other drive becomes current.
void leave_removable_drive() {
    char current[MAX_PATH] = {};
    // A current directory without a drive letter, such as a network path that starts with two
    // backslashes, is left as it is.
    if (GetCurrentDirectoryA(sizeof current, current) == 0 || current[1] != ':') return;
    const char root[4] = {current[0], ':', '\\', 0};
    const UINT type = GetDriveTypeA(root);
    if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM) return;
    for (char letter = 'A'; letter <= 'Y'; ++letter) {
        const char candidate[4] = {letter, ':', '\\', 0};
        const UINT t = GetDriveTypeA(candidate);
        if (t == DRIVE_REMOVABLE || t == DRIVE_CDROM) continue;
        const char drive[3] = {letter, ':', 0};
        SetCurrentDirectoryA(drive);
        return;
    }
}

void on_destroy(HWND hWnd) {
    FILEMGR_STATE& p = Program();
    // The menu is detached before it is destroyed, since a window destroys the menu still attached
    // to it. The null handle then tells later code that there is no menu.
    SetMenu(hWnd, nullptr);
    DestroyMenu(p.hMenu);
    p.hMenu = nullptr;
    if (!IsIconic(hWnd) && !IsZoomed(hWnd)) {
        leave_removable_drive();
        RECT r;
        // Only the rectangle of a window in its normal state is stored. A minimized or maximized
        // window leaves the stored one unchanged.
        GetWindowRect(hWnd, &r);
        LwritewindowsizeKVT(FILEMGR_CAPTION, r.left, r.top, r.right, r.bottom, 0);
    }
    (void)p;
    PostQuitMessage(0);
}

} // namespace

// Only records the loss and posts a message, because the caller may still be working with the
// display. The slots and CloseDisplay deal in frames, so the parent of the display window is what
// gets recorded.
void ConnectionLost(HWND hDisplay) {
    FILEMGR_STATE& p = Program();
    p.hLostFrame = GetParent(hDisplay);
    PostMessageA(p.hMain, FMWM_CONNECTION_LOST, 0, 0);
}

// Runs each time a popup is about to open, so nothing else has to keep these items current when
// the selection changes. The cases follow the order of the popups in the menu bar, and moving a
// popup means renumbering them.
void EnableMenuPopup(HMENU hPopup, int nPosition) {
    FILEMGR_STATE& p = Program();
    const bool open = p.nOpenFileSystems > 0;
    const int selected = active_selected();
    auto set = [&](UINT id, bool on) {
        EnableMenuItem(hPopup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    HGLOBAL hFS = nullptr;
    ActiveDisplay(nullptr, nullptr, &hFS);
    const bool ftp = hFS && FileSystemKind(hFS) == FS_KIND_FTP;
    switch (nPosition) {
    // The information item has its own rule: with nInfoButtonState 0 it follows the selection, 1
    // forces it on, and another value forces it off.
    case 0: {
        set(IDM_OPENREMOTE, p.nOpenFileSystems <= 1);
        set(IDM_OPENLOCAL, p.nOpenFileSystems <= 1);
        for (UINT id : {IDM_CLOSEFS, IDM_STATUS, IDM_CHDIR, IDM_MKDIR}) set(id, open);
        // Copying needs a source and a target. With one file system open and three entries
        // selected, delete is enabled but both copy items stay gray.
        for (UINT id : {IDM_COPY, IDM_COPYNEWNAME})
            set(id, p.nOpenFileSystems == 2 && selected > 0);
        for (UINT id : {IDM_DELETE, IDM_RENAME, IDM_SEARCH, IDM_VIEW})
            set(id, open && selected > 0);
        set(IDM_PRINT, open && selected > 0 && !SelectionHasDirectory(nullptr));
        set(IDM_GETINFO,
            p.nInfoButtonState == 0 ? (open && selected > 0) : p.nInfoButtonState == 1);
        break;
    }
    case 1: {
        set(IDM_COPYNAMES, open && selected > 0);
        set(IDM_COPYNAMESFILE, open && selected > 0);
        set(IDM_SELECTALL, open && !(active_flags() & DSF_ALLSELECTED));
        break;
    }
    case 2: {
        // Relies on consecutive ids: an id added inside this range is enabled here too. The
        // protocol window item follows the loop, so its stricter FTP condition has the last word.
        for (UINT id = IDM_BRIEF; id <= IDM_UPDATEDIR; ++id) set(id, open);
        set(IDM_PROTOCOLWND, ftp);
        CheckMenuItem(hPopup, IDM_PROTOCOLWND,
                      MF_BYCOMMAND | (ftp && IsFTPProtocolWnd(hFS) ? MF_CHECKED : MF_UNCHECKED));
        bool pattern = false;
        const WORD flags = active_flags(&pattern);
        auto check = [&](UINT id, bool on) {
            CheckMenuItem(hPopup, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
        };
        // Each pair is derived from a single value, so exactly one item of each pair is checked.
        check(IDM_SORTNAME, flags & DSF_BYNAME);
        check(IDM_SORTTYPE, !(flags & DSF_BYNAME));
        check(IDM_DETAILED, flags & DSF_DETAILED);
        check(IDM_BRIEF, !(flags & DSF_DETAILED));
        check(IDM_VIEWPARTIAL, pattern);
        check(IDM_VIEWALL, !pattern);
        break;
    }
    case 3:
        set(IDM_TRANSFEROPTIONS, ftp);
        break;
    default:
        break;
    }
}

// Returns the operation's result, from which run_command decides whether to close the display. The
// name list belongs to this function and is freed at the end, except after a rename. Without a
// usable list the user is told and the result is 0, so nothing is closed.
int DisplayButtonDispatch(int nButton) {
    FILEMGR_STATE& p = Program();
    if (p.hSplitter) SetFocus(p.hSplitter);
    HWND list = nullptr;
    HGLOBAL hFS = nullptr;
    ActiveDisplay(&list, nullptr, &hFS);
    HGLOBAL names = nullptr;
    if (!list || SelectedNameList(&names, list) < 0 || !names) {
        // A list handed back along with a failure still has to be freed.
        if (names) DeleteNameList(names);
        InfoBox(p.hMain, MAKEINTRESOURCEA(IDS_NONAMELIST));
        return 0;
    }
    int result = 0;
#ifdef ZLKFMG32_HAVE_OPERATIONS
    switch (nButton) {
    case IDB_VIEW:
        result = ViewNames(names, hFS);
        if (result < 0) refresh_active(4);
        break;
    case IDB_INFO:
        result = InfoNames(names, hFS);
        break;
    case IDB_PRINT:
        result = PrintNames(names, hFS);
        break;
    case IDB_RENAME:
        result = RenameNames(names, hFS);
        // The list is not to be freed here after a rename, and the null keeps the common clean-up
        // below away from it.
        names = nullptr;
        break;
    case IDB_COPY:
        result = CopyNamesToOtherDisplay(names, hFS);
        break;
    case IDB_DELETE:
        // The delete refreshes the display and reports a failure in the server's words.
        result = DeleteNames(names, hFS);
        break;
    default:
        break;
    }
#else
    (void)nButton;
    (void)hFS;
#endif
    if (names) DeleteNameList(names);
    return result;
}

LRESULT CALLBACK FTWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    FILEMGR_STATE& p = Program();
    switch (uMsg) {
    case WM_CREATE:
        // The menu comes from the resource library, so hResources must be set before the main
        // window is created.
        p.hMenu = LoadMenuA(p.hResources, "ZelkorFiler");
        SetMenu(hWnd, p.hMenu);
        return 0;
    case WM_CLOSE: {
        // The active display goes first. If a frame is active after that, the buttons are brought
        // up to date and it is closed too. The loop then takes the slots still in use, so no
        // display outlives the main window.
        if (HWND frame = p.hActiveFrame) {
            CloseDisplay(frame);
            if (p.hActiveFrame) {
                update_for_new_active();
                CloseDisplay(p.hActiveFrame);
            }
        }
        for (const DISPLAY_SLOT& slot : p.slots)
            if (slot.in_use) CloseDisplay(slot.frame);
        DestroyWindow(hWnd);
        return 0;
    }
    case WM_DESTROY:
        on_destroy(hWnd);
        return 0;
    case WM_SIZE:
        // WM_SIZE already arrives while the window is being created, and nothing is placed until
        // the flag is set.
        if (p.bSizingEnabled) PlaceButtonsAndSplitter(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        // The remembered window may have been destroyed in the meantime, so its handle is checked
        // before it gets the focus.
        if (p.hFocusWindow && IsWindow(p.hFocusWindow)) SetFocus(p.hFocusWindow);
        return 0;
    case WM_SETCURSOR: {
        const int hit = LOWORD(lParam);
        // The wait cursor covers the client area, menu and scroll bars. The other parts, such as
        // the borders, keep their default cursor.
        if ((hit == HTCLIENT || hit == HTMENU || hit == HTHSCROLL || hit == HTVSCROLL ||
             hit == HTNOWHERE) &&
            (p.nBusyState == BUSY_READING || p.nBusyState == BUSY_OPERATION)) {
            SetCursor(p.hWaitCursor);
            return TRUE;
        }
        DefWindowProcA(hWnd, uMsg, wParam, lParam);
        return TRUE;
    }
    case WM_SYSCOLORCHANGE:
        if (p.b3dControls) Ctl3d_ColorChange();
        return 0;
    case WM_INITMENUPOPUP:
        // A nonzero high word means the window's own system menu, whose positions must not be
        // taken for those of the main menu.
        if (!HIWORD(lParam)) EnableMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam));
        return 0;
    case WM_MENUSELECT:
        if (p.nBusyState == BUSY_OPERATION) {
            const UINT item = LOWORD(wParam);
            // During an operation the system commands, which start at 0xF000, keep their default
            // handling. The flag carries this decision to the WM_ENTERIDLE messages that follow
            // while the menu is open.
            if (item >= 0xF000 || item == 3096 || item == 0) {
                p.bMenuSelectPassed = true;
                return DefWindowProcA(hWnd, uMsg, wParam, lParam);
            }
            p.bMenuSelectPassed = false;
            return 0;
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_ENTERIDLE:
        if (p.nBusyState == BUSY_OPERATION) {
            if (p.bMenuSelectPassed) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
            HWND active = GetActiveWindow();
            // The focus returns to the operation window only if that window or the main window is
            // active, so another active window is not robbed of it.
            if (p.hOperationWindow && (active == p.hOperationWindow || active == hWnd))
                SetFocus(p.hOperationWindow);
            return 0;
        }
        // A negative key state means that F1 is down while a menu waits. The posted Return makes
        // the menu choose its highlighted item, and that command reaches on_command with help mode
        // set.
        if (wParam == MSGF_MENU && GetKeyState(VK_F1) < 0) {
            p.bHelpMode = true;
            PostMessageA(hWnd, WM_KEYDOWN, VK_RETURN, 0);
        }
        return 0;
    case WM_COMMAND:
        on_command(hWnd, LOWORD(wParam));
        return 0;
    case FTPWM_HELP:
        ShowHelp(static_cast<DWORD>(lParam));
        return 0;
    case FMWM_CONNECTION_LOST:
        close_lost_display();
        return 0;
    case FTPWM_PROTOCOL_WINDOW:
        // PumpMessages offers its messages to this window as a dialog, and OpenModeless refuses a
        // second dialog while it exists. A null handle ends both.
        p.hRoutedModeless = reinterpret_cast<HWND>(wParam);
        return 0;
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}
