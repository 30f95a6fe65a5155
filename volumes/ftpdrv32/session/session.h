// The session operations of the open: connecting, logging in, detecting the system and
// bringing the server to the wanted transfer type.
#pragma once

#include "control/ftp_connection.h"

#include "volsw32.h"

#include <string_view>

namespace ftpdrv {

// Resolves the host and connects to the first of its addresses that answers; the connected,
// non-blocking socket, or a negative code (-86 when the caller's callback cancelled).
int connect_control(std::string_view host, WORD port, SOCKET& out);
int connect_stream(const in_addr& address, WORD port, SOCKET& out);

struct Credentials {
    std::string_view user;
    std::string_view password;
    std::string_view account;
};

// USER, PASS and ACCT; 0 when logged in, -150, -151 or -60.
int log_in(FtpConnection& connection, const Credentials& credentials, int os_type);

// The type the settings, SYST or the greeting name, else the one the user chooses in the
// "File System Auto Detect" dialog; -1 when the user cancelled it.
int detect_system(FtpConnection& connection);
// How long the control connection waits for a reply or for room to send: [FTP_Protocol]
// ReplyTimeout in seconds, 120 when it is not set.
int reply_timeout_setting();

// The NT probe: FSOS_NT_DOS when the server knows no listing styles, else FSOS_NT_UNIX with
// its listings left in the UNIX style.
int probe_listing_style(FtpConnection& connection);

// 1 or 2 for a VMS server (see the connection's vms_flavour).
unsigned detect_vms_flavour(FtpConnection& connection);

// The transfer-type request: the type (1 ASCII, 3 image, 4 local byte), structure (1 file,
// 2 record) and byte size the next transfer needs.
struct TypeRequest {
    int type = 1;
    int structure = 1;
    int byte_size = 8;
};
int switch_transfer_type(FtpConnection& connection, const TypeRequest& request);

// Applies the FTPOPT_* options at open; the result of the type switch.
int apply_transfer_options(FtpConnection& connection, DWORD options, int os_type);

} // namespace ftpdrv
