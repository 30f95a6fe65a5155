// Start-up (the settings file check, the window classes, the main window, the settings, the
// buttons, the splitter, the displays and the start-up opening), the message loop and the exit
// clean-up.
#include "display.h"
#include "file_types.h"
#include "list_fonts.h"
#include "opening.h"
#include "operations_api.h"
#include "program_state.h"
#include "resource_ids.h"
#include "shell.h"
#include "viewer_associations.h"
#include "splitter.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"

#include <string>

// Takes the program from launch to exit: FileManagerStart builds the state and windows,
// FileManagerRun pumps messages, and FileManagerFinish releases what is left, with all three
// sharing the state that Program() returns. Start resets that state first, so nothing may be
// stored in it earlier. The settings file check and the window classes come before the main
// window, and the splitter must exist before the display frames. Early failures free the libraries
// and return false, while a failure to make the buttons, splitter or frames posts WM_CLOSE and
// returns true, so the message loop does the closing.
bool RegisterDisplayClasses(HINSTANCE instance);
bool CreateDisplayFrames(void);

namespace {

// The backslash is added only when missing, so "C:\" gives "C:\KVTPRO.ini" and "C:\WINDOWS" gives
// "C:\WINDOWS\KVTPRO.ini". The file is looked up by its attributes and not opened.
bool settings_file_exists() {
    char dir[260] = {};
    GetWindowsDirectoryA(dir, sizeof dir);
    std::string path = dir;
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += "KVTPRO.ini";
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void read_settings() {
    FILEMGR_SETTINGS& s = Program().settings;
    s.nNameLength[0] = ReadSettingInt(IDS_NAMELENGTH1, 15);
    s.nNameLength[1] = ReadSettingInt(IDS_NAMELENGTH2, 15);
    s.nShowFileTypes = ReadSettingInt(IDS_SHOWFILETYPES, 0);
    s.nAutoRename = ReadLocalSettingInt(IDS_AUTORENAME, 0);
    s.nOverwrite = ReadLocalSettingInt(IDS_OVERWRITE, 1);
    s.nRecursiveCopy = ReadLocalSettingInt(IDS_RECURSIVECOPY, 0);
    s.nSaveLastUsedPassword = ReadSettingInt(IDS_SAVELASTUSEDPASSWORD, 0);
    s.nRecursiveDelete = ReadLocalSettingInt(IDS_RECURSIVEDELETE, 0);
    s.nConfirmFileDelete = ReadLocalSettingInt(IDS_CONFIRMFILEDELETE, 1);
    s.nConfirmDirDelete = ReadLocalSettingInt(IDS_CONFIRMDIRDELETE, 1);
    s.nAllowProfilePassword = ReadGlobalSettingInt(IDS_ALLOWPROFILEPASSWORD, 1);
    // Keeps both name widths within 10 to 255, the range DisplayOpt_DlgProc also applies: a stored
    // 5 becomes 10 and 300 becomes 255.
    for (int& width : s.nNameLength) width = width < 10 ? 10 : (width > 255 ? 255 : width);
}

void load_bitmaps() {
    FILEMGR_STATE& p = Program();
    // The bitmap names are seven consecutive strings from IDS_TYPE_FIRST, so those ids must stay
    // contiguous and in the order of hTypeBitmaps.
    for (int i = 0; i < 7; ++i) {
        char name[32];
        LoadProgramString(static_cast<UINT>(IDS_TYPE_FIRST + i), name, sizeof name);
        CharUpperA(name);
        p.hTypeBitmaps[i] = LoadBitmapA(p.hInstance, name);
    }
    // The last bitmap sets the column for them all: its width plus a quarter as a gap, so 16
    // pixels give a column of 20.
    if (HBITMAP binary = p.hTypeBitmaps[6]) {
        BITMAP bm{};
        GetObjectA(binary, sizeof bm, &bm);
        p.fonts.nBitmapColumn = bm.bmWidth + bm.bmWidth / 4;
        p.fonts.nBitmapHeight = bm.bmHeight;
    } else {
        p.fonts.nBitmapColumn = 0;
        // The value 2 marks the type bitmaps as unavailable; DisplayOpt_DlgProc then disables its
        // check box and leaves the setting unsaved.
        p.settings.nShowFileTypes = 2;
    }
}

// The profile directory; false when [Paths] PROFILE is present but names no directory.
bool find_profile_directory() {
    FILEMGR_STATE& p = Program();
    char paths[1024] = {};
    const int length = GetKeyStringKVT("PROFILE", paths, sizeof paths);
    std::string dir;
    if (length > 0) {
        // Takes the first entry of a ";" list: "C:\A;D:\B" gives "C:\A". Without a ";" find
        // returns npos and substr keeps the whole text; a value that begins with ";" gives an
        // empty entry and fails the start.
        dir = std::string(paths).substr(0, std::string(paths).find(';'));
        if (dir.empty()) return false;
    } else {
        char windows[260] = {};
        GetWindowsDirectoryA(windows, sizeof windows);
        dir = windows;
    }
    lstrcpynA(p.szProfileDir, dir.c_str(), sizeof p.szProfileDir);
    lstrcpynA(p.szOpenDialogDir, dir.c_str(), sizeof p.szOpenDialogDir);
    return true;
}

bool register_classes(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FTWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "ZelkorFiler");
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = FILEMGR_CAPTION;
    if (!RegisterClassA(&wc)) return false;
    return RegisterDisplayClasses(instance) && RegisterSplitterClasses(instance);
}

// Undoes the library loading for a start that fails. Ctl3d is unregistered only if b3dControls
// records that it was loaded, and before its DLL is unloaded.
void free_libraries() {
    FILEMGR_STATE& p = Program();
    FreeResourcesKVT(p.hInstance, p.hResources);
    if (p.b3dControls) {
        Ctl3d_Unregister(p.hInstance);
        UnloadCtl3dv2DLL();
    }
}

} // namespace

bool FileManagerStart(HINSTANCE hInstance, LPCSTR lpCommandLine, int nCmdShow) {
    FILEMGR_STATE& p = Program();
    // Clears every handle and flag, so the later tests for null handles and for b3dControls don't
    // see values from before this start.
    p = FILEMGR_STATE{};
    p.hInstance = hInstance;
    p.nBusyState = BUSY_IDLE;
    p.hResources = GetResourcesKVT("RIDIV32.DLL", hInstance);
    if (LoadCtl3dv2DLL() == 1) {
        p.b3dControls = 1;
        Ctl3d_Register(hInstance);
        Ctl3d_AutoSubclass(hInstance);
    }
    // Whichever program starts first on a fresh root makes the settings file; 147 is for a root
    // where it cannot be made.
    if (!EnsureSettingsKVT() || !settings_file_exists()) {
        char text[256];
        LoadProgramString(IDS_REINSTALL, text, sizeof text);
        MessageBoxA(nullptr, text, FILEMGR_CAPTION, MB_OK | MB_ICONEXCLAMATION);
        free_libraries();
        return false;
    }
    AddDefaultViewerAssociations();
    p.hPathArrowCursor = LoadCursorA(p.hResources, "PathArrow");
    if (!p.hPathArrowCursor) p.hPathArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    GetLocalPathKVT(p.szLocalSettings, sizeof p.szLocalSettings);
    GetGlobalPathKVT(p.szGlobalSettings, sizeof p.szGlobalSettings);
    if (!register_classes(hInstance)) {
        free_libraries();
        return false;
    }
#ifdef ZLKFMG32_HAVE_OPERATIONS
    LendOperationsToDisplays();
#endif
    // Without a saved place the window takes its first size (500 by 300) at the desktop's next
    // default place, clear of the programs started before it.
    RECT r{CW_USEDEFAULT, CW_USEDEFAULT, 505, 305};
    LgetwindowsizeKVT(FILEMGR_CAPTION, &r, 0);
    // A coordinate still at CW_USEDEFAULT means no place was saved. The size is then given as
    // plain numbers, because 505 less CW_USEDEFAULT (the lowest int) would overflow.
    const bool saved = r.left != CW_USEDEFAULT && r.top != CW_USEDEFAULT;
    p.hMain = CreateWindowExA(0, FILEMGR_CAPTION, "", WS_OVERLAPPEDWINDOW,
                              saved ? int(r.left) : CW_USEDEFAULT, saved ? int(r.top) : 0,
                              saved ? int(r.right - r.left) : 500,
                              saved ? int(r.bottom - r.top) : 300, nullptr, nullptr, hInstance,
                              nullptr);
    if (!p.hMain) {
        free_libraries();
        return false;
    }
    p.hWaitCursor = LoadCursorA(nullptr, IDC_WAIT);
    p.hArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    ShowWindow(p.hMain, nCmdShow);

    p.hAccel = LoadAcceleratorsA(p.hResources, "ZelkorFiler");
    p.nScrollArrowWidth = GetSystemMetrics(SM_CXHSCROLL);
    p.nScrollArrowHeight = GetSystemMetrics(SM_CYHSCROLL);
    ComputeButtonLayout();
    // Must run before load_bitmaps, which may set nShowFileTypes to 2; reading the settings
    // afterwards would overwrite that mark.
    read_settings();
    load_bitmaps();
    if (!find_profile_directory()) {
        char text[256];
        LoadProgramString(IDS_REINSTALL, text, sizeof text);
        MessageBoxA(nullptr, text, FILEMGR_CAPTION, MB_OK | MB_ICONEXCLAMATION);
        // The main window already exists here, unlike in the earlier failures, so it is destroyed
        // before the libraries are freed.
        DestroyWindow(p.hMain);
        free_libraries();
        return false;
    }
    BuildFileTypeTable();

    if (!CreateButtons() || !(p.hSplitter = CreateSplitter(p.hMain, IDC_SPLITTER))) {
        ErrorBox(p.hMain, IDS_INITFAILED, 0);
        // Returning true after posting WM_CLOSE lets FileManagerRun deliver the message, so the
        // window closes by its usual path.
        PostMessageA(p.hMain, WM_CLOSE, 0, 0);
        return true;
    }
    SubclassButtons();
    CreateDefaultListFonts();
    if (!CreateDisplayFrames()) {
        ErrorBox(p.hMain, IDS_INITFAILED, 0);
        PostMessageA(p.hMain, WM_CLOSE, 0, 0);
        return true;
    }
    p.bSizingEnabled = true;
    RECT client;
    GetClientRect(p.hMain, &client);
    // The main window got its size before its children existed, so WM_SIZE is sent again by hand
    // with the current client size, once bSizingEnabled is set.
    SendMessageA(p.hMain, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    for (HWND button : p.hButtons) ShowWindow(button, SW_SHOWNA);
    ShowWindow(p.hSplitter, SW_SHOWNA);
    UpdateMainTitle();
    OpenStartUpFileSystems(p.hMain, lpCommandLine);
    // The opening has run in between, so the splitter is tested again before it takes the focus.
    // Its border passes keys on to the active frame.
    if (p.hSplitter && IsWindow(p.hSplitter)) {
        p.hFocusWindow = p.hSplitter;
        SetFocus(p.hSplitter);
    }
    return true;
}

int FileManagerRun(void) {
    FILEMGR_STATE& p = Program();
    MSG msg;
    // The test for above 0 ends the loop both on WM_QUIT, which gives 0, and on an error, which
    // gives -1.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // The modeless dialog sees a message before the accelerators do; otherwise keys meant for
        // the dialog could be turned into main window commands.
        if (p.hRoutedModeless && IsWindow(p.hRoutedModeless) &&
            IsDialogMessageA(p.hRoutedModeless, &msg))
            continue;
        if (p.hMain && p.hAccel && TranslateAcceleratorA(p.hMain, p.hAccel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void FileManagerFinish(void) {
    FILEMGR_STATE& p = Program();
    DeleteListFonts();
    // The loop works on references so that each handle is cleared in the state itself, and a
    // deleted bitmap can't be deleted twice.
    for (HBITMAP& bitmap : p.hTypeBitmaps) {
        if (bitmap) DeleteObject(bitmap);
        bitmap = nullptr;
    }
    if (p.bHelpUsed) {
        char path[260];
        // Without a help path the bare file name is used, so that HELP_QUIT is still sent.
        if (GetHelpPathKVT("ZLKFMG32.HLP", path, sizeof path) <= 0) lstrcpyA(path, "ZLKFMG32.HLP");
        WinHelpA(p.hMain, path, HELP_QUIT, 0);
    }
#ifdef ZLKFMG32_HAVE_OPERATIONS
    DeleteViewTemporaries();
#endif
    FreeResourcesAndWinsockKVT(p.hInstance, p.hResources);
    if (p.b3dControls) {
        Ctl3d_Unregister(p.hInstance);
        UnloadCtl3dv2DLL();
    }
    FreeFileTypeTable();
}
