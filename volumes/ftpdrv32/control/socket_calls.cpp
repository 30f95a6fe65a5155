// The driver's socket helpers: its error convention, non-blocking waits that keep the caller's
// windows alive, sending a whole buffer, closing and the urgent abort.
#include "control/ftp_connection.h"

#include "control/driver_state.h"
#include "volsw32.h"
#include "win/kernel.h"

#include "win/user.h"

namespace ftpdrv {

int last_socket_error() {
    return -(WSAGetLastError() - 10000);
}

int make_non_blocking(SOCKET socket) {
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == SOCKET_ERROR ? last_socket_error() : 0;
}

int wait_for_socket(SOCKET socket, bool for_writing, int milliseconds) {
    pump_thread();
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int n = select(0, for_writing ? nullptr : &ready, for_writing ? &ready : nullptr, &failed,
                         &timeout);
    if (n == SOCKET_ERROR) return last_socket_error();
    if (n > 0 && FD_ISSET(socket, &failed)) return 2;
    return n > 0 ? 1 : 0;
}

int send_all(SOCKET socket, std::string_view data, int timeout_ms,
             const std::function<int()>& poll) {
    if (socket == INVALID_SOCKET) return -9;
    std::size_t sent = 0;
    DWORD waiting_since = GetTickCount();
    int waits = 0;
    while (sent < data.size()) {
        const int n = send(socket, data.data() + sent, static_cast<int>(data.size() - sent), 0);
        if (n == SOCKET_ERROR) {
            const int error = last_socket_error();
            if (error != FSERR_WOULDBLOCK) return error;
            // A peer that takes nothing for the whole time-out is not going to.
            if (GetTickCount() - waiting_since > static_cast<DWORD>(timeout_ms))
                return FSERR_TIMEDOUT;
            if (poll && ++waits >= driver_state().peek_interval) {
                waits = 0;
                if (const int stop = poll(); stop < 0) return stop;
            }
            // A full send buffer: wait for room rather than spin.
            const int ready = wait_for_socket(socket, true, 50);
            if (ready < 0) return ready;
            continue;
        }
        sent += static_cast<std::size_t>(n);
        waiting_since = GetTickCount();
    }
    return static_cast<int>(sent);
}

int close_control_socket(TelnetReader& reader) {
    if (reader.socket == INVALID_SOCKET) return -9;
    const int result = closesocket(reader.socket) == SOCKET_ERROR ? last_socket_error() : 0;
    reader.socket = INVALID_SOCKET;
    reader.buffered = 0;
    return result;
}

void send_urgent_abort(FtpConnection& connection) {
    // Interrupt Process in band, then the Data Mark as urgent data: the Telnet synch that
    // makes a server look at the ABOR that follows even while it is busy sending.
    static constexpr char kInterrupt[] = {'\xff', '\xf4'};
    static constexpr char kDataMark[] = {'\xff', '\xf2'};
    send_all(connection.control_socket, std::string_view(kInterrupt, 2));
    send(connection.control_socket, kDataMark, 2, MSG_OOB);
}

} // namespace ftpdrv
