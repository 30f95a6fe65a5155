// The shell's side of the file operations and profiles libraries: what the libraries need of
// the shell (windows, resources, busy state, progress window, display refresh), and the
// button operations, menu commands and profile readings of the shell carried out through them.
#include "display.h"
#include "list_window.h"
#include "operations_api.h"
#include "program_state.h"
#include "resource_ids.h"

#include "win/kernel.h"
#include "win/shellapi.h"

#include <cstring>
#include <string>

#ifdef ZLKFMG32_HAVE_OPERATIONS
#include "copy_run.h"
#include "delete_run.h"
#include "operation_host.h"
#include "progress.h"
#include "view_files.h"
#endif
#ifdef ZLKFMG32_HAVE_PROFILES
#include "profile_files.h"
#include "profile_formats.h"
#endif

namespace {

[[maybe_unused]] int refresh_side(bool active, int mode) {
    HWND display = active ? ActiveDisplay(nullptr, nullptr, nullptr) : OtherDisplay(nullptr);
    if (!display) return 0;
    if (LPDISPLAY_STATE s = LockDisplayState(display)) {
        FreeDisplayEntries(s);
        UnlockDisplayState(display);
    }
    return RefreshDisplay(display, mode);
}

[[maybe_unused]] void select_named_entry(const char* name) {
    HWND list = nullptr;
    HWND display = ActiveDisplay(&list, nullptr, nullptr);
    LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr;
    if (!s) return;
    int found = -1;
    if (s->hEntryIndex && s->hEntries) {
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(s->hEntryIndex));
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(s->hEntries));
        for (int i = 0; i < array->wCount && found < 0; ++i) {
            DIR_ENTRY* e = EntryOfIndex(array, index[i]);
            if (lstrcmpA(static_cast<LPCSTR>(GlobalLock(e->hName)), name) == 0) found = i;
            GlobalUnlock(e->hName);
        }
        GlobalUnlock(s->hEntries);
        GlobalUnlock(s->hEntryIndex);
    }
    UnlockDisplayState(display);
    if (found >= 0) SelectAndRevealEntry(list, found);
}

} // namespace

#ifdef ZLKFMG32_HAVE_OPERATIONS

void ConnectOperations(void) {
    FILEMGR_STATE& p = Program();
    zlkfmg32::OperationHost& host = zlkfmg32::operation_host();
    host.main_window = p.hMain;
    host.resources = p.hResources;
    host.set_busy_state = [](int state) { SetBusyState(state); };
    host.set_progress_window = [](HWND window) {
        Program().hOperationWindow = window;
        Program().bCancel = false;
    };
    host.refresh_display = [](zlkfmg32::DisplaySide side, zlkfmg32::RefreshMode mode) {
        return refresh_side(side == zlkfmg32::DisplaySide::Active, static_cast<int>(mode));
    };
    host.change_display_directory = [](const char* directory) {
        HWND list = nullptr;
        if (!ActiveDisplay(&list, nullptr, nullptr) || !directory) return -1;
        HGLOBAL path = GlobalAlloc(GMEM_MOVEABLE, std::strlen(directory) + 1);
        if (!path) return static_cast<int>(FSERR_NOMEM);
        std::strcpy(static_cast<char*>(GlobalLock(path)), directory);
        GlobalUnlock(path);
        return ChangeDisplayDirectory(list, Program().hMain, path);
    };
    host.select_entry = [](const char* name) { select_named_entry(name); };
    zlkfmg32::read_copy_options();
    zlkfmg32::read_delete_options();
}

bool RunOperationCommand(HWND, UINT) {
    return false;
}

void ChangeDirectoryDialog(HWND, LPCSTR) {}

int ViewNames(HGLOBAL hList, HGLOBAL hFS) {
    return zlkfmg32::run_view(hFS, hList);
}
int InfoNames(HGLOBAL, HGLOBAL) {
    return 0;
}
int PrintNames(HGLOBAL, HGLOBAL) {
    return 0;
}

int RenameNames(HGLOBAL hList, HGLOBAL hFS) {
    const int result = zlkfmg32::rename_command(hFS, hList);
    DeleteNameList(hList);
    return result;
}

int CopyNamesToOtherDisplay(HGLOBAL hList, HGLOBAL hFS) {
    HGLOBAL other = nullptr;
    OtherDisplay(&other);
    if (!other) return -1;
    return zlkfmg32::run_copy(hFS, other, hList, true);
}

int DeleteNames(HGLOBAL hList, HGLOBAL hFS) {
    return zlkfmg32::run_delete(hFS, hList);
}

bool HasInfoWindow(HGLOBAL) {
    return false;
}
void CloseInfoWindow(HGLOBAL) {}
void DropFilesOnList(HWND, WPARAM hDrop) {
    DragFinish(reinterpret_cast<HDROP>(hDrop));
}
void DropNamesOnList(HWND, LPARAM) {}
void RegisterDropTarget(HWND) {}
void UnregisterDropTarget(HWND) {}
int TrackDragFromList(HWND, POINT) {
    return 0;
}
void DeleteViewTemporaries(void) {
    zlkfmg32::remove_view_temporaries();
}
bool CharSetLibraryAvailable(void) {
    return false;
}
int CodeSetCount(void) {
    return 0;
}
int CodeSetName(int, LPSTR lpOut, int nSize) {
    if (nSize > 0) lpOut[0] = 0;
    return 0;
}
int WindowsCodeSetIndex(void) {
    return 0;
}

#endif

#ifdef ZLKFMG32_HAVE_PROFILES

int ReadFtpProfileSettings(HWND hOwner, LPCSTR lpPath, OPEN_SETTINGS* lpOut) {
    zlkfmg32::FTP_PROFILE record{};
    const std::string path = zlkfmg32::with_profile_extension(lpPath);
    if (!zlkfmg32::ReadFtpProfile(hOwner, path.c_str(), &record)) return 0;
    const zlkfmg32::FtpProfileFields fields = zlkfmg32::fields_of(record);
    *lpOut = OPEN_SETTINGS{};
    lstrcpynA(lpOut->szHost, fields.host.c_str(), sizeof lpOut->szHost);
    lstrcpynA(lpOut->szUser, fields.user.c_str(), sizeof lpOut->szUser);
    const std::string password =
        zlkfmg32::usable_password(fields, zlkfmg32::read_password_policy());
    lstrcpynA(lpOut->szPassword, password.c_str(), sizeof lpOut->szPassword);
    lstrcpynA(lpOut->szAccount, fields.account.c_str(), sizeof lpOut->szAccount);
    lstrcpynA(lpOut->szDirectory, fields.directory.c_str(), sizeof lpOut->szDirectory);
    const zlkfmg32::RemoteOsBit* os = zlkfmg32::lowest_os_bit(fields.remote_os_bit);
    lpOut->nOSType = os ? os->type : FSOS_OTHER;
    lpOut->dwOptions = fields.options;
    lpOut->bConnectOnly = fields.connect_only ? 1 : 0;
    lpOut->nCharSet = fields.code_set;
    lpOut->nPort = fields.port;
    return 1;
}

int WriteLastUsedProfile(LPCSTR lpPath, const OPEN_SETTINGS* lpSettings, int bWithPassword) {
    zlkfmg32::FtpProfileFields fields;
    fields.host = lpSettings->szHost;
    fields.user = lpSettings->szUser;
    fields.password = lpSettings->szPassword;
    fields.account = lpSettings->szAccount;
    fields.directory = lpSettings->szDirectory;
    fields.remote_os_bit = zlkfmg32::os_bit_of_type(lpSettings->nOSType);
    fields.options = lpSettings->dwOptions;
    fields.connect_only = lpSettings->bConnectOnly != 0;
    fields.code_set = static_cast<BYTE>(lpSettings->nCharSet);
    fields.port = static_cast<WORD>(lpSettings->nPort);
    zlkfmg32::PasswordPolicy policy = zlkfmg32::read_password_policy();
    policy.save_last_used_password = bWithPassword != 0;
    return zlkfmg32::write_ftp_profile(Program().hMain, lpPath, fields, false, policy);
}

int ReadLocalProfileDrives(LPCSTR lpPath, LPSTR lpDrives, int nSize) {
    zlkfmg32::DOS_PROFILE record{};
    if (!zlkfmg32::ReadDosProfile(Program().hMain, lpPath, &record)) return -1;
    const std::string letters = zlkfmg32::drive_letters_of(record);
    lstrcpynA(lpDrives, letters.c_str(), nSize);
    return static_cast<int>(letters.size());
}

int LoadProfileDialog(HWND hOwner, OPEN_SETTINGS* lpOut) {
    char path[256];
    int offset = 0;
    if (!BrowseForFile(hOwner, Program().szOpenDialogDir, path, &offset)) return 0;
    return ReadFtpProfileSettings(hOwner, path, lpOut);
}

#endif
