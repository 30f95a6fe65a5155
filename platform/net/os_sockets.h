// The C library's socket constants under names of their own, captured before win/winsock.h
// replaces SOL_SOCKET, SO_*, FIONREAD... with Winsock's values; then the Winsock header
// without its name macros, so the layer calls ::connect and friends directly.
#pragma once

#ifdef KVT_WINSOCK_INCLUDED
#error "os_sockets.h must come before win/winsock.h"
#endif

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace kvt::net::os {
inline constexpr int sol_socket = SOL_SOCKET;
inline constexpr int so_reuseaddr = SO_REUSEADDR;
inline constexpr int so_keepalive = SO_KEEPALIVE;
inline constexpr int so_dontroute = SO_DONTROUTE;
inline constexpr int so_broadcast = SO_BROADCAST;
inline constexpr int so_linger = SO_LINGER;
inline constexpr int so_oobinline = SO_OOBINLINE;
inline constexpr int so_sndbuf = SO_SNDBUF;
inline constexpr int so_rcvbuf = SO_RCVBUF;
inline constexpr int so_error = SO_ERROR;
inline constexpr int so_type = SO_TYPE;
inline constexpr int so_acceptconn = SO_ACCEPTCONN;
inline constexpr int so_domain = SO_DOMAIN;
inline constexpr int so_debug = SO_DEBUG;
inline constexpr unsigned long fionread = FIONREAD;
inline constexpr unsigned long siocatmark = SIOCATMARK;
} // namespace kvt::net::os

#define KVT_WINSOCK_NO_NAME_MACROS
#include "win/winsock.h"
