// The FTP profile editor (modeless FTPPROFILE with the menu FTPEDITOR) and the local profile
// dialog (DOSPROFILE).
#include "profile_entries.h"

#include "host_code_sets.h"
#include "message_texts.h"

#include "display.h"
#include "operations_api.h"
#include "program_state.h"

#include "kvtut32.h"
#include "win/commdlg.h"

#include <array>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <string>

namespace zlkfmg32 {
namespace {

// Runs two dialogs: a modeless editor that turns FTP profile files into control states and back,
// and a modal one that splits the machine's drives between two lists and stores the chosen
// letters. In the editor, show_fields fills the controls from clear fields and editor_fields
// rebuilds the fields for a write, so the controls themselves hold the working copy. g_editor
// keeps the path, title and change flag beside them, and its loading flag stops programmatic
// filling from counting as an edit. The drive dialog keeps no state outside its two list boxes.
enum EditorControl : int {
    kHost = 570,
    kUser = 571,
    kPassword = 572,
    kAccount = 573,
    kDirectory = 574,
    kOsList = 255,
    kCodeSets = 575,
    kCodeSetLabel = 579,
    kConnectOnly = 265,
    kSelectPort = 591,
    kParseDirs = 592,
    kProtocolWnd = 102,
    kDefaultPort = 576,
    kPort = 578,
    kPortLabel = 577,
    kPasswordLabel = 581,
    kDetermineType = 583,
    kAscii = 584,
    kBinary = 585,
    kTypeLabel = 589,
    kFile = 587,
    kRecord = 588,
    kStructureLabel = 590,
    kLocalByte8 = 586,
};
// Menu commands arrive in WM_COMMAND just as control notifications do, so no value here may
// coincide with one in EditorControl.
enum EditorMenu : int {
    kMenuNew = 650,
    kMenuOpen = 651,
    kMenuSave = 652,
    kMenuSaveAs = 653,
    kMenuExit = 654,
    kMenuActive = 655,
    kMenuHelp = 1171,
    kMenuHelpOnHelp = 1176,
};

// There is one instance for the whole program, so only one editor can be open at a time. A path
// that starts with "*" means that no file is attached yet, which save tests for. While loading is
// set, FTPProfileProc ignores control notifications.
struct Editor {
    std::string path = "*.PRF";
    std::string title = "Untitled";
    bool modified = false;
    bool loading = false;
} g_editor;

void enable(HWND dialog, int id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

std::string text_of(HWND dialog, int id) {
    char buffer[260] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

int protocol_int(const char* key, int fallback) {
    return GetProfileIntKVT("FTP_Protocol", key, fallback, 0, 0);
}

// Keeps the flag and the Save menu item in step, so the flag should be changed through here while
// the window exists.
void set_modified(HWND dialog, bool modified) {
    g_editor.modified = modified;
    if (HMENU menu = GetMenu(dialog))
        EnableMenuItem(menu, kMenuSave, MF_BYCOMMAND | (modified ? MF_ENABLED : MF_GRAYED));
}

// Shows the title held in g_editor, so it has to run after the title has been assigned.
void set_caption(HWND dialog) {
    const std::string caption = format_message(message_string(kStrProfileCaption), g_editor.title);
    SetWindowTextA(dialog, caption.c_str());
}

// Only enables or disables the controls; the checked radio buttons stay as they are, and
// editor_fields reads them even while they are disabled.
void enable_type_groups(HWND dialog, bool on) {
    for (int id : {kAscii, kBinary, kTypeLabel, kFile, kRecord, kStructureLabel})
        enable(dialog, id, on);
}

// Goes by the entry's text instead of its index, so the result does not depend on the order of the
// list. With nothing selected the text matches no table entry and the answer is Auto-Detect.
int selected_os_type(HWND dialog) {
    char text[64] = {};
    const LRESULT at = SendDlgItemMessageA(dialog, kOsList, CB_GETCURSEL, 0, 0);
    if (at != CB_ERR) SendDlgItemMessageA(dialog, kOsList, CB_GETLBTEXT, WPARAM(at), LPARAM(text));
    const RemoteOsBit* bit = os_bit_of_text(text);
    return bit ? bit->type : FSOS_AUTODETECT;
}

// The type controls for a remote system, from the [FTP_Protocol] defaults.
void type_controls_for(HWND dialog, int os_type) {
    const bool determine = protocol_int("DetermineFileType", 0) != 0;
    const bool ascii = protocol_int("FileType", 1) != 0;
    const bool file = protocol_int("FileStructure", 1) != 0;
    // These three systems cannot have their file type determined, so the box is cleared and
    // disabled and the user must choose explicitly.
    if (os_type == FSOS_VM || os_type == FSOS_MVS || os_type == FSOS_OTHER) {
        CheckDlgButton(dialog, kDetermineType, BST_UNCHECKED);
        enable(dialog, kDetermineType, false);
        enable_type_groups(dialog, true);
        // When the defaults ask for a type to be determined, their explicit choice is passed over:
        // DetermineFileType=1 with FileType=0 still selects ASCII here, and the structure likewise
        // becomes File.
        CheckRadioButton(dialog, kAscii, kBinary, determine || ascii ? kAscii : kBinary);
        CheckRadioButton(dialog, kFile, kRecord, determine || file ? kFile : kRecord);
        return;
    }
    // The box may still be disabled from an earlier choice of VM, MVS or Other.
    enable(dialog, kDetermineType, true);
    if (!determine) {
        CheckDlgButton(dialog, kDetermineType, BST_UNCHECKED);
        enable_type_groups(dialog, true);
        CheckRadioButton(dialog, kAscii, kBinary, ascii ? kAscii : kBinary);
        CheckRadioButton(dialog, kFile, kRecord, file ? kFile : kRecord);
    } else {
        CheckDlgButton(dialog, kDetermineType, BST_CHECKED);
        enable_type_groups(dialog, false);
        // With the type determined automatically no radio button stays checked, so editor_fields
        // sets neither FTPOPT_ASCII nor FTPOPT_FILESTRUCT from this state.
        for (int id : {kAscii, kBinary, kFile, kRecord}) CheckDlgButton(dialog, id, BST_UNCHECKED);
    }
}

void select_os_text(HWND dialog, const char* text) {
    const LRESULT at =
        SendDlgItemMessageA(dialog, kOsList, CB_FINDSTRING, WPARAM(-1), LPARAM(text));
    // A text that is not in the list selects the first entry, so the list is not left without a
    // selection.
    SendDlgItemMessageA(dialog, kOsList, CB_SETCURSEL, WPARAM(at == CB_ERR ? 0 : at), 0);
}

// Both lists are emptied first because reset runs again for each New; without that the entries
// would pile up.
void fill_lists(HWND dialog) {
    SendDlgItemMessageA(dialog, kOsList, CB_RESETCONTENT, 0, 0);
    for (const auto& bit : kRemoteOsBits)
        SendDlgItemMessageA(dialog, kOsList, CB_ADDSTRING, 0, LPARAM(bit.text));
    SendDlgItemMessageA(dialog, kCodeSets, CB_RESETCONTENT, 0, 0);
    const HostCodeSets sets = query_host_code_sets();
    for (const auto& name : sets.names)
        SendDlgItemMessageA(dialog, kCodeSets, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    // Without a bound code set the list is disabled and nothing is selected here, which
    // editor_fields stores as code set 0.
    enable(dialog, kCodeSets, sets.bound);
    enable(dialog, kCodeSetLabel, sets.bound);
    if (sets.bound) SendDlgItemMessageA(dialog, kCodeSets, CB_SETCURSEL, 0, 0);
}

// Puts the editor into the state of a new, unnamed profile. It discards whatever the controls
// hold, so the New command calls ask_to_save first.
void reset(HWND dialog) {
    // SetDlgItemTextA makes an edit control send EN_CHANGE at once; without this flag, clearing
    // the fields would count as an edit.
    g_editor.loading = true;
    fill_lists(dialog);
    select_os_text(dialog, "Auto-Detect");
    for (int id : {kHost, kUser, kPassword, kAccount, kDirectory, kPort})
        SetDlgItemTextA(dialog, id, "");
    type_controls_for(dialog, FSOS_AUTODETECT);
    for (int id : {kSelectPort, kParseDirs, kDefaultPort}) CheckDlgButton(dialog, id, BST_CHECKED);
    for (int id : {kConnectOnly, kProtocolWnd, kLocalByte8})
        CheckDlgButton(dialog, id, BST_UNCHECKED);
    // The default port is checked above, so the port field has nothing to offer until that box is
    // cleared.
    enable(dialog, kPort, false);
    enable(dialog, kPortLabel, false);
    enable(dialog, kLocalByte8, false);
    g_editor.title = std::string(message_string(kStrUntitled));
    g_editor.path = "*.PRF";
    g_editor.loading = false;
    set_caption(dialog);
    // Comes after the controls are filled, so a new profile starts unmodified with Save greyed.
    set_modified(dialog, false);
    SetFocus(GetDlgItem(dialog, kHost));
}

// Shows clear fields; true when the program asked to determine the type of a system that
// cannot have it (the editor is then left modified).
bool show_fields(HWND dialog, const FtpProfileFields& f) {
    // Filling the edit controls sends EN_CHANGE, which must not mark the profile as modified; the
    // callers decide that afterwards.
    g_editor.loading = true;
    SetDlgItemTextA(dialog, kHost, f.host.c_str());
    SetDlgItemTextA(dialog, kUser, f.user.c_str());
    // While profile passwords are not allowed, a password stored in the file is not put into the
    // control.
    if (shell_password_policy().allow_profile_password)
        SetDlgItemTextA(dialog, kPassword, f.password.c_str());
    SetDlgItemTextA(dialog, kAccount, f.account.c_str());
    SetDlgItemTextA(dialog, kDirectory, f.directory.c_str());
    // A record may carry several bits but the list shows one system; a value with no known bit
    // falls back to Auto-Detect.
    const RemoteOsBit* os = highest_os_bit(f.remote_os_bit);
    select_os_text(dialog, os ? os->text : "Auto-Detect");
    const int count = int(SendDlgItemMessageA(dialog, kCodeSets, CB_GETCOUNT, 0, 0));
    // The stored index may come from a machine with more code sets: index 12 in a list of 5
    // entries selects entry 0.
    SendDlgItemMessageA(dialog, kCodeSets, CB_SETCURSEL,
                        WPARAM(f.code_set < count ? f.code_set : 0), 0);
    CheckDlgButton(dialog, kSelectPort,
                   (f.options & FTPOPT_SELECTPORT) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kParseDirs,
                   (f.options & FTPOPT_PARSEDIRS) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kProtocolWnd,
                   (f.options & FTPOPT_PROTOCOLWND) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kConnectOnly, f.connect_only ? BST_CHECKED : BST_UNCHECKED);
    const bool default_port = (f.options & FTPOPT_DEFAULTPORT) != 0;
    CheckDlgButton(dialog, kDefaultPort, default_port ? BST_CHECKED : BST_UNCHECKED);
    // With the default port set, the field shows 21 whatever port the record holds, and is
    // disabled below.
    SetDlgItemInt(dialog, kPort, default_port ? kDefaultFtpPort : f.port, FALSE);
    enable(dialog, kPort, !default_port);
    enable(dialog, kPortLabel, !default_port);
    bool refused_guess = false;
    const int type = os ? os->type : FSOS_AUTODETECT;
    // The option is a negative one: when FTPOPT_NOTYPEGUESS is clear, the profile wants the type
    // determined.
    if (!(f.options & FTPOPT_NOTYPEGUESS)) {
        // These systems cannot have that, so the controls take the [FTP_Protocol] defaults
        // instead. They now differ from the profile, which is what the return value reports.
        if (type == FSOS_VM || type == FSOS_MVS || type == FSOS_OTHER) {
            type_controls_for(dialog, type);
            refused_guess = true;
        } else {
            enable(dialog, kDetermineType, true);
            CheckDlgButton(dialog, kDetermineType, BST_CHECKED);
            CheckRadioButton(dialog, kFile, kRecord, kFile);
            enable_type_groups(dialog, false);
        }
    } else {
        CheckDlgButton(dialog, kDetermineType, BST_UNCHECKED);
        enable_type_groups(dialog, true);
        // Each option names one button of its pair; when it is clear the other one is meant,
        // Binary or Record.
        CheckRadioButton(dialog, kAscii, kBinary, (f.options & FTPOPT_ASCII) ? kAscii : kBinary);
        CheckRadioButton(dialog, kFile, kRecord, (f.options & FTPOPT_FILESTRUCT) ? kFile : kRecord);
    }
    enable(dialog, kLocalByte8, true);
    CheckDlgButton(dialog, kLocalByte8,
                   (f.options & FTPOPT_LOCALBYTE8) ? BST_CHECKED : BST_UNCHECKED);
    g_editor.loading = false;
    SetFocus(GetDlgItem(dialog, kHost));
    return refused_guess;
}

// The counterpart of show_fields. It reads the live controls, so it must run while the dialog
// window still exists.
FtpProfileFields editor_fields(HWND dialog) {
    FtpProfileFields f;
    f.host = text_of(dialog, kHost);
    f.user = text_of(dialog, kUser);
    f.password = text_of(dialog, kPassword);
    f.account = text_of(dialog, kAccount);
    f.directory = text_of(dialog, kDirectory);
    const WORD bit = os_bit_of_type(selected_os_type(dialog));
    // A system type without a bit of its own is stored as Auto-Detect, so the field is never zero.
    f.remote_os_bit = bit ? bit : 0x0100;
    const LRESULT code_set = SendDlgItemMessageA(dialog, kCodeSets, CB_GETCURSEL, 0, 0);
    f.code_set = BYTE(code_set == CB_ERR ? 0 : code_set);
    f.connect_only = IsDlgButtonChecked(dialog, kConnectOnly) == BST_CHECKED;
    DWORD options = 0;
    // Inverted on purpose: the box says "determine", the stored option says "do not guess".
    if (IsDlgButtonChecked(dialog, kDetermineType) != BST_CHECKED) options |= FTPOPT_NOTYPEGUESS;
    if (IsDlgButtonChecked(dialog, kAscii) == BST_CHECKED) options |= FTPOPT_ASCII;
    if (IsDlgButtonChecked(dialog, kLocalByte8) == BST_CHECKED) options |= FTPOPT_LOCALBYTE8;
    if (IsDlgButtonChecked(dialog, kFile) == BST_CHECKED) options |= FTPOPT_FILESTRUCT;
    if (IsDlgButtonChecked(dialog, kSelectPort) == BST_CHECKED) options |= FTPOPT_SELECTPORT;
    if (IsDlgButtonChecked(dialog, kProtocolWnd) == BST_CHECKED) options |= FTPOPT_PROTOCOLWND;
    if (IsDlgButtonChecked(dialog, kParseDirs) == BST_CHECKED) options |= FTPOPT_PARSEDIRS;
    if (IsDlgButtonChecked(dialog, kDefaultPort) == BST_CHECKED) {
        options |= FTPOPT_DEFAULTPORT;
        f.port = kDefaultFtpPort;
    } else {
        BOOL ok = FALSE;
        const UINT port = GetDlgItemInt(dialog, kPort, &ok, FALSE);
        // The field accepts five digits, so 70000 can be typed but does not fit a WORD. That
        // value, 0 and an empty field all become port 21.
        f.port = WORD(ok && port > 0 && port < 65536 ? port : kDefaultFtpPort);
    }
    f.options = options;
    return f;
}

// Path, title and change flag are updated only after a successful write; after a cancelled dialog
// or a failed write the editor stays attached to its previous file.
bool save_as(HWND dialog) {
    char file[260] = {};
    char name[260] = {};
    const std::string directory = profile_directory();
    OPENFILENAMEA ofn = profile_file_dialog(dialog, file, name, directory, "Save Profile As",
                                            OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST |
                                                OFN_HIDEREADONLY | OFN_EXPLORER);
    // Windows appends this extension when the user types a name without one.
    ofn.lpstrDefExt = "PRF";
    if (!GetSaveFileNameA(&ofn)) return false;
    if (write_ftp_profile(dialog, file, editor_fields(dialog), true, shell_password_policy()) < 0)
        return false;
    g_editor.path = file;
    g_editor.title = name;
    set_caption(dialog);
    set_modified(dialog, false);
    return true;
}

bool save(HWND dialog) {
    // The placeholder path "*.PRF" means the profile has never been saved or opened, so a name has
    // to be asked for.
    if (g_editor.path.empty() || g_editor.path[0] == '*') return save_as(dialog);
    if (write_ftp_profile(dialog, g_editor.path.c_str(), editor_fields(dialog), true,
                          shell_password_policy()) < 0)
        return false;
    set_caption(dialog);
    set_modified(dialog, false);
    return true;
}

// false when the user cancelled the command.
bool ask_to_save(HWND dialog) {
    // An unmodified profile needs no question, and the caller may go on at once.
    if (!g_editor.modified) return true;
    const std::string text = format_message(message_string(kStrProfileChanged), g_editor.title);
    const int answer =
        MessageBoxA(dialog, text.c_str(), kProgramCaption, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) save(dialog);
    return true;
}

// Every close that is not cancelled also writes lastused.prf, even when the user declined to save
// the profile. The false argument leaves it to the policy whether the password goes into that
// file.
void close_editor(HWND dialog) {
    if (!ask_to_save(dialog)) return;
    const std::string last = last_used_profile_path();
    write_ftp_profile(dialog, last.c_str(), editor_fields(dialog), false, shell_password_policy());
    // The program-wide handle has to be dropped before the window is destroyed, or it would name a
    // window that no longer exists.
    if (Program().hRoutedModeless == dialog) Program().hRoutedModeless = nullptr;
    // The editor is modeless, so it is ended with DestroyWindow; EndDialog is for modal dialogs
    // such as the drive dialog below.
    DestroyWindow(dialog);
}

void open_profile(HWND dialog) {
    if (!ask_to_save(dialog)) return;
    set_modified(dialog, false);
    std::string path, title;
    FTP_PROFILE record{};
    // Returning here leaves the path, title and controls as they were, because the new values sit
    // in locals until a profile has been chosen.
    if (!choose_profile(dialog, path, title, record)) return;
    g_editor.path = path;
    g_editor.title = title;
    const bool refused = show_fields(dialog, fields_of(record));
    set_caption(dialog);
    // Must follow show_fields. When the wish to determine the type was refused, the controls no
    // longer match the file, so the profile counts as modified and Save becomes available.
    set_modified(dialog, refused);
    if (refused) show_information(dialog, kMsgNoTypeGuess);
}

// Fills the editor from the settings of the active connection. The path and title are kept, so a
// later Save writes these settings to the profile that is already attached.
void active_settings(HWND dialog) {
    HGLOBAL fs = nullptr;
    ActiveDisplay(nullptr, nullptr, &fs);
    ACTIVE_SETTINGS* slots = ActiveSettings();
    if (!slots) return;
    const ACTIVE_SETTINGS& slot = slots[0].hFS == fs ? slots[0] : slots[1];
    show_fields(dialog, fields_from_settings(slot.settings));
    // The values come from a connection and not from the attached file, so they count as unsaved
    // whatever show_fields returned.
    set_modified(dialog, true);
}

} // namespace
} // namespace zlkfmg32

using namespace zlkfmg32;

INT_PTR CALLBACK FTPProfileProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        // The state is global and survives an earlier editor window, so it is set back before
        // anything uses it.
        g_editor = Editor{};
        // Each limit leaves room for the terminator in the record: 31 characters for the 32-byte
        // fields, 79 for the 80-byte directory. Five digits are enough for the highest port,
        // 65535.
        for (auto [id, limit] : std::array<std::pair<int, int>, 5>{
                 {{kHost, 31}, {kUser, 31}, {kDirectory, 79}, {kAccount, 31}, {kPort, 5}}})
            SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, WPARAM(limit), 0);
        SendDlgItemMessageA(dialog, kPassword, EM_LIMITTEXT, 31, 0);
        if (!shell_password_policy().allow_profile_password) {
            enable(dialog, kPassword, false);
            enable(dialog, kPasswordLabel, false);
        }
        reset(dialog);
        // reset has already put the focus on the host field; TRUE would let Windows move it to the
        // first control instead.
        return FALSE;
    case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) {
            // Cleared only when it still names this dialog, so a handle another window has stored
            // is not lost.
            if (Program().hRoutedModeless == dialog) Program().hRoutedModeless = nullptr;
        } else {
            Program().hRoutedModeless = dialog;
            HGLOBAL fs = nullptr;
            ActiveDisplay(nullptr, nullptr, &fs);
            // The active display can change while the editor is in the background, so the menu
            // item is brought up to date on each activation and enabled only for an FTP file
            // system.
            if (HMENU menu = GetMenu(dialog))
                EnableMenuItem(
                    menu, kMenuActive,
                    MF_BYCOMMAND |
                        (fs && FileSystemKind(fs) == FS_KIND_FTP ? MF_ENABLED : MF_GRAYED));
        }
        return FALSE;
    case WM_CLOSE:
        close_editor(dialog);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        switch (id) {
        case kMenuNew:
            // Cancelling the question keeps the current profile and all its edits.
            if (ask_to_save(dialog)) reset(dialog);
            return TRUE;
        case kMenuOpen:
            open_profile(dialog);
            return TRUE;
        case kMenuSave:
            save(dialog);
            return TRUE;
        case kMenuSaveAs:
            save_as(dialog);
            return TRUE;
        case kMenuExit:
            close_editor(dialog);
            return TRUE;
        case kMenuActive:
            active_settings(dialog);
            return TRUE;
        case kMenuHelp:
            ShowHelp(4442);
            return TRUE;
        case kMenuHelpOnHelp:
            WinHelpA(Program().hMain, "ZLKFMG32.HLP", HELP_HELPONHELP, 0);
            return TRUE;
        }
        // Stands before the handling of control notifications, so those raised while reset or
        // show_fields fills the controls change neither the flag nor other controls.
        if (g_editor.loading) return TRUE;
        if (id == kOsList && HIWORD(wparam) == CBN_SELCHANGE)
            type_controls_for(dialog, selected_os_type(dialog));
        if (id == kDetermineType) {
            const bool checked = IsDlgButtonChecked(dialog, kDetermineType) == BST_CHECKED;
            // File structure is preselected before the group is disabled, so editor_fields stores
            // FTPOPT_FILESTRUCT along with the automatic type.
            if (checked) CheckRadioButton(dialog, kFile, kRecord, kFile);
            enable_type_groups(dialog, !checked);
        }
        if (id == kDefaultPort) {
            // Only the access to the field changes here; its text stays, but editor_fields ignores
            // it while the box is checked.
            const bool checked = IsDlgButtonChecked(dialog, kDefaultPort) == BST_CHECKED;
            enable(dialog, kPort, !checked);
            enable(dialog, kPortLabel, !checked);
        }
        // Only changed text, clicks and new list selections count as edits; focus notifications
        // pass through here without marking the profile.
        const bool edit_change = HIWORD(wparam) == EN_CHANGE;
        const bool clicked = HIWORD(wparam) == BN_CLICKED || HIWORD(wparam) == CBN_SELCHANGE;
        if (edit_change || clicked) set_modified(dialog, true);
        return TRUE;
    }
    }
    return FALSE;
}

namespace {

enum DosControl : int {
    kAvailable = 550,
    kSelected = 551,
    kAdd = 552,
    kRemove = 553,
    kAddAll = 554,
    kSave = 549,
    kDosHelp = 556
};

// A failed LB_GETCOUNT gives a negative number, which is why callers test for more than zero.
int items(HWND dialog, int list) {
    return int(SendDlgItemMessageA(dialog, list, LB_GETCOUNT, 0, 0));
}

// Must run after each change to the lists. Save needs at least one selected drive, so this dialog
// does not write an empty profile.
void update_dos_buttons(HWND dialog) {
    enable(dialog, kAdd, items(dialog, kAvailable) > 0);
    enable(dialog, kAddAll, items(dialog, kAvailable) > 0);
    enable(dialog, kRemove, items(dialog, kSelected) > 0);
    enable(dialog, kSave, items(dialog, kSelected) > 0);
}

std::string item(HWND dialog, int list, int i) {
    char text[32] = {};
    SendDlgItemMessageA(dialog, list, LB_GETTEXT, WPARAM(i), LPARAM(text));
    return text;
}

// A negative index is what LB_GETCURSEL returns without a selection, and then nothing moves. The
// text is fetched before the deletion, because afterwards the index belongs to another entry or to
// none.
void move_item(HWND dialog, int from, int to, int i) {
    if (i < 0) return;
    const std::string text = item(dialog, from, i);
    SendDlgItemMessageA(dialog, from, LB_DELETESTRING, WPARAM(i), 0);
    SendDlgItemMessageA(dialog, to, LB_ADDSTRING, 0, LPARAM(text.c_str()));
}

} // namespace

INT_PTR CALLBACK DOSProfileProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        DOS_PROFILE record{};
        // A missing or refused file is no obstacle: no drive counts as chosen and all of them
        // start in the available list.
        const bool valid = ReadDosProfile(dialog, dos_profile_path().c_str(), &record) != 0;
        const std::string chosen = valid ? drive_letters_of(record) : std::string();
        char drives[256] = {};
        GetLogicalDriveStringsA(sizeof drives, drives);
        // The buffer holds strings such as "C:\", each with its own NUL, and an empty string ends
        // the list. Even 26 drives take only 26 * 4 + 1 = 105 bytes of the 256.
        for (const char* d = drives; *d; d += std::strlen(d) + 1) {
            // Lower case is needed for the comparison below, because the decoder also returns its
            // letters in lower case.
            const char letter = char(std::tolower(static_cast<unsigned char>(d[0])));
            const std::string shown = std::string("[-") + letter + "-]";
            // Only drives present now are listed. A stored letter whose drive is absent appears in
            // neither list and is therefore not in the next saved profile.
            const int list = chosen.find(letter) != std::string::npos ? kSelected : kAvailable;
            SendDlgItemMessageA(dialog, list, LB_ADDSTRING, 0, LPARAM(shown.c_str()));
        }
        update_dos_buttons(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case kAdd:
            move_item(dialog, kAvailable, kSelected,
                      int(SendDlgItemMessageA(dialog, kAvailable, LB_GETCURSEL, 0, 0)));
            update_dos_buttons(dialog);
            return TRUE;
        case kRemove:
            move_item(dialog, kSelected, kAvailable,
                      int(SendDlgItemMessageA(dialog, kSelected, LB_GETCURSEL, 0, 0)));
            update_dos_buttons(dialog);
            return TRUE;
        // Always moves entry 0, since each deletion brings the next entry to the front, until the
        // available list is empty.
        case kAddAll:
            while (items(dialog, kAvailable) > 0) move_item(dialog, kAvailable, kSelected, 0);
            update_dos_buttons(dialog);
            return TRUE;
        case kSave: {
            std::string letters;
            for (int i = 0; i < items(dialog, kSelected); ++i) {
                const std::string text = item(dialog, kSelected, i);
                // Entries look like "[-c-]", so the letter stands at index 2; the size test guards
                // that access.
                if (text.size() >= 3) letters += text[2];
            }
            const std::string path = dos_profile_path();
            const bool exists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
            // A new file is written without a question, an existing one only after Yes. After No
            // the old file stays, and the dialog closes with IDOK all the same.
            if (!exists ||
                MessageBoxA(dialog, std::string(message_string(kStrDosProfileOverwrite)).c_str(),
                            kProgramCaption, MB_YESNO) == IDYES)
                write_dos_profile(dialog, path.c_str(), letters);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case kDosHelp:
            ShowHelp(0xD012);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
