// Opening and closing an FTP volume: driver ordinals 1 and 6.
#include "win/kernel.h"
#include "win/user.h"

#include "control/driver_state.h"
#include "protocol/protocol_window.h"
#include "session/session.h"
#include "session/system_detection.h"

#include "kvtut32.h"

#include <cctype>
#include <memory>

namespace ftpdrv {

namespace {

// Building a string_view from a null pointer is undefined, so a missing argument becomes an empty
// view.
std::string_view text_or_empty(LPCSTR text) {
    return text ? std::string_view(text) : std::string_view{};
}

void lower_case_name(FS_RECORD& fs) {
    if (!fs.hName) return;
    if (char* name = static_cast<char*>(GlobalLock(fs.hName))) {
        for (char* c = name; *c; ++c)
            *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        GlobalUnlock(fs.hName);
    }
}

FtpConnection* connection_of(FS_RECORD* fs) {
    return fs ? static_cast<FtpConnection*>(fs->lpDriverState) : nullptr;
}

} // namespace

int close_volume(FS_RECORD* fs);

// Connects, attaches a new connection to the record, reads the greeting, logs in, settles the
// system type and applies the options. The order matters, since detection sends commands over the
// logged-in session and the options depend on the type found. A failure before the connection is
// attached leaves lpDriverState alone; most later ones leave it attached, where close_volume finds
// it.
int open_volume(HGLOBAL hFS, LPCSTR lpName, LPCSTR lpUser, LPCSTR lpPassword, LPCSTR lpAccount,
                LPFS_OPEN_INFO lpInfo) {
    if (!lpInfo) return FSERR_INVAL;
    if (WinSockStartup() == 0) return FSERR_NOPROTO;
    auto* fs = static_cast<FS_RECORD*>(GlobalLock(hFS));
    if (!fs) return FSERR_NXIO;
    // Unlocks the record on every return below.
    struct Unlock {
        HGLOBAL handle;
        ~Unlock() { GlobalUnlock(handle); }
    } unlock{hFS};

    driver_state().connect_callback = lpInfo->lpConnect;
    SOCKET control = INVALID_SOCKET;
    const WORD port = lpInfo->wControlPort ? lpInfo->wControlPort : 21;
    int result = connect_control(text_or_empty(lpName), port, control);
    // The callback is set only for the duration of connect_control, and is cleared before the
    // result is tested so that a failed connect does not leave it behind.
    driver_state().connect_callback = nullptr;
    if (result != 0) return result;
    lower_case_name(*fs);

    auto owned = std::make_unique<FtpConnection>();
    FtpConnection& connection = *owned;
    fs->bKind = FS_KIND_FTP;
    // From here the record holds the only owning pointer, and close_volume takes it back. The
    // reference stays valid because the object does not move.
    fs->lpDriverState = owned.release();
    connection.control_socket = control;
    connection.owner = lpInfo->hOwner;
    connection.remote_code_set = lpInfo->wCharacterSet;
    connection.flags1 = kFlags1Open | kFlags1SendPort;
    connection.file_type_guess = 1;
    connection.same_type = 0;
    connection.reply_text.reserve(kReplyBlockStart);
    connection.reply_timeout_ms = reply_timeout_setting();
    start_telnet_reader(connection.reader, control);
    connection.reader.converting_for = &connection;
    // Opened before the first reply is read, so that the greeting can appear in it too.
    if (lpInfo->dwOptions & FTPOPT_PROTOCOLWND)
        show_protocol_window(connection, true, text_or_empty(lpName));

    if (read_reply(connection) != kReplyCompletion) return FSERR_BADREPLY;
    // A copy of its own, because detect_system and the status dialog read the greeting after
    // further replies have come.
    connection.greeting = connection.reply_text;
    if (has_stat_flavour(connection.greeting)) connection.flags2 |= kFlags2StatFlavour;

    const Credentials credentials{text_or_empty(lpUser), text_or_empty(lpPassword),
                                  text_or_empty(lpAccount)};
    result = log_in(connection, credentials, lpInfo->bOSType);
    // Only negative results are failures here.
    if (result < 0) return result;

    int os_type = fs->bOSType;
    if (os_type == FSOS_AUTODETECT) os_type = detect_system(connection);
    if (os_type < 0) {
        // The user cancelled the question about the system: no volume, no connection.
        close_volume(fs);
        return FSERR_CONNCANCELLED;
    }
    // Runs after detection, so a type that was set and one that was detected are both refined. The
    // probe answers FSOS_NT_DOS or FSOS_NT_UNIX, and that answer is what gets stored.
    if (os_type == FSOS_NT_UNIX) os_type = probe_listing_style(connection);
    fs->bOSType = static_cast<BYTE>(os_type);
    connection.end_of_line = (os_type == FSOS_UNIX || os_type == FSOS_KESTRIX) ? 2 : 3;
    if (os_type == FSOS_VMS) connection.vms_flavour = detect_vms_flavour(connection);
    // A server that lost the session while it was being detected has no volume to offer.
    if (connection.control_socket == INVALID_SOCKET) return FSERR_NOTCONN;
    return apply_transfer_options(connection, lpInfo->dwOptions, os_type);
}

// Closing a record without a connection does nothing and gives 0, so a second close does no harm.
int close_volume(FS_RECORD* fs) {
    FtpConnection* connection = connection_of(fs);
    if (!connection) return 0;
    std::unique_ptr<FtpConnection> owned(connection);
    // Cleared before QUIT is exchanged, so that from here on the record no longer leads to a
    // connection about to be freed.
    fs->lpDriverState = nullptr;
    if (connection->control_socket != INVALID_SOCKET) {
        exchange_command(*connection, "QUIT\r\n");
        close_control_socket(connection->reader);
        connection->control_socket = INVALID_SOCKET;
    }
    // Has to happen while the connection is still alive: DestroyWindow sends WM_DESTROY at once,
    // and its handler writes to the connection. The object is freed only when owned goes out of
    // scope.
    if (connection->protocol_window) DestroyWindow(connection->protocol_window);
    return 0;
}

} // namespace ftpdrv

extern "C" {

int WINAPI xfsopen(HGLOBAL hFS, LPCSTR lpName, LPCSTR lpUser, LPCSTR lpPassword, LPCSTR lpAccount,
                   LPFS_OPEN_INFO lpInfo) {
    return ftpdrv::open_volume(hFS, lpName, lpUser, lpPassword, lpAccount, lpInfo);
}

int WINAPI FTP_FS_Close(LPFS_RECORD lpFS) {
    return ftpdrv::close_volume(lpFS);
}

} // extern "C"
