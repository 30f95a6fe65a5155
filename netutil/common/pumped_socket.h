// The socket steps of the utilities' request loops: each waits at most one short slice for the
// socket and lets the caller's message pump run between attempts, so that the window and its
// Cancel stay alive without the loop spinning.
#pragma once

#include <string_view>

// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace netutil {

// Waits up to 50 ms for the socket to become readable (or writable), or to fail.
void wait_slice(SOCKET s, bool for_writing);

enum class Connect { Connected, Cancelled, Failed };

// Connects the socket, already non-blocking, to the address and port, pumping while the
// connection is under way; `cancelled` is read after every pump. A failed connect leaves its
// reason as the last error.
Connect connect_pumped(SOCKET s, in_addr address, u_short port, const bool& cancelled,
                       void (*pump)());

enum class Sent { All, Cancelled, Failed };

// Sends every byte, pumping between attempts and waiting a slice when the socket is full.
Sent send_pumped(SOCKET s, std::string_view bytes, const bool& cancelled, void (*pump)());

} // namespace netutil
