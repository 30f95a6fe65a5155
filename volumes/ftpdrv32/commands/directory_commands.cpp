// The directory and file commands of an FTP volume behind the switch's forwarders: change,
// make and remove directories, the current directory with its cache, delete, rename and the
// abort of a running transfer.
#include "win/kernel.h"

#include "commands/directory_commands.h"
#include "commands/reply_errors.h"
#include "listing/listing_line.h"
#include "protocol/prompt_dialogs.h"

#include "volsw32.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ftpdrv {

namespace {

// FTP_Pwd hands out blocks of this size with the NUL included, so a path of 319 bytes fits and one
// of 320 does not. directory_probe passes the same number as its room, so a path cached by either
// caller also fits the other.
constexpr std::size_t kDirectoryBlockSize = 320;

// Null for a null record as well as for one without driver state; the entry points below turn both
// into FSERR_BADF.
FtpConnection* connection_of(FS_RECORD* fs) {
    return fs ? static_cast<FtpConnection*>(fs->lpDriverState) : nullptr;
}

// A name is data: it may not end the command line and start another.
bool usable_name(const char* name) {
    // Null and empty names fail here too, so the entry points answer FSERR_INVAL before anything
    // is sent.
    return name && *name && !std::strpbrk(name, "\r\n");
}

// An empty argument adds no blank: "PWD" alone gives "PWD\r\n", while "CWD" with "pub" gives "CWD
// pub\r\n".
std::string command_line(std::string_view verb, std::string_view argument) {
    std::string line(verb);
    if (!argument.empty()) {
        line += ' ';
        line.append(argument);
    }
    line += "\r\n";
    return line;
}

// Only 500 and 502 count as an unknown command. A 550 has the same reply class but means that the
// server knew the command and refused it, so trying the X-form would gain nothing.
bool not_understood(const FtpConnection& connection, int reply) {
    return reply == kReplyPermanent &&
           (connection.last_reply_code == 500 || connection.last_reply_code == 502);
}

// The command, or its X-form when the server does not know the RFC 959 name.
int exchange_with_fallback(FtpConnection& connection, std::string_view verb,
                           std::string_view argument) {
    const int reply = exchange_command(connection, command_line(verb, argument));
    if (!not_understood(connection, reply)) return reply;
    // The second exchange leaves its own reply on the connection, so a later reply_error reports
    // the X-form's answer and not the first 500 or 502.
    return exchange_command(connection,
                            command_line(std::string("X") + std::string(verb), argument));
}

// Cuts off the three digits and the separator, so that "257 /pub is current" becomes "/pub is
// current". Further lines of the reply are dropped, and a line of four characters or fewer gives
// an empty text.
std::string_view first_line_text(std::string_view reply) {
    reply = reply.substr(0, reply.find('\n'));
    return reply.size() > 4 ? reply.substr(4) : std::string_view{};
}

} // namespace

int parse_directory_reply(std::string_view reply, std::string& out) {
    const std::string_view text = first_line_text(reply);
    out.clear();
    // Returns 1 when the quote character does not occur, which lets the next form be tried, 0 when
    // the name is complete, and FSERR_OPNOTSUPP when the quote never closes. In the last case out
    // may hold part of a name.
    const auto quoted = [&](char quote) {
        const auto open = text.find(quote);
        if (open == std::string_view::npos) return 1;
        // For the text "/a""b" is current, the doubled quote adds one quote and the loop steps
        // over its twin; the quote after b stands alone and ends the name as /a"b.
        for (std::size_t at = open + 1; at < text.size(); ++at) {
            if (text[at] != quote) {
                out += text[at];
                continue;
            }
            // A quote inside the name is doubled.
            if (at + 1 < text.size() && text[at + 1] == quote) {
                out += quote;
                ++at;
                continue;
            }
            return 0;
        }
        return static_cast<int>(FSERR_OPNOTSUPP);
    };
    // Double quotes decide first: one that opens and never closes is an error, even if single
    // quotes follow.
    int result = quoted('"');
    if (result == 1) result = quoted('\'');
    if (result == 1) {
        const auto blank = text.find(' ');
        if (blank == std::string_view::npos) return FSERR_OPNOTSUPP;
        out.assign(text.substr(0, blank));
        result = 0;
    }
    return result;
}

int current_directory_of(FtpConnection& connection, std::string& out, std::size_t room) {
    // The flag, not the string, says whether the cache holds: change_directory_to clears the flag
    // and leaves the old text in place.
    if (connection.flags2 & kFlags2DirectoryCached) {
        out = connection.cached_directory;
        return 0;
    }
    const int reply = exchange_with_fallback(connection, "PWD", {});
    if (reply == kReplyLost) return FSERR_NOTCONN;
    int result = reply == kReplyCompletion ? parse_directory_reply(connection.reply_text, out)
                                           : static_cast<int>(FSERR_OPNOTSUPP);
    // The comparison is >= because the NUL needs a byte: with a room of 320, a path of 320
    // characters is refused.
    if (result == 0 && out.size() >= room) result = FSERR_PATHTOOLONG;
    // Only a path that was parsed and fits enters the cache, so a later call cannot pick up a
    // partial or overlong one.
    if (result == 0) {
        connection.cached_directory = out;
        connection.flags2 |= kFlags2DirectoryCached;
    } else {
        connection.cached_directory.clear();
        connection.flags2 &= ~kFlags2DirectoryCached;
    }
    return result;
}

int change_directory_to(FtpConnection& connection, std::string_view path, int os_type) {
    const std::string target = os_type == FSOS_VMS ? vms_directory_name(path) : std::string(path);
    int reply = exchange_command(connection, command_line("CWD", target));
    if (reply == kReplyIntermediate) {
        // The directory wants an account. A cancelled prompt ends the change rather than
        // sending an account nobody typed.
        std::string account;
        // A typed account obeys the same rule as a name and may not contain a line end. On this
        // exit the last reply is still the intermediate one, say 332, which reply_error maps to
        // FSERR_NOENT without replacing the kept refusal.
        if (!ask_user(connection.owner, Prompt::account_password, account) ||
            account.find_first_of("\r\n") != std::string::npos)
            return reply_error(connection, reply);
        reply = exchange_command(connection, command_line("ACCT", account));
    }
    if (reply != kReplyCompletion) return reply_error(connection, reply);
    // The path may be relative, such as "..", so the new directory is not derived from it; the
    // next current_directory_of asks the server. A refused change returns earlier and keeps the
    // cache, since the server has not moved.
    connection.flags2 &= ~kFlags2DirectoryCached;
    return 2;
}

int make_directory(FtpConnection& connection, std::string_view name, int os_type) {
    const std::string target = os_type == FSOS_VMS ? vms_directory_name(name) : std::string(name);
    const int reply = exchange_with_fallback(connection, "MKD", target);
    if (reply == kReplyCompletion) return 0;
    // Going through reply_error also keeps the server's text for FTP_Refusal_Text. The codes not
    // listed below are folded into FSERR_INVAL: a 550 "Permission denied" arrives as FSERR_ACCES
    // and leaves as FSERR_INVAL.
    const int error = reply_error(connection, reply);
    return error == FSERR_NOTCONN || error == FSERR_OPNOTSUPP || error == FSERR_NOSPC
               ? error
               : static_cast<int>(FSERR_INVAL);
}

int remove_directory(FtpConnection& connection, std::string_view name, int os_type) {
    // Unlike making or changing a directory, removal rewrites the name for one VMS flavour only;
    // other VMS servers get it as given.
    const std::string target = os_type == FSOS_VMS && connection.vms_flavour == 0x02
                                   ? vms_directory_name(name)
                                   : std::string(name);
    const int reply = exchange_with_fallback(connection, "RMD", target);
    return reply == kReplyCompletion ? 2 : reply_error(connection, reply);
}

int delete_file(FtpConnection& connection, std::string_view name) {
    const int reply = exchange_command(connection, command_line("DELE", name));
    return reply == kReplyCompletion ? 0 : reply_error(connection, reply);
}

int rename_file(FtpConnection& connection, std::string_view from, std::string_view to) {
    const int reply = exchange_command(connection, command_line("RNFR", from));
    // RNFR normally gets an intermediate reply and RNTO must follow it at once. A server that
    // already answers with completion is taken as done, and RNTO is not sent.
    if (reply == kReplyCompletion) return 2;
    if (reply != kReplyIntermediate) return reply_error(connection, reply);
    const int second = exchange_command(connection, command_line("RNTO", to));
    return second == kReplyCompletion ? 2 : reply_error(connection, second);
}

} // namespace ftpdrv

using ftpdrv::connection_of;
using ftpdrv::usable_name;

extern "C" {

// The entry points check the connection before the name, so a bad record gives FSERR_BADF whatever
// the name is. Success here is 2, not 0, so callers should test for a negative result.
int WINAPI FTP_Chdir(LPCSTR path, LPFS_RECORD fs) {
    ftpdrv::FtpConnection* connection = connection_of(fs);
    if (!connection) return FSERR_BADF;
    if (!usable_name(path)) return FSERR_INVAL;
    return ftpdrv::change_directory_to(*connection, path, fs->bOSType);
}

int WINAPI FTP_Delete(LPCSTR name, LPFS_RECORD fs) {
    ftpdrv::FtpConnection* connection = connection_of(fs);
    if (!connection) return FSERR_BADF;
    if (!usable_name(name)) return FSERR_INVAL;
    return ftpdrv::delete_file(*connection, name);
}

int WINAPI FTP_Mkdir(LPCSTR name, LPFS_RECORD fs) {
    ftpdrv::FtpConnection* connection = connection_of(fs);
    if (!connection) return FSERR_BADF;
    if (!usable_name(name)) return FSERR_INVAL;
    return ftpdrv::make_directory(*connection, name, fs->bOSType);
}

int WINAPI FTP_Rmdir(LPCSTR name, LPFS_RECORD fs) {
    ftpdrv::FtpConnection* connection = connection_of(fs);
    if (!connection) return FSERR_BADF;
    if (!usable_name(name)) return FSERR_INVAL;
    return ftpdrv::remove_directory(*connection, name, fs->bOSType);
}

int WINAPI FTP_Rename(LPCSTR from, LPCSTR to, LPFS_RECORD fs) {
    ftpdrv::FtpConnection* connection = connection_of(fs);
    if (!connection) return FSERR_BADF;
    // Both names are checked before the first command, so a bad new name cannot leave the server
    // waiting for an RNTO.
    if (!usable_name(from) || !usable_name(to)) return FSERR_INVAL;
    return ftpdrv::rename_file(*connection, from, to);
}

// On success the caller owns the block and must free it; on failure the handle stays null.
int WINAPI FTP_Pwd(LPFS_RECORD fs, HGLOBAL* out) {
    if (!out) return FSERR_INVAL;
    *out = nullptr;
    ftpdrv::FtpConnection* connection = connection_of(fs);
    if (!connection) return FSERR_BADF;
    // Allocated before the server is asked, so running out of memory costs no exchange.
    HGLOBAL block = GlobalAlloc(GHND, ftpdrv::kDirectoryBlockSize);
    if (!block) return FSERR_NOMEM;
    std::string directory;
    const int result =
        ftpdrv::current_directory_of(*connection, directory, ftpdrv::kDirectoryBlockSize);
    if (result < 0) {
        GlobalFree(block);
        return result;
    }
    char* text = static_cast<char*>(GlobalLock(block));
    std::memcpy(text, directory.c_str(), directory.size() + 1);
    GlobalUnlock(block);
    *out = block;
    return 0;
}

int WINAPI FTP_Refusal_Text(LPFS_RECORD fs, LPSTR out, int size) {
    if (!out || size <= 0) return FSERR_INVAL;
    // Emptied before the connection is checked, so that even FSERR_BADF leaves a terminated
    // string.
    out[0] = 0;
    ftpdrv::FtpConnection* connection = connection_of(fs);
    if (!connection) return FSERR_BADF;
    // One byte is held back for the NUL: with size 10, a refusal of 40 characters is cut to 9, and
    // 9 is returned.
    const std::size_t length =
        std::min(connection->refusal.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, connection->refusal.data(), length);
    out[length] = 0;
    return static_cast<int>(length);
}

int WINAPI FTP_Abort(LPFS_RECORD fs) {
    ftpdrv::FtpConnection* connection = connection_of(fs);
    if (!connection) return FSERR_BADF;
    // The urgent signal goes out before the ABOR command. The reply to ABOR is read but not
    // judged, so the result is 0 even when the server refuses it.
    ftpdrv::send_urgent_abort(*connection);
    ftpdrv::exchange_command(*connection, "ABOR\r\n");
    return 0;
}

} // extern "C"
