// Bringing the server to the transfer type and structure a transfer needs, and the options the
// open sets from FTPOPT_*.
#include "session/session.h"

namespace ftpdrv {

int switch_transfer_type(FtpConnection& connection, const TypeRequest& request) {
    if (request.type != connection.current_type) {
        const char* command = request.type == 1   ? "TYPE A\r\n"
                              : request.type == 3 ? "TYPE I\r\n"
                              : request.type == 4 ? "TYPE L 8\r\n"
                                                  : nullptr;
        if (!command) return FSERR_INVAL;
        if (exchange_command(connection, command) != kReplyCompletion) return FSERR_BADREPLY;
        if (request.type == 4)
            connection.local_byte8 = request.byte_size;
        else
            connection.current_type = request.type;
    }
    if (request.structure != connection.current_structure) {
        const char* command = request.structure == 1   ? "STRU F\r\n"
                              : request.structure == 2 ? "STRU R\r\n"
                                                       : nullptr;
        if (!command) return FSERR_INVAL;
        if (exchange_command(connection, command) != kReplyCompletion) return FSERR_BADREPLY;
        connection.current_structure = request.structure;
    }
    return 0;
}

int apply_transfer_options(FtpConnection& connection, DWORD options, int os_type) {
    constexpr DWORD kFixedAscii = FTPOPT_ASCII | FTPOPT_FILESTRUCT | FTPOPT_NOTYPEGUESS;
    if (os_type == FSOS_VM || os_type == FSOS_MVS ||
        (os_type == FSOS_OTHER && !(options & FTPOPT_NOTYPEGUESS)))
        options |= kFixedAscii;

    if (options & FTPOPT_SELECTPORT)
        connection.flags1 |= kFlags1SendPort;
    else
        connection.flags1 &= ~kFlags1SendPort;
    connection.option_flags = 0;
    if ((options & FTPOPT_PARSEDIRS) && os_type != FSOS_OTHER) connection.option_flags |= 0x01;
    connection.form = 1;
    connection.mode = 1;
    connection.local_byte8 = (options & FTPOPT_LOCALBYTE8) ? 1 : 0;

    TypeRequest wanted;
    if (options & FTPOPT_NOTYPEGUESS) {
        connection.option_flags |= 0x02;
        wanted.type = (options & FTPOPT_ASCII) ? 1 : 3;
        wanted.structure = (options & FTPOPT_FILESTRUCT) ? 1 : 2;
    }
    connection.current_type = 1;
    connection.current_structure = 1;
    return switch_transfer_type(connection, wanted);
}

} // namespace ftpdrv
