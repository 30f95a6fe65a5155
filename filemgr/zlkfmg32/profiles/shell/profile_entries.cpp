// The profile entries the shell calls: FTP profiles read into and written from the OPENFS
// working values, the local profile's drives, and the profile open dialog.
#include "profile_entries.h"

#include "message_texts.h"
#include "profile_files.h"

#include "operations_api.h"
#include "program_state.h"

#include "win/commdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zlkfmg32 {

// Moves profile data between files and the OPENFS working values. Reading goes from ReadFtpProfile
// through fields_of and usable_password to settings_from_fields; writing turns the settings back
// into fields for write_ftp_profile. The password policy is fetched from the program's settings on
// each call, so a changed setting applies to the next read or write. The entries at the end check
// their pointers first and report failure by return value.
PasswordPolicy shell_password_policy() {
    const FILEMGR_SETTINGS& s = Program().settings;
    return {s.nAllowProfilePassword != 0, s.nSaveLastUsedPassword != 0};
}

// Clears all of `out` first, so nothing from an earlier profile survives. snprintf cuts a text
// that is too long and still terminates it.
void settings_from_fields(const FtpProfileFields& f, OPEN_SETTINGS& out, bool highest) {
    out = OPEN_SETTINGS{};
    std::snprintf(out.szHost, sizeof out.szHost, "%s", f.host.c_str());
    std::snprintf(out.szUser, sizeof out.szUser, "%s", f.user.c_str());
    std::snprintf(out.szPassword, sizeof out.szPassword, "%s", f.password.c_str());
    std::snprintf(out.szAccount, sizeof out.szAccount, "%s", f.account.c_str());
    std::snprintf(out.szDirectory, sizeof out.szDirectory, "%s", f.directory.c_str());
    const RemoteOsBit* os =
        highest ? highest_os_bit(f.remote_os_bit) : lowest_os_bit(f.remote_os_bit);
    // A profile whose bits match no known system falls back to autodetection.
    out.nOSType = os ? os->type : FSOS_AUTODETECT;
    out.dwOptions = f.options;
    out.bConnectOnly = f.connect_only ? 1 : 0;
    out.nCharSet = f.code_set;
    out.nPort = f.port;
}

FtpProfileFields fields_from_settings(const OPEN_SETTINGS& s) {
    FtpProfileFields f;
    f.host = s.szHost;
    f.user = s.szUser;
    f.password = s.szPassword;
    f.account = s.szAccount;
    // The directory is read no further than its array, so one that fills all its bytes needs no
    // terminator.
    f.directory = std::string(s.szDirectory, strnlen(s.szDirectory, sizeof s.szDirectory));
    const WORD bit = os_bit_of_type(s.nOSType);
    // A system type without a bit of its own is stored as 0x0100, so the field is never zero.
    f.remote_os_bit = bit ? bit : 0x0100;
    f.options = s.dwOptions;
    f.connect_only = s.bConnectOnly != 0;
    // The field is one byte wide: 255 is kept, while 256 or -1 becomes 0 instead of wrapping.
    f.code_set = BYTE(s.nCharSet >= 0 && s.nCharSet < 256 ? s.nCharSet : 0);
    f.port = WORD(s.nPort > 0 && s.nPort < 65536 ? s.nPort : kDefaultFtpPort);
    return f;
}

// The result only points at `file`, `name`, `directory` and `title`, so all four must outlive the
// dialog call. `file` must hold a terminated string beforehand, because the dialog shows it as the
// initial name.
OPENFILENAMEA profile_file_dialog(HWND owner, char (&file)[260], char (&name)[260],
                                  const std::string& directory, const char* title, DWORD flags) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // The filter list ends with two zero bytes; the literal's own terminator supplies the second.
    ofn.lpstrFilter = "Profiles (*.PRF)\0*.PRF\0All Files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = name;
    ofn.nMaxFileTitle = sizeof name;
    ofn.lpstrInitialDir = directory.c_str();
    ofn.lpstrTitle = title;
    ofn.Flags = flags;
    return ofn;
}

bool choose_profile(HWND owner, std::string& path, std::string& title, FTP_PROFILE& record) {
    const std::string directory = profile_directory();
    while (true) {
        // Both buffers start empty on every round, so a refused name is not offered again.
        char file[260] = {};
        char name[260] = {};
        OPENFILENAMEA ofn = profile_file_dialog(owner, file, name, directory, "Open Profile",
                                                OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                                                    OFN_HIDEREADONLY | OFN_EXPLORER);
        if (!GetOpenFileNameA(&ofn)) return false;
        if (ReadFtpProfile(owner, file, &record)) {
            path = file;
            title = name;
            return true;
        }
        // A refused file keeps the choice open.
        MessageBoxA(owner, "Profile not found!", kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
    }
}

} // namespace zlkfmg32

using namespace zlkfmg32;

int ReadFtpProfileSettings(HWND hOwner, LPCSTR lpPath, OPEN_SETTINGS* lpOut) {
    if (!lpPath || !lpOut) return 0;
    const std::string path = with_profile_extension(lpPath);
    FTP_PROFILE record{};
    if (!ReadFtpProfile(hOwner, path.c_str(), &record)) return 0;
    FtpProfileFields fields = fields_of(record);
    fields.password = usable_password(fields, shell_password_policy());
    settings_from_fields(fields, *lpOut, false);
    return 1;
}

// bWithPassword replaces only the save setting in a local copy of the policy. AllowProfilePassword
// still applies, so a password is not stored while that is off.
int WriteLastUsedProfile(LPCSTR lpPath, const OPEN_SETTINGS* lpSettings, int bWithPassword) {
    if (!lpPath || !lpSettings) return -1;
    PasswordPolicy policy = shell_password_policy();
    policy.save_last_used_password = bWithPassword != 0;
    return write_ftp_profile(Program().hMain, lpPath, fields_from_settings(*lpSettings), false,
                             policy);
}

int ReadLocalProfileDrives(LPCSTR lpPath, LPSTR lpDrives, int nSize) {
    if (!lpPath || !lpDrives || nSize <= 0) return -1;
    DOS_PROFILE record{};
    if (!ReadDosProfile(Program().hMain, lpPath, &record)) return -1;
    const std::string letters = drive_letters_of(record);
    // One byte is kept for the terminator: letters "cd" with nSize 2 give "c" and a return value
    // of 1.
    const int count = std::min<int>(int(letters.size()), nSize - 1);
    std::memcpy(lpDrives, letters.data(), std::size_t(count));
    lpDrives[count] = 0;
    return count;
}

int LoadProfileDialog(HWND hOwner, OPEN_SETTINGS* lpOut) {
    if (!lpOut) return 0;
    std::string path, title;
    FTP_PROFILE record{};
    if (!choose_profile(hOwner, path, title, record)) return 0;
    FtpProfileFields fields = fields_of(record);
    fields.password = usable_password(fields, shell_password_policy());
    // Unlike ReadFtpProfileSettings, this takes the highest system bit: 0x0004 and 0x0008 together
    // give the type of 0x0008 here.
    settings_from_fields(fields, *lpOut, true);
    const std::string caption = format_message(message_string(kStrOpenFsCaption), title);
    SetWindowTextA(hOwner, caption.c_str());
    return 1;
}
