// FTP file streams: a remote file read or written through FileOpen, WRead, WWrite and WClose.
// Opening only records the name; the first Read or Write brings the server to the type the
// mode asks for, opens the data connection and sends RETR, STOR or APPE.
#include "win/kernel.h"

#include "commands/reply_errors.h"
#include "data/data_connection.h"
#include "copy/transfer_coding.h"
#include "data/file_context.h"
#include "session/session.h"

#include "volsw32.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace ftpdrv {

namespace {

// How long the final reply of an aborted transfer is waited for.
constexpr int kAbortedReplyTimeoutMs = 2000;

bool is_ascii_records(const FtpConnection& c) {
    return c.current_type == 1 && c.current_structure == 2;
}

std::string with_name(const char* verb, std::string_view name) {
    std::string line(verb);
    line += ' ';
    line.append(name);
    line += "\r\n";
    return line;
}

// RNFR and RNTO of the same name tell whether a file exists without changing anything.
int existence_test(FtpConnection& connection, std::string_view name) {
    const int from = exchange_command(connection, with_name("RNFR", name));
    if (from == kReplyLost) return FSERR_NOTCONN;
    if (from != kReplyCompletion && from != kReplyIntermediate) return 0;
    const int to = exchange_command(connection, with_name("RNTO", name));
    if (to == kReplyLost) return FSERR_NOTCONN;
    if (to == kReplyPermanent && connection.vms_flavour == 0x02) return 0;
    return FSERR_EXIST;
}

int send_transfer_command(FileContext& file) {
    FtpConnection& connection = *file.connection;
    const bool reading = file.mode & FS_OPEN_READ;
    const char* verb = reading                                              ? "RETR"
                       : (file.mode & (FS_OPEN_WRITE | FS_OPEN_CREATE_NEW)) ? "STOR"
                       : (file.mode & FS_OPEN_APPEND)                       ? "APPE"
                                                                            : nullptr;
    file.first_call = false;
    if (!verb) return FSERR_OPNOTSUPP;
    bool passive = false;
    if (connection.flags3 & kFlags3Passive) {
        const int result = open_passive(connection, file.data);
        if (result == 0)
            passive = true;
        else if (result == -2)
            connection.flags3 &= ~kFlags3Passive; // the server knows no PASV
        else
            return FSERR_BADREPLY;
    }
    const int port = passive ? 0 : set_up_port(connection, file.listener);
    if (port < 0) return port;
    const int reply = exchange_command(connection, with_name(verb, file.name));
    if (reply == kReplyPreliminary) {
        if (passive) {
            connection.flags4 |= kFlags4Accepted; // the final reply is read at the close
            return 0;
        }
        const int accepted = accept_data(connection, file.listener, file.data);
        close_socket(file.listener);
        return accepted < 0 ? accepted : port;
    }
    close_socket(file.listener);
    close_socket(file.data);
    if (reply == kReplyLost) return FSERR_NOTCONN;
    // The server's own words stand for what its code can only guess at.
    if (reply == kReplyTransient || reply == kReplyPermanent)
        connection.refusal = one_line(connection.reply_text);
    if (reading) return FSERR_SRCOPEN;
    return connection.last_reply_code == 553   ? FSERR_DSTPERM
           : connection.last_reply_code == 452 ? FSERR_NOSPC
                                               : FSERR_DSTOPEN;
}

} // namespace

FileContext* file_context_of(OD* od) {
    return od ? static_cast<FileContext*>(od->lpDriverState) : nullptr;
}

int open_file_data_as_is(FileContext& file) {
    return send_transfer_command(file);
}

int open_file_data(FileContext& file) {
    FtpConnection& connection = *file.connection;
    TypeRequest wanted;
    wanted.type = (file.mode & FS_OPEN_TEXT) ? 1 : 3;
    wanted.structure = (file.mode & FS_OPEN_RECORDS) ? 2 : 1;
    if (wanted.type != connection.current_type ||
        wanted.structure != connection.current_structure) {
        const TypeRequest previous{connection.current_type, connection.current_structure, 8};
        if (const int result = switch_transfer_type(connection, wanted); result < 0) return result;
        file.saved_type = previous;
        file.restore = true;
    }
    return send_transfer_command(file);
}

namespace {

int receive(SOCKET socket, char* out, int count) {
    const int n = recv(socket, out, count, 0);
    return n == SOCKET_ERROR ? last_socket_error() : n;
}

int read_records(FileContext& file, char* out, int count) {
    std::size_t produced = 0;
    while (produced < static_cast<std::size_t>(count) && !file.end_of_file) {
        if (file.bytes_left == 0) {
            const int n =
                receive(file.data, file.record_block.data(), static_cast<int>(kRecordBlock));
            if (n < 0) {
                if (produced > 0 && n == -35) break;
                return n;
            }
            if (n == 0) break;
            file.bytes_left = static_cast<std::size_t>(n);
            file.offset = 0;
        }
        const auto step = file.records.decode(
            std::span<const char>(file.record_block.data() + file.offset, file.bytes_left),
            std::span<char>(out + produced, static_cast<std::size_t>(count) - produced));
        file.offset += step.consumed;
        file.bytes_left -= step.consumed;
        produced += step.produced;
        if (step.end_of_file) {
            file.end_of_file = true;
            file.bytes_left = 0;
            file.offset = 0;
        }
    }
    return static_cast<int>(produced);
}

int read_stream(OD* od, LPVOID buffer, int count) {
    FileContext* file = file_context_of(od);
    if (!file) return FSERR_BADF;
    if (file->first_call)
        if (const int result = open_file_data(*file); result < 0) return result;
    if (file->data == INVALID_SOCKET || count <= 0 || file->end_of_file) return 0;
    char* out = static_cast<char*>(buffer);
    const FtpConnection& connection = *file->connection;
    if (is_ascii_records(connection)) return read_records(*file, out, count);
    const int n = receive(file->data, out, count);
    if (n <= 0 || connection.current_type != 1) return n;
    return static_cast<int>(
        drop_nul_after_cr(std::span<char>(out, static_cast<std::size_t>(n)), file->after_cr));
}

int write_stream(OD* od, LPCVOID buffer, int count) {
    FileContext* file = file_context_of(od);
    if (!file) return FSERR_BADF;
    if (file->first_call)
        if (const int result = open_file_data(*file); result < 0) return result;
    if (file->data == INVALID_SOCKET) return FSERR_NOTCONN;
    const std::string_view data(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    const FtpConnection& connection = *file->connection;
    if (is_ascii_records(connection)) {
        // Records: each CR LF ends one (FF 01); the end of the file is sent at the close.
        std::string coded;
        encode_records(data, file->record_cr, coded);
        const int sent = send_all(file->data, coded);
        return sent < 0 ? sent : count;
    }
    if (connection.current_type != 1) {
        const int sent = send_all(file->data, data);
        return sent < 0 ? sent : count;
    }
    // ASCII file structure: a CR not followed by LF travels as CR NUL.
    std::string out;
    out.reserve(data.size() + 16);
    for (char byte : data) {
        if (file->after_cr && byte != '\n') out += '\0';
        out += byte;
        file->after_cr = byte == '\r';
    }
    const int sent = send_all(file->data, out);
    return sent < 0 ? sent : count;
}

int close_stream(OD* od) {
    std::unique_ptr<FileContext> file(file_context_of(od));
    if (!file) return FSERR_BADF;
    od->lpDriverState = nullptr;
    FtpConnection& connection = *file->connection;
    // A copy that gave up on its transfer has closed the data connection at once already.
    const bool aborted = file->data == INVALID_SOCKET && (connection.flags4 & kFlags4Accepted);
    const bool writing = file->data != INVALID_SOCKET && !(file->mode & FS_OPEN_READ);
    if (writing && file->after_cr && connection.current_type == 1 && !is_ascii_records(connection))
        send_all(file->data, std::string_view("\0", 1)); // a CR that ended the file
    if (writing && is_ascii_records(connection)) {
        std::string end;
        end_records(file->record_cr, end);
        send_all(file->data, end);
    }
    close_socket(file->data);
    close_socket(file->listener);

    int result = 0;
    if (connection.flags4 & kFlags4Accepted) {
        connection.flags4 &= ~kFlags4Accepted;
        // After an abort the server answers at once or has hung with the transfer, which has
        // had its whole time-out already: a second one would hold the copy as long again.
        const int reply_timeout_ms = connection.reply_timeout_ms;
        if (aborted)
            connection.reply_timeout_ms = std::min(reply_timeout_ms, kAbortedReplyTimeoutMs);
        int reply = read_reply(connection);
        // VMS servers may send informational 25x replies before the final one.
        while (file->os_type == FSOS_VMS && connection.last_reply_code / 10 == 25)
            reply = read_reply(connection);
        connection.reply_timeout_ms = reply_timeout_ms;
        if (reply != kReplyCompletion)
            result = reply == kReplyLost                 ? FSERR_NOTCONN
                     : connection.last_reply_code == 452 ? FSERR_NOSPC
                                                         : FSERR_BADREPLY;
    }
    if (file->restore && connection.control_socket != INVALID_SOCKET) {
        const int restored = switch_transfer_type(connection, file->saved_type);
        if (result == 0) result = restored;
    }
    return result;
}

int open_stream(OD* od, LPCSTR name, FS_RECORD* fs, int mode) {
    if (!od || !name || !fs) return FSERR_INVAL;
    auto* connection = static_cast<FtpConnection*>(fs->lpDriverState);
    if (!connection) return FSERR_NOTCONN;
    const std::string_view text(name);
    // A name is data: it may not end the command line and start another.
    if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos) return FSERR_INVAL;
    if (fs->bOSType == FSOS_VM && connection->current_type == 1) mode |= FS_OPEN_TEXT;
    if ((mode & FS_OPEN_WRITE) && (mode & FS_OPEN_CREATE_NEW))
        if (const int result = existence_test(*connection, text); result < 0) return result;
    auto file = std::make_unique<FileContext>();
    file->connection = connection;
    file->os_type = fs->bOSType;
    file->name.assign(text);
    file->mode = mode;
    od->lpDriverState = file.release();
    return 0;
}

} // namespace

int end_of_cut_transfer(FtpConnection& connection, int cut) {
    if (!(connection.flags4 & kFlags4Accepted)) return cut;
    connection.flags4 &= ~kFlags4Accepted;
    const int reply_timeout_ms = connection.reply_timeout_ms;
    connection.reply_timeout_ms = std::min(reply_timeout_ms, kAbortedReplyTimeoutMs);
    const int reply = read_reply(connection);
    connection.reply_timeout_ms = reply_timeout_ms;
    return reply == kReplyLost ? FSERR_NOTCONN : cut;
}

} // namespace ftpdrv

extern "C" {

int WINAPI FTP_File_Open(LPOD od, LPCSTR name, LPFS_RECORD fs, int mode, LPVOID) {
    return ftpdrv::open_stream(od, name, fs, mode);
}
int WINAPI FTP_File_Read(LPOD od, LPVOID buffer, int count) {
    return ftpdrv::read_stream(od, buffer, count);
}
int WINAPI FTP_File_Write(LPOD od, LPCVOID buffer, int count) {
    return ftpdrv::write_stream(od, buffer, count);
}
int WINAPI FTP_File_Ioctl(LPOD, int, LPARAM) {
    return 0;
}
int WINAPI FTP_File_Close(LPOD od) {
    return ftpdrv::close_stream(od);
}

} // extern "C"
