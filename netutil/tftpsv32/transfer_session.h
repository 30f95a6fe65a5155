// One transfer, from the first request on the listening socket to the end: the request read,
// the port handed on, the file opened beneath the served directory, then DATA and ACK in turn
// with retransmission, until the transfer completes or fails.
#pragma once

#include <functional>

#include "served_directory.h"
#include "session_log.h"

// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace tftp {

// What the session needs of the copy that runs it.
struct SessionHost {
    SessionLog& log;
    const ServedDirectory& directory;
    bool allow_replace = false;
    const bool& stop_requested; // set by the window's WM_CLOSE
    const unsigned& ticks;      // one-second timer ticks seen so far
    // Hands the port on: closes the listening socket and starts the fresh copy.
    std::function<void()> hand_on;
    // Gives up root once the port is handed on; false when it could not be given up.
    std::function<bool()> drop_privileges;
};

// Serves the transfer whose first packet waits on the listening socket.
void run_session(SessionHost& host, SOCKET listening);

} // namespace tftp
