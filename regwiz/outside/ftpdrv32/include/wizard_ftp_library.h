// The four functions the registration wizard finds by name in the FTP library it loads as
// "ftpdrv32.dll": connect and log in, send a file, receive a file, disconnect. One
// connection per process; the status routine receives progress lines while the library
// works, a line starting with "#" being one the user always sees.
#pragma once

#include "win/types.h"

extern "C" {

typedef void(CALLBACK* FTPSTATUSPROC)(LPCSTR line);

// Failure codes beyond 0 (success); the wizard names 0x1002 to 0x1007.
enum : int {
    FTP_NO_WINSOCK = 0x1002,
    FTP_NO_WINSOCK_PROC = 0x1003,
    FTP_BAD_INDEX = 0x1004,
    FTP_CONNECT_START_FAILED = 0x1005,
    FTP_CONNECT_NO_SOCKET = 0x1006,
    FTP_NO_INIT_PROC = 0x1007,
    // A transfer the server refused or that broke off.
    FTP_TRANSFER_FAILED = 0x2000,
};

typedef int(WINAPI* FTPCONNECTPROC)(LPCSTR server, LPCSTR user, LPCSTR password,
                                    FTPSTATUSPROC status);
typedef int(WINAPI* FTPSENDFILEPROC)(LPCSTR local_file, LPCSTR remote_name, LPCSTR password);
typedef int(WINAPI* FTPRECVFILEPROC)(LPCSTR local_file, LPCSTR remote_name, LPCSTR password);
typedef int(WINAPI* FTPDISCONNECTPROC)();
}
