// The transfer-options dialog of an FTP volume and the commands that carry the choices out:
// the type and structure fixed by the user (or left to the program), the PORT choice,
// parsing of directory lists, the tenex byte size and the text conversion switch.
#include "control/code_sets.h"
#include "control/driver_state.h"
#include "protocol/protocol_ids.h"

#include "kvtut32.h"
#include "volsw32.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

#include <string>

namespace ftpdrv {

namespace {

// The dialog's working copies: library-wide, one options dialog at a time.
struct OptionCopies {
    int type = 1;      // 1 ASCII, 3 image
    int structure = 1; // 1 file, 2 record
    bool send_port = true;
    bool parse = false;
    // Shown inverted: the "determine" box is ticked while this is false.
    bool type_fixed = false;
    // Used only for FSOS_OTHER; for every other system FTP_Option clears the connection's setting.
    bool local_byte8 = false;
};
// FTP_Option fills this from the connection before each dialog, the dialog procedure edits it, and
// FTP_Option carries it out after OK. After Cancel the edits are simply left behind and
// overwritten by the next call.
OptionCopies copies;

// Returns an empty string when the text cannot be loaded, because the buffer starts zeroed; a text
// over 255 characters is cut.
std::string driver_string(int id) {
    char text[256] = {};
    LoadStringA(reinterpret_cast<HINSTANCE>(driver_state().resources), static_cast<UINT>(id), text,
                sizeof text);
    return text;
}

// Tells the user that the server turned a command down; text is the string id of the message. It
// only informs, and the caller decides whether to go on.
void refusal(const FtpConnection& connection, int text) {
    MessageBoxA(connection.owner, driver_string(text).c_str(),
                driver_string(IDS_OPTION_ERROR).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void enable(HWND dialog, int id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

void check(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void show_type_controls(HWND dialog, bool on) {
    for (const int id : {IDC_OPTION_TYPE_LABEL, IDC_OPTION_ASCII, IDC_OPTION_BINARY,
                         IDC_OPTION_STRUCTURE_LABEL, IDC_OPTION_FILE, IDC_OPTION_RECORD})
        enable(dialog, id, on);
}

// CheckRadioButton clears the whole id range before marking one button, so the ids of each pair
// must enclose no other control.
void select_radios(HWND dialog) {
    CheckRadioButton(dialog, IDC_OPTION_ASCII, IDC_OPTION_BINARY,
                     copies.type == 1 ? IDC_OPTION_ASCII : IDC_OPTION_BINARY);
    CheckRadioButton(dialog, IDC_OPTION_FILE, IDC_OPTION_RECORD,
                     copies.structure == 2 ? IDC_OPTION_RECORD : IDC_OPTION_FILE);
}

// Shows the copies, so they must be filled before the dialog opens. Only the conversion switch is
// read from the connection itself, as it has no working copy.
void initialise(HWND dialog, const FS_RECORD& fs) {
    const auto* connection = static_cast<const FtpConnection*>(fs.lpDriverState);
    const int os = fs.bOSType;
    if (copies.type_fixed) {
        check(dialog, IDC_OPTION_DETERMINE, false);
    } else {
        check(dialog, IDC_OPTION_DETERMINE, true);
        // Record structure can be chosen only along with a fixed type, so the greyed buttons go
        // back to file structure.
        copies.structure = 1;
    }
    select_radios(dialog);
    show_type_controls(dialog, copies.type_fixed);
    check(dialog, IDC_OPTION_SEND_PORT, copies.send_port);
    // For these systems the parse box stays unticked whatever the copy holds. The copy is not
    // changed, so OK does not turn the connection's setting off.
    if (os == FSOS_OTHER || os == FSOS_VM || os == FSOS_MVS)
        enable(dialog, IDC_OPTION_PARSE, false);
    else
        check(dialog, IDC_OPTION_PARSE, copies.parse);
    // With the box greyed, type_fixed keeps the value it had when the dialog opened.
    if (os == FSOS_MVS || os == FSOS_VM || os == FSOS_OTHER)
        enable(dialog, IDC_OPTION_DETERMINE, false);
    if (os == FSOS_OTHER) {
        enable(dialog, IDC_OPTION_LOCAL_BYTE8, true);
        check(dialog, IDC_OPTION_LOCAL_BYTE8, copies.local_byte8);
    } else {
        enable(dialog, IDC_OPTION_LOCAL_BYTE8, false);
    }
    // Switching conversion off has a meaning only when a code set is configured for the remote
    // side.
    const bool remote_set = connection && connection->remote_code_set != 0;
    enable(dialog, IDC_OPTION_CHARSET_GROUP, remote_set);
    enable(dialog, IDC_OPTION_NO_CONVERSION, remote_set);
    if (remote_set) check(dialog, IDC_OPTION_NO_CONVERSION, connection->text_conversion_disabled);
}

// Runs at the click on Save, so the defaults stay written even if the dialog is then cancelled.
// The values differ from the copies: image (3) and record (2) are both stored as 0, and
// DetermineFileType is the inverse of type_fixed.
void save_defaults() {
    WriteIniIntKVT("FTP_Protocol", "FileType", copies.type == 1 ? 1 : 0);
    WriteIniIntKVT("FTP_Protocol", "FileStructure", copies.structure == 1 ? 1 : 0);
    WriteIniIntKVT("FTP_Protocol", "DetermineFileType", copies.type_fixed ? 0 : 1);
    WriteIniIntKVT("FTP_Protocol", "SelectDataPort", copies.send_port ? 1 : 0);
    WriteIniIntKVT("FTP_Protocol", "ParseDirectories", copies.parse ? 1 : 0);
    WriteIniIntKVT("FTP_Protocol", "LocalByte8", copies.local_byte8 ? 1 : 0);
}

// Carries the chosen type and structure out; -57 when the connection is lost.
int apply_fixed_type(FtpConnection& connection) {
    const bool image = copies.type == 3;
    int reply = exchange_command(connection, image ? "TYPE I\r\n" : "TYPE A\r\n");
    if (reply == kReplyLost) return FSERR_NOTCONN;
    // A refused type is reported but does not stop the sequence; the structure command is still
    // sent.
    if (reply == kReplyPermanent) refusal(connection, image ? IDS_NO_BINARY : IDS_NO_ASCII);
    // Recorded only once the server has accepted it, so current_type keeps naming the type in
    // force after a refusal.
    if (reply == kReplyCompletion) connection.current_type = copies.type;
    const bool records = copies.structure == 2;
    reply = exchange_command(connection, records ? "STRU R\r\n" : "STRU F\r\n");
    if (reply == kReplyLost) return FSERR_NOTCONN;
    if (reply == kReplyPermanent)
        refusal(connection, records ? IDS_NO_RECORD_STRUCTURE : IDS_NO_FILE_STRUCTURE);
    if (reply == kReplyCompletion) connection.current_structure = copies.structure;
    // Reached whenever both commands got a reply, even a refusal; only a lost connection leaves
    // the flag untouched.
    connection.option_flags |= kOptionTypeFixed;
    // This is the reply to STRU alone; a refused TYPE shows only in its message box.
    return reply;
}

// Called last and only for FSOS_OTHER with the box ticked. The 8-bit local type goes with image;
// with ASCII chosen, plain TYPE A is sent instead.
int apply_local_byte(FtpConnection& connection) {
    if (copies.type != 3) {
        const int reply = exchange_command(connection, "TYPE A\r\n");
        if (reply == kReplyLost) return FSERR_NOTCONN;
        if (reply == kReplyPermanent) refusal(connection, IDS_NO_ASCII);
        return reply;
    }
    const int reply = exchange_command(connection, "TYPE L 8\r\n");
    if (reply == kReplyLost) return FSERR_NOTCONN;
    // Set on acceptance only; after a refusal the earlier value stands.
    if (reply == kReplyCompletion) connection.local_byte8 = 1;
    if (reply == kReplyPermanent) refusal(connection, IDS_NO_LOCAL_BYTE);
    return reply;
}

} // namespace

} // namespace ftpdrv

extern "C" {

// Edits the working copies and sends nothing to the server; the commands go out in FTP_Option
// after the dialog has closed with OK.
INT_PTR CALLBACK FTPOptionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    using namespace ftpdrv;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (auto* fs = reinterpret_cast<FS_RECORD*>(lParam)) initialise(dialog, *fs);
        return TRUE;
    case WM_COMMAND:
        // Clicks only: focus notifications of the buttons change nothing.
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_OPTION_ASCII:
            copies.type = 1;
            return TRUE;
        case IDC_OPTION_BINARY:
            copies.type = 3;
            return TRUE;
        case IDC_OPTION_FILE:
            copies.structure = 1;
            return TRUE;
        case IDC_OPTION_RECORD:
            copies.structure = 2;
            return TRUE;
        case IDC_OPTION_LOCAL_BYTE8:
            // The copy is flipped, not read back from the box, so both must start out equal;
            // initialise sets the box from the copy. The port and parse boxes work the same way.
            copies.local_byte8 = !copies.local_byte8;
            return TRUE;
        case IDC_OPTION_SEND_PORT:
            copies.send_port = !copies.send_port;
            return TRUE;
        case IDC_OPTION_PARSE:
            copies.parse = !copies.parse;
            return TRUE;
        case IDC_OPTION_DETERMINE:
            copies.type_fixed = !copies.type_fixed;
            // The type survives while the structure does not: with image and record fixed, ticking
            // the box and unticking it again gives image and file.
            if (!copies.type_fixed) copies.structure = 1;
            check(dialog, IDC_OPTION_DETERMINE, !copies.type_fixed);
            select_radios(dialog);
            show_type_controls(dialog, copies.type_fixed);
            return TRUE;
        case IDC_OPTION_NO_CONVERSION: {
            // Takes effect at once, whether the dialog ends with OK or Cancel.
            auto* fs = reinterpret_cast<FS_RECORD*>(GetWindowLongPtrA(dialog, DWLP_USER));
            if (auto* connection = fs ? static_cast<FtpConnection*>(fs->lpDriverState) : nullptr)
                connection->text_conversion_disabled = !connection->text_conversion_disabled;
            return TRUE;
        }
        case IDC_OPTION_SAVE:
            save_defaults();
            return TRUE;
        case IDC_HELP_BUTTON: {
            auto* fs = reinterpret_cast<FS_RECORD*>(GetWindowLongPtrA(dialog, DWLP_USER));
            if (auto* connection = fs ? static_cast<FtpConnection*>(fs->lpDriverState) : nullptr)
                if (connection->owner) SendMessageA(connection->owner, FTPWM_HELP, 0, 0xD016);
            return TRUE;
        }
        case IDOK:
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            // FTP_Option hands this 3 on to its caller as the sign of a cancelled dialog.
            EndDialog(dialog, 3);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// Returns a negative error, 3 after Cancel, 1 when OK needed no command, or else the reply to the
// last command sent.
int WINAPI FTP_Option(LPFS_RECORD fs) {
    using namespace ftpdrv;
    auto* connection = fs ? static_cast<FtpConnection*>(fs->lpDriverState) : nullptr;
    if (!connection) return FSERR_BADF;
    HMODULE resources = driver_state().resources;
    if (!resources) return FSERR_DIALOG;
    // Any type other than 3 counts as ASCII and any structure other than 2 as file, so the copies
    // hold only values the radio buttons can show.
    copies.type = connection->current_type == 3 ? 3 : 1;
    copies.structure = connection->current_structure == 2 ? 2 : 1;
    copies.send_port = connection->flags1 & kFlags1SendPort;
    copies.parse = connection->option_flags & kOptionParseDirectories;
    copies.type_fixed = connection->option_flags & kOptionTypeFixed;
    copies.local_byte8 = connection->local_byte8 != 0;
    const INT_PTR chosen =
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(resources), "FTP_OPTIONS_DLG",
                        connection->owner, FTPOptionProc, reinterpret_cast<LPARAM>(fs));
    // DialogBoxParam returns -1 when the dialog cannot be created; other results pass through
    // unchanged.
    if (chosen != 1)
        return chosen == -1 ? static_cast<int>(FSERR_DIALOG) : static_cast<int>(chosen);

    int last = 1;
    if (copies.type_fixed) {
        last = apply_fixed_type(*connection);
        // When the connection is lost, the port, parse and byte-size choices are not stored.
        if (last < 0) return last;
    } else {
        // No command goes out here: the type and structure in force stay until something else
        // changes them.
        connection->option_flags &= ~kOptionTypeFixed;
    }
    if (copies.send_port)
        connection->flags1 |= kFlags1SendPort;
    else
        connection->flags1 &= ~kFlags1SendPort;
    // The parse choice is stored for the known systems only, and the local byte size is dropped
    // for them.
    if (fs->bOSType != FSOS_OTHER) {
        if (copies.parse)
            connection->option_flags |= kOptionParseDirectories;
        else
            connection->option_flags &= ~kOptionParseDirectories;
        connection->local_byte8 = 0;
        return last;
    }
    if (!copies.local_byte8) {
        connection->local_byte8 = 0;
        return last;
    }
    // Must follow the fixed type, because the later TYPE command wins: with image, file and this
    // box chosen the server gets TYPE I, STRU F, then TYPE L 8.
    return apply_local_byte(*connection);
}

} // extern "C"
