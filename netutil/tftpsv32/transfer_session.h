// One transfer, from the first request on the listening socket to the end: the request read,
// the port handed on, the file opened beneath the served directory, then DATA and ACK in turn
// with retransmission, until the transfer completes or fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "win/user.h"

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
    // The window whose message loop the session waits in (made at the latest as the port is
    // handed on), the message it gets when a packet waits on the session socket, and the flag
    // the window sets then.
    const HWND& window;
    UINT packet_message = 0;
    bool& packet_waiting;
    // Why every request is refused (the serving user cannot be had), or empty.
    const std::string& refusal;
    // Claims the client (network byte order); false when another copy serves it already.
    std::function<bool(const sockaddr_in&)> claim_peer;
    // Takes a serving slot; false when as many copies serve as the settings allow.
    std::function<bool()> take_slot;
    // Hands the port on: starts the fresh copy with the listening socket, which this copy then
    // lets go of (it keeps it when no copy could be started).
    std::function<void()> hand_on;
    // Gives up root once the port is handed on; false when it could not be given up.
    std::function<bool()> drop_privileges;
    // Tells the window what the copy does now ("Sending NAME to ADDRESS").
    std::function<void(const std::string&)> show_state;
    // The file's bytes sent or stored so far, which the window shows.
    uint64_t& bytes_moved;
};

enum class SessionOutcome {
    Served,   // a request: the port was handed on and the transfer ran
    Refused,  // answered with an ERROR from the listening socket, which this copy keeps
    Repeated, // the request again of a transfer another copy serves: left unanswered
    Failed,   // the first packet could not be read, or no session socket could be had
};

// Serves the transfer whose first packet waits on the listening socket.
SessionOutcome run_session(SessionHost& host, SOCKET listening);

} // namespace tftp
