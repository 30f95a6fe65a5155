// The OPENFS dialog (an FTP server, from typed values or a profile) and the OPENLOCAL dialog
// (a local path), with the [FTP_Protocol] defaults and the transfer-type decision.
#include "opening.h"

#include "display.h"
#include "program_state.h"
#include "resource_ids.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/gdi.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Controls of OPENFS and OPENLOCAL.
enum : int {
    id_host = 250,
    id_user = 251,
    id_password = 252,
    id_account = 253,
    id_directory = 254,
    id_os_list = 255,
    id_load_profile = 264,
    id_connect_only = 265,
    id_charset_list = 266,
    id_default_port = 267,
    id_port = 268,
    id_port_label = 269,
    id_charset_label = 270,
    id_password_label = 271,
    id_profiles = 273,
    id_protocol_window = 102,
    id_select_port = 591,
    id_parse_dirs = 592,
    id_help = 25,
};

// The remote-OS list in its order (strings 43-55).
constexpr std::array<int, 13> os_list_types = {
    FSOS_AUTODETECT, FSOS_DOS, FSOS_MACINTOSH, FSOS_MVS,     FSOS_KESTRIX, FSOS_OS2,  FSOS_UNIX,
    FSOS_VM,         FSOS_VMS, FSOS_NT_DOS,    FSOS_NT_UNIX, FSOS_WIN95,   FSOS_OTHER};

// Option bits of the settings last shown in OPENFS. The dialog has boxes for only four of them, so
// open_pressed starts from this value and the rest, such as FTPOPT_ASCII or FTPOPT_NOTYPEGUESS,
// pass through from ProtocolDefaultOptions or a loaded profile.
DWORD dialog_options = 0;

std::string item_text(HWND dlg, int id, int limit) {
    std::string text(static_cast<size_t>(limit) + 1, '\0');
    GetDlgItemTextA(dlg, id, text.data(), limit + 1);
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

void enable_port(HWND dlg, bool enable) {
    EnableWindow(GetDlgItem(dlg, id_port), enable);
    EnableWindow(GetDlgItem(dlg, id_port_label), enable);
}

// Marked maybe_unused because its callers are compiled only with ZLKFMG32_HAVE_PROFILES. Setting
// the host text raises EN_CHANGE, through which OpenFS_DP enables OK, so a loaded profile can be
// opened at once.
[[maybe_unused]] void show_settings(HWND dlg, const OPEN_SETTINGS& s) {
    SetDlgItemTextA(dlg, id_host, s.szHost);
    SetDlgItemTextA(dlg, id_user, s.szUser);
    if (Program().settings.nAllowProfilePassword) SetDlgItemTextA(dlg, id_password, s.szPassword);
    SetDlgItemTextA(dlg, id_account, s.szAccount);
    SetDlgItemTextA(dlg, id_directory, s.szDirectory);
    // A list position is an index into os_list_types; a type that is not in the table leaves the
    // selection as it was.
    for (size_t i = 0; i < os_list_types.size(); ++i)
        if (os_list_types[i] == s.nOSType) SendDlgItemMessageA(dlg, id_os_list, CB_SETCURSEL, i, 0);
    if (IsWindowEnabled(GetDlgItem(dlg, id_charset_list)))
        SendDlgItemMessageA(dlg, id_charset_list, CB_SETCURSEL, static_cast<WPARAM>(s.nCharSet), 0);
    CheckDlgButton(dlg, id_select_port, (s.dwOptions & FTPOPT_SELECTPORT) ? 1 : 0);
    CheckDlgButton(dlg, id_parse_dirs, (s.dwOptions & FTPOPT_PARSEDIRS) ? 1 : 0);
    CheckDlgButton(dlg, id_protocol_window, (s.dwOptions & FTPOPT_PROTOCOLWND) ? 1 : 0);
    CheckDlgButton(dlg, id_connect_only, s.bConnectOnly ? 1 : 0);
    const bool default_port = (s.dwOptions & FTPOPT_DEFAULTPORT) != 0;
    CheckDlgButton(dlg, id_default_port, default_port ? 1 : 0);
    SetDlgItemInt(dlg, id_port, static_cast<UINT>(s.nPort), FALSE);
    enable_port(dlg, !default_port);
    dialog_options = s.dwOptions;
}

void load_listed_profile(HWND dlg) {
    const LRESULT sel = SendDlgItemMessageA(dlg, id_profiles, LB_GETCURSEL, 0, 0);
    if (sel < 0) return;
    // The size matches cFileName, from which fill_profiles takes the entries; LB_GETTEXT itself is
    // given no limit, so longer entries would need a larger buffer.
    char base[260] = {};
    SendDlgItemMessageA(dlg, id_profiles, LB_GETTEXT, static_cast<WPARAM>(sel),
                        reinterpret_cast<LPARAM>(base));
    std::string path = Program().szProfileDir;
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += std::string(base) + ".prf";
#ifdef ZLKFMG32_HAVE_PROFILES
    OPEN_SETTINGS s{};
    if (ReadFtpProfileSettings(dlg, path.c_str(), &s))
        show_settings(dlg, s);
    else
        MessageBoxA(dlg, "Profile not found!", FILEMGR_CAPTION, MB_OK | MB_ICONEXCLAMATION);
#else
    MessageBoxA(dlg, "Profile not found!", FILEMGR_CAPTION, MB_OK | MB_ICONEXCLAMATION);
#endif
}

void fill_profiles(HWND dlg) {
    std::string pattern = Program().szProfileDir;
    if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
    pattern += "*.prf";
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // A continue in a do-while goes to the condition, so a skipped entry still advances to the
        // next file.
        if (found.dwFileAttributes &
            (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY))
            continue;
        std::string base = found.cFileName;
        base = base.substr(0, base.find('.'));
        if (lstrcmpiA(base.c_str(), "DOSPROF") == 0) continue;
        SendDlgItemMessageA(dlg, id_profiles, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(base.c_str()));
    } while (FindNextFileA(find, &found));
    FindClose(find);
    const LRESULT last =
        SendDlgItemMessageA(dlg, id_profiles, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>("lastused"));
    if (last >= 0) {
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the profile has to be loaded explicitly.
        SendDlgItemMessageA(dlg, id_profiles, LB_SETCURSEL, static_cast<WPARAM>(last), 0);
        load_listed_profile(dlg);
    }
}

// Sets limits and defaults first and fills the profile list last, because selecting "lastused"
// there overwrites the fields and options with that profile's values.
void init_open_fs(HWND dlg) {
    FILEMGR_STATE& p = Program();
    // The text limits match those open_pressed passes to item_text, so no typed character is cut
    // off later.
    SendDlgItemMessageA(dlg, id_host, EM_LIMITTEXT, 31, 0);
    SendDlgItemMessageA(dlg, id_user, EM_LIMITTEXT, 31, 0);
    SendDlgItemMessageA(dlg, id_directory, EM_LIMITTEXT, 255, 0);
    SendDlgItemMessageA(dlg, id_account, EM_LIMITTEXT, 31, 0);
    SendDlgItemMessageA(dlg, id_port, EM_LIMITTEXT, 5, 0);
    if (p.settings.nAllowProfilePassword) {
        SendDlgItemMessageA(dlg, id_password, EM_LIMITTEXT, 31, 0);
    } else {
        EnableWindow(GetDlgItem(dlg, id_password), FALSE);
        EnableWindow(GetDlgItem(dlg, id_password_label), FALSE);
    }
    // OK must be disabled before fill_profiles runs, since a profile loaded there may enable it
    // again through the host field's EN_CHANGE.
    EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    // Stays false in a build without ZLKFMG32_HAVE_OPERATIONS, which greys the list just as an
    // unavailable character-set library does.
    bool charsets = false;
#ifdef ZLKFMG32_HAVE_OPERATIONS
    charsets = CharSetLibraryAvailable();
    if (charsets) {
        SendDlgItemMessageA(dlg, id_charset_list, WM_SETFONT,
                            reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 0);
        // Entries go in by index, because a selected position is later used as nCharSet itself.
        for (int i = 0; i < CodeSetCount(); ++i) {
            char name[64];
            CodeSetName(i, name, sizeof name);
            SendDlgItemMessageA(dlg, id_charset_list, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(name));
        }
        SendDlgItemMessageA(dlg, id_charset_list, CB_SETCURSEL,
                            static_cast<WPARAM>(ReadProtocolInt(IDS_REMOTECHARSET, 0)), 0);
    }
#endif
    if (!charsets) {
        EnableWindow(GetDlgItem(dlg, id_charset_list), FALSE);
        EnableWindow(GetDlgItem(dlg, id_charset_label), FALSE);
    }
    // String IDS_OS_FIRST + i must name os_list_types[i], and 13 must stay the table's size,
    // because only the position is read back.
    for (int i = 0; i < 13; ++i) {
        char text[64];
        LoadProgramString(static_cast<UINT>(IDS_OS_FIRST + i), text, sizeof text);
        SendDlgItemMessageA(dlg, id_os_list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendDlgItemMessageA(dlg, id_os_list, CB_SETCURSEL, 0, 0);
    dialog_options = ProtocolDefaultOptions();
    CheckDlgButton(dlg, id_select_port, (dialog_options & FTPOPT_SELECTPORT) ? 1 : 0);
    CheckDlgButton(dlg, id_parse_dirs, (dialog_options & FTPOPT_PARSEDIRS) ? 1 : 0);
    const bool default_port = (dialog_options & FTPOPT_DEFAULTPORT) != 0;
    CheckDlgButton(dlg, id_default_port, default_port ? 1 : 0);
    SetDlgItemInt(dlg, id_port, static_cast<UINT>(ReadProtocolInt(IDS_CONNPORT, 21)), FALSE);
    enable_port(dlg, !default_port);
    fill_profiles(dlg);
}

// PROFILE may hold several directories parted by semicolons, and the first one counts:
// "C:\PROF;D:\PROF" gives "C:\PROF\lastused.prf". Without a value the Windows directory is used.
[[maybe_unused]] std::string last_used_path() {
    char dir[260] = {};
    if (GetKeyStringKVT("PROFILE", dir, sizeof dir) <= 0) GetWindowsDirectoryA(dir, sizeof dir);
    std::string path = dir;
    path = path.substr(0, path.find(';'));
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + "lastused.prf";
}

// Collects the fields, records them as the last used profile, opens the file system, and only then
// closes the dialog and opens the display. The password field is read only when the settings allow
// it; otherwise the password stays as the cleared structure left it.
void open_pressed(HWND dlg) {
    FILEMGR_STATE& p = Program();
    OPEN_SETTINGS s{};
    lstrcpynA(s.szHost, item_text(dlg, id_host, 31).c_str(), sizeof s.szHost);
    lstrcpynA(s.szUser, item_text(dlg, id_user, 31).c_str(), sizeof s.szUser);
    if (p.settings.nAllowProfilePassword)
        lstrcpynA(s.szPassword, item_text(dlg, id_password, 31).c_str(), sizeof s.szPassword);
    lstrcpynA(s.szDirectory, item_text(dlg, id_directory, 255).c_str(), sizeof s.szDirectory);
    lstrcpynA(s.szAccount, item_text(dlg, id_account, 31).c_str(), sizeof s.szAccount);
    s.bConnectOnly = IsDlgButtonChecked(dlg, id_connect_only) ? 1 : 0;
    DWORD options = dialog_options;
    auto set_bit = [&](DWORD bit, bool on) { options = on ? (options | bit) : (options & ~bit); };
    set_bit(FTPOPT_SELECTPORT, IsDlgButtonChecked(dlg, id_select_port));
    set_bit(FTPOPT_PARSEDIRS, IsDlgButtonChecked(dlg, id_parse_dirs));
    set_bit(FTPOPT_PROTOCOLWND, IsDlgButtonChecked(dlg, id_protocol_window));
    const bool default_port = IsDlgButtonChecked(dlg, id_default_port) != 0;
    // The box's state goes with the port into lastused.prf: a profile that says "default
    // port" is opened on 21 whatever port it holds.
    set_bit(FTPOPT_DEFAULTPORT, default_port);
    BOOL translated = FALSE;
    const UINT port = GetDlgItemInt(dlg, id_port, &translated, FALSE);
    // 21 also stands in for a field that is not a number: with the box unchecked, 2121 is used as
    // typed, while an empty field becomes 21.
    s.nPort = default_port || !translated ? 21 : static_cast<int>(port);
    s.nCharSet = 0;
#ifdef ZLKFMG32_HAVE_OPERATIONS
    if (CharSetLibraryAvailable()) {
        const LRESULT sel = SendDlgItemMessageA(dlg, id_charset_list, CB_GETCURSEL, 0, 0);
        s.nCharSet = (sel < 0 || sel == WindowsCodeSetIndex()) ? 0 : static_cast<int>(sel);
    }
#endif
    s.nOSType = OSTypeOfListPosition(
        static_cast<int>(SendDlgItemMessageA(dlg, id_os_list, CB_GETCURSEL, 0, 0)));
    // Needs the final OS type and options, and must precede the profile and info below so that
    // both carry the same decision.
    options = DecideTransferType(s.nOSType, options);
    s.dwOptions = options;
    // Keeps a second press from starting another connection while this one is being made; a
    // failure enables it again for a retry.
    EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
#ifdef ZLKFMG32_HAVE_PROFILES
    // Written before the connection is tried, so the entries are recorded whether or not the
    // opening succeeds.
    WriteLastUsedProfile(last_used_path().c_str(), &s, p.settings.nSaveLastUsedPassword);
#endif
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_FTP;
    info.bOSType = static_cast<BYTE>(s.nOSType);
    info.dwOptions = options;
    info.wControlPort = static_cast<WORD>(s.nPort);
    info.wCharacterSet = static_cast<WORD>(s.nCharSet);
    HGLOBAL hFS = nullptr;
    const int result = OpenFileSystem(dlg, &hFS, s.szHost, s.szUser, s.szPassword, s.szAccount,
                                      s.szDirectory, &info);
    dialog_options = 0;
    if (result < 0) {
        EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
        return;
    }
    // EndDialog only marks the dialog for closing; the modal loop ends once its procedure returns,
    // so the display is still opened within this call. Later errors use the main window as owner,
    // since the dialog is ending.
    EndDialog(dlg, IDOK);
    PumpMessages();
    const int shown = OpenDisplay(hFS, s.bConnectOnly ? 0 : 1);
    if (shown < 0) {
        ErrorBox(p.hMain, IDS_DISPLAYFAILED, shown);
        return;
    }
    // Reached only with a display open, so a failed one leaves no settings stored for hFS.
    StoreActiveSettings(hFS, s);
}

} // namespace

// Each key counts as on only at exactly 1, and IDS_DETERMINEFILETYPE works inverted, setting its
// bit when it is not 1. With no keys present the result is FTPOPT_PARSEDIRS, FTPOPT_SELECTPORT,
// FTPOPT_ASCII, FTPOPT_FILESTRUCT and FTPOPT_DEFAULTPORT.
DWORD ProtocolDefaultOptions(void) {
    DWORD options = 0;
    if (ReadProtocolInt(IDS_DETERMINEFILETYPE, 1) != 1) options |= FTPOPT_NOTYPEGUESS;
    if (ReadProtocolInt(IDS_LOCALBYTE8, 0) == 1) options |= FTPOPT_LOCALBYTE8;
    if (ReadProtocolInt(IDS_PARSEDIRECTORIES, 1) == 1) options |= FTPOPT_PARSEDIRS;
    if (ReadProtocolInt(IDS_SELECTDATAPORT, 1) == 1) options |= FTPOPT_SELECTPORT;
    if (ReadProtocolInt(IDS_FILETYPE, 1) == 1) options |= FTPOPT_ASCII;
    if (ReadProtocolInt(IDS_FILESTRUCTURE, 1) == 1) options |= FTPOPT_FILESTRUCT;
    if (ReadProtocolInt(IDS_USEDEFAULTPORT, 1) == 1) options |= FTPOPT_DEFAULTPORT;
    return options;
}

// Position 6 gives FSOS_UNIX; -1, which CB_GETCURSEL returns without a selection, gives
// FSOS_OTHER.
int OSTypeOfListPosition(int nPosition) {
    if (nPosition < 0 || nPosition >= static_cast<int>(os_list_types.size())) return FSOS_OTHER;
    return os_list_types[static_cast<size_t>(nPosition)];
}

// Settles the transfer type up front for FSOS_VM, FSOS_MVS and FSOS_OTHER, unless guessing is
// already off; other systems, FSOS_AUTODETECT among them, keep their options unchanged.
DWORD DecideTransferType(int nOSType, DWORD dwOptions) {
    if (!(nOSType == FSOS_VM || nOSType == FSOS_MVS || nOSType == FSOS_OTHER) ||
        (dwOptions & FTPOPT_NOTYPEGUESS))
        return dwOptions;
    dwOptions |= FTPOPT_NOTYPEGUESS;
    // A missing key reads as 0 here, so the two settings below then decide, and any value but 0
    // turns their bit on.
    if (ReadProtocolInt(IDS_DETERMINEFILETYPE, 0) != 0)
        return dwOptions | FTPOPT_ASCII | FTPOPT_FILESTRUCT;
    dwOptions = ReadProtocolInt(IDS_FILETYPE, 1) != 0 ? (dwOptions | FTPOPT_ASCII)
                                                      : (dwOptions & ~FTPOPT_ASCII);
    dwOptions = ReadProtocolInt(IDS_FILESTRUCTURE, 1) != 0 ? (dwOptions | FTPOPT_FILESTRUCT)
                                                           : (dwOptions & ~FTPOPT_FILESTRUCT);
    return dwOptions;
}

INT_PTR CALLBACK OpenFS_DP(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG:
        init_open_fs(hDlg);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case id_host:
            // Edit controls send other notifications too, such as focus changes; only a change of
            // text can alter whether there is a host to open.
            if (HIWORD(wParam) == EN_CHANGE)
                EnableWindow(GetDlgItem(hDlg, IDOK),
                             GetWindowTextLengthA(GetDlgItem(hDlg, id_host)) > 0);
            return TRUE;
        case id_default_port:
            enable_port(hDlg, !IsDlgButtonChecked(hDlg, id_default_port));
            return TRUE;
        case id_profiles:
            if (HIWORD(wParam) == LBN_SELCHANGE) load_listed_profile(hDlg);
            return TRUE;
        case id_load_profile: {
#ifdef ZLKFMG32_HAVE_PROFILES
            OPEN_SETTINGS s{};
            if (LoadProfileDialog(hDlg, &s)) show_settings(hDlg, s);
#endif
            return TRUE;
        }
        case id_help:
            ShowHelp(HELP_OPENFS);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case IDOK:
            open_pressed(hDlg);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK OpenLocalDP(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(hDlg, id_directory, EM_LIMITTEXT, 255, 0);
        EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case id_directory:
            // A change of text enables OK; whether the path is usable is left to OpenFileSystem.
            if (HIWORD(wParam) == EN_CHANGE) EnableWindow(GetDlgItem(hDlg, IDOK), TRUE);
            return TRUE;
        case IDOK: {
            const std::string path = item_text(hDlg, id_directory, 255);
            FS_OPEN_INFO info{};
            info.bKind = FS_KIND_LOCAL;
            // FSOS_WIN95 is one of the types that use backslash syntax in the path texts.
            info.bOSType = FSOS_WIN95;
            HGLOBAL hFS = nullptr;
            if (OpenFileSystem(hDlg, &hFS, "", "", "", "", path.c_str(), &info) < 0) {
                // The dialog stays open after a failure with the whole path selected, so typing
                // replaces it.
                SendDlgItemMessageA(hDlg, id_directory, EM_SETSEL, 0, -1);
                return TRUE;
            }
            EndDialog(hDlg, IDOK);
            PumpMessages();
            // There is no connect-only choice here, so the flag is always 1; as in open_pressed,
            // the file system is open before the dialog closes.
            const int shown = OpenDisplay(hFS, 1);
            if (shown < 0) ErrorBox(Program().hMain, IDS_DISPLAYFAILED, shown);
            return TRUE;
        }
        case id_help:
            ShowHelp(HELP_OPENLOCAL);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
