// The STAT and directory probes, and the attribute entries built on them.
#include "win/kernel.h"

#include "commands/name_probe.h"

#include "commands/directory_commands.h"

#include "volsw32.h"

#include <cctype>
#include <string>

namespace ftpdrv {

namespace {

// Past the end it gives NUL, which matches no letter, so the parser below needs no length checks
// of its own.
char upper_at(std::string_view text, std::size_t at) {
    return at < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])))
                            : '\0';
}

} // namespace

// Walks the letters from left to right, with at on the next unread one. "ANR" gives type 1, skips
// the format N and sets structure 2, with mode 0x2000 | 0x10000 = 0x12000. Letters after the
// structure are ignored.
NameProbe parse_stat_descriptor(std::string_view text) {
    NameProbe probe;
    std::size_t at = 0;
    switch (upper_at(text, at)) {
    case 'A':
        probe.type.type = 1;
        probe.mode = kModeAscii;
        break;
    case 'D':
        probe.mode = kModeDirectory;
        break;
    // E and L set no mode bit, so FTP_Get_Attributes reports such files as neither text nor
    // binary.
    case 'E':
        probe.type.type = 2;
        break;
    case 'I':
        probe.type.type = 3;
        probe.mode = kModeImage;
        break;
    case 'L':
        probe.type.type = 4;
        // The digits after L are stepped over, not read. The loop stops on the last one, so the
        // shared increment below lands on the next letter: in "L8F" at goes from 0 to 1 and then
        // to 2, the F.
        probe.type.byte_size = 8;
        while (at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1]))) ++at;
        break;
    default:
        return probe;
    }
    ++at;
    // The format may be missing; its letters differ from the structure letters, so "AF" is still
    // read as type and structure.
    if (const char format = upper_at(text, at); format == 'N' || format == 'T' || format == 'C')
        ++at;
    switch (upper_at(text, at)) {
    case 'F':
        probe.type.structure = 1;
        ++at;
        break;
    case 'R':
        probe.type.structure = 2;
        probe.mode |= kModeRecords;
        ++at;
        break;
    case 'P':
        probe.type.structure = 3;
        ++at;
        break;
    default:
        break;
    }
    return probe;
}

int stat_probe(FtpConnection& connection, std::string_view name, NameProbe& out) {
    std::string line = "STAT ";
    line.append(name);
    line += "\r\n";
    const int reply = exchange_command(connection, line);
    if (reply == kReplyLost) return FSERR_NOTCONN;
    if (reply != kReplyCompletion) return FSERR_INVAL;
    const std::string_view text(connection.reply_text);
    // Skips the code and its separator. A completion reply without a known first letter still
    // returns 2, with a mode of 0; on failure out is left untouched.
    out = parse_stat_descriptor(text.size() > 4 ? text.substr(4) : std::string_view{});
    return 2;
}

int directory_probe(FtpConnection& connection, int os_type, std::string_view name, NameProbe& out,
                    bool return_to_start) {
    if (connection.flags2 & kFlags2StatFlavour) return stat_probe(connection, name, out);
    out = NameProbe{};
    // Set in advance, so each early return of 0 below means "not a directory".
    out.mode = kModeNotDirectory;
    std::string start;
    if (return_to_start) {
        const int result = current_directory_of(connection, start, 320);
        // Without a known start there would be no way back, so the server is not moved at all.
        if (result == FSERR_OPNOTSUPP) return 0;
        if (result < 0) return result;
    }
    const int changed = change_directory_to(connection, name, os_type);
    if (changed == FSERR_NOTCONN) return changed;
    // A refused change is the answer, not an error. It has still passed through reply_error, so it
    // can replace the refusal text kept on the connection.
    if (changed < 0) return 0;
    out.mode = kModeDirectory;
    if (!return_to_start) return 0;
    // Both changes clear the directory cache, so the next query sends PWD again. If the way back
    // fails, the negative result is returned although the mode already says directory.
    const int back = change_directory_to(connection, start, os_type);
    return back == FSERR_OPNOTSUPP ? 0 : back;
}

} // namespace ftpdrv

extern "C" {

int WINAPI FTP_Get_Attributes(LPCSTR name, LPFS_RECORD fs, LPFS_ATTRIBUTES attributes) {
    auto* connection = fs ? static_cast<ftpdrv::FtpConnection*>(fs->lpDriverState) : nullptr;
    if (!connection) return FSERR_BADF;
    if (!name || !*name || !attributes) return FSERR_INVAL;
    ftpdrv::NameProbe probe;
    // A name the server cannot examine leaves the caller's record as it was.
    if (ftpdrv::directory_probe(*connection, fs->bOSType, name, probe, true) < 0) return 0;
    *attributes = FS_ATTRIBUTES{};
    // A directory gets this one flag. A name found not to be one by changing directory has none of
    // the three file bits, so its flags stay 0.
    if (probe.mode & ftpdrv::kModeDirectory) {
        attributes->bFlags = FSA_DIRECTORY;
    } else {
        if (probe.mode & ftpdrv::kModeAscii) attributes->bFlags |= FSA_TEXT;
        if (probe.mode & ftpdrv::kModeImage) attributes->bFlags |= FSA_BINARY;
        if (probe.mode & ftpdrv::kModeRecords) attributes->bFlags |= FSA_RECORDS;
    }
    if (probe.mode & 0x924) attributes->bAccess |= 1;
    if (probe.mode & 0x480) attributes->bAccess |= 2;
    return 0;
}

// Sends nothing and reports success, so the caller's attributes are ignored.
int WINAPI FTP_Set_Attributes(LPCSTR, LPFS_RECORD, LPFS_ATTRIBUTES) {
    return 0;
}

int WINAPI FS_State_Record_Initialize(HGLOBAL hFS) {
    auto* fs = static_cast<FS_RECORD*>(GlobalLock(hFS));
    // A failed lock needs no unlock. A record without driver state is left as it is but still goes
    // through the unlock below.
    if (!fs) return 0;
    if (auto* connection = static_cast<ftpdrv::FtpConnection*>(fs->lpDriverState)) {
        connection->file_type_guess = 1;
        connection->same_type = 0;
        connection->end_of_line = fs->bOSType == FSOS_UNIX ? 2 : 3;
    }
    GlobalUnlock(hFS);
    return 0;
}

} // extern "C"
