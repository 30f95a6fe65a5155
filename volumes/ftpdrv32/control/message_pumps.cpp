// The message pumps that keep the caller's windows alive while the driver waits on the network,
// the driver's per-process state they count in, and the blocking hook of the open in progress.
#include "control/driver_state.h"
#include "control/ftp_connection.h"

#include "win/user.h"
#include "win/winsock.h"

namespace ftpdrv {

DriverState& driver_state() {
    static DriverState state;
    return state;
}

// The pumps run between pieces of real work (lines of a listing, blocks of a transfer, the wait
// in select), never as a polling loop of their own: an empty queue must not make them idle.
void pump_window(HWND window) {
    MSG message;
    while (PeekMessage(&message, window, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

void pump_owner(const FtpConnection& connection) {
    DriverState& state = driver_state();
    if (++state.pump_counter >= state.peek_interval) {
        state.pump_counter = 0;
        if (connection.owner) pump_window(connection.owner);
    }
}

void pump_thread() {
    pump_window(nullptr);
}

} // namespace ftpdrv

extern "C" BOOL WINAPI LocalBlockingHook(void) {
    const FS_CONNECT_CALLBACK callback = ftpdrv::driver_state().connect_callback;
    if (callback && callback() == -1) WSACancelBlockingCall();
    return FALSE;
}
