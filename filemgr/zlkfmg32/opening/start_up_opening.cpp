// The start-up opening: the profiles named on the command line, then the local drives of
// DOSPROF.PRF (or the current directory) while a display is still free, then OPENFS.
#include "opening.h"

#include "display.h"
#include "program_state.h"
#include "resource_ids.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// Fills up to two file systems at start-up, with nOpenFileSystems deciding how far the sequence
// goes. OpenFileSystem raises that count on success, so a failed opening leaves its place to the
// next source. Command-line words pass through locate_profile and open_command_line_profile,
// drives through open_local_drives and open_local. With one profile opened the count is 1, and a
// single drive completes the pair; with two opened, neither the drives nor the dialog are tried.
std::string locate_profile(const std::string& name) {
    // A colon marks a name that already carries its drive, such as C:\HOST.PRF, and it is used as
    // given.
    if (name.find(':') != std::string::npos) return name;
    std::string file = name;
    if (file.find('.') == std::string::npos) file += ".PRF";
    char dir[260] = {};
    if (GetFileLocationKVT(file.c_str(), "PROFILE", dir, sizeof dir) > 0) {
        std::string path = dir;
        if (!path.empty() && path.back() != '\\') path += '\\';
        return path + name;
    }
    return name;
}

void open_command_line_profile(HWND hMain, const std::string& name) {
#ifdef ZLKFMG32_HAVE_PROFILES
    OPEN_SETTINGS s{};
    if (!ReadFtpProfileSettings(hMain, locate_profile(name).c_str(), &s)) {
        InfoBox(hMain, MAKEINTRESOURCEA(IDS_NOTPROFILE));
        return;
    }
    // The password is blanked before the settings are used, so neither the opening nor the stored
    // settings see it when profile passwords are not allowed.
    if (!Program().settings.nAllowProfilePassword) s.szPassword[0] = 0;
#ifndef ZLKFMG32_HAVE_OPERATIONS
    s.nCharSet = 0;
#else
    if (!CharSetLibraryAvailable()) s.nCharSet = 0;
#endif
    // A profile without a host ends here quietly, with no message and nothing opened.
    if (!s.szHost[0]) return;
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_FTP;
    info.bOSType = static_cast<BYTE>(s.nOSType);
    info.dwOptions = s.dwOptions;
    info.wControlPort = static_cast<WORD>(s.nPort);
    info.wCharacterSet = static_cast<WORD>(s.nCharSet);
    HGLOBAL hFS = nullptr;
    if (OpenFileSystem(hMain, &hFS, s.szHost, s.szUser, s.szPassword, s.szAccount, s.szDirectory,
                       &info) < 0)
        return;
    PumpMessages();
    // The settings are stored only once the display has accepted the file system, so a failed
    // display leaves ACTIVE_SETTINGS as it was.
    const int shown = OpenDisplay(hFS, s.bConnectOnly ? 0 : 1);
    if (shown < 0)
        ErrorBox(hMain, IDS_DISPLAYFAILED, shown);
    else
        StoreActiveSettings(hFS, s);
#else
    (void)locate_profile(name);
    InfoBox(hMain, MAKEINTRESOURCEA(IDS_NOTPROFILE));
#endif
}

// Opens one local path and shows it. Failures are reported here and not returned; callers see the
// outcome only through nOpenFileSystems.
void open_local(HWND hMain, const std::string& start_path, UINT failure_message) {
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_LOCAL;
    info.bOSType = FSOS_WIN95;
    HGLOBAL hFS = nullptr;
    const int result = OpenFileSystem(hMain, &hFS, "", "", "", "", start_path.c_str(), &info);
    if (result < 0) {
        ErrorBox(hMain, failure_message, result);
    } else {
        const int shown = OpenDisplay(hFS, 1);
        if (shown < 0) ErrorBox(hMain, IDS_DISPLAYFAILED, shown);
    }
    PumpMessages();
}

void open_local_drives(HWND hMain) {
    FILEMGR_STATE& p = Program();
#ifdef ZLKFMG32_HAVE_PROFILES
    char dir[260] = {};
    std::string path;
    if (GetFileLocationKVT("DOSPROF.PRF", "PROFILE", dir, sizeof dir) > 0) {
        path = dir;
    } else {
        GetWindowsDirectoryA(dir, sizeof dir);
        path = dir;
    }
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += "DOSPROF.PRF";
    std::string drives;
    char letters[32] = {};
    if (ReadLocalProfileDrives(path.c_str(), letters, sizeof letters) >= 0) {
        drives = letters;
        for (char letter : drives) {
            // Tested before each letter: with the drives "CD" and one file system already open, C:
            // brings the count to 2 and D: is left out. If C: fails, the count stays at 1 and D:
            // is tried.
            if (p.nOpenFileSystems >= 2) break;
            open_local(hMain, std::string(1, letter) + ":", IDS_OPENDOSFAILED);
        }
        // A profile that could be read settles the matter even if it lists no drives; the current
        // directory below is used only when reading it failed.
        return;
    }
#endif
    char current[260] = {};
    if (GetCurrentDirectoryA(sizeof current, current) == 0) {
        InfoBox(hMain, MAKEINTRESOURCEA(IDS_NOCURDIR));
        return;
    }
    if (p.nOpenFileSystems < 2) open_local(hMain, current, IDS_OPENDOSFAILED);
}

} // namespace

void OpenStartUpFileSystems(HWND hMain, LPCSTR lpCommandLine) {
    FILEMGR_STATE& p = Program();
    p.bCommandRunning = true;
    std::istringstream words(lpCommandLine ? lpCommandLine : "");
    std::vector<std::string> names;
    // Words are split at white space and at most two are kept; a null command line counts as an
    // empty one.
    for (std::string w; words >> w && names.size() < 2;) names.push_back(w);
    for (const std::string& name : names) {
        open_command_line_profile(hMain, name);
        PumpMessages();
    }
    if (p.nOpenFileSystems < 2) open_local_drives(hMain);
    p.bCommandRunning = false;
    // The count is read again because the drives may have filled the places since the last test.
    if (p.nOpenFileSystems < 2) {
        p.bCommandRunning = true;
        ModalDialog(OpenFS_DP, "OPENFS", hMain, 0);
        p.bCommandRunning = false;
    }
}
