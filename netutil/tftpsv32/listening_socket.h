// The listening socket passes from copy to copy: the copy that takes a request starts its
// successor with the socket inherited and its number in the environment, so requests that
// arrive meanwhile wait on the socket for the successor instead of being lost. No copy binds
// the port while another holds it.
#pragma once

#include <string>

// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace tftp {

// The socket a predecessor passed on, when it is a datagram socket bound to `port`; else
// INVALID_SOCKET (the copy was started by the user and binds the port itself).
SOCKET take_inherited_listening_socket(int port);

// Starts the successor with `command_line` (shown minimised without activation), handing it
// the listening socket; false when it could not be started.
bool start_successor(SOCKET listening, const std::string& command_line);

} // namespace tftp
