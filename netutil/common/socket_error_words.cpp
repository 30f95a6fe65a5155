// The socket errors a utility meets in practice (a network or host out of reach, a refusal,
// a missing privilege), each with the sentence a user can act on.
#include "socket_error_words.h"

#include "win/winsock.h"

#include <array>
#include <utility>

namespace netutil {

namespace {

// Winsock codes are looked up here by a front-to-back scan, and a code that is not in the table is
// told by its number instead. The size is written out, so it must match the number of rows: an
// extra row does not compile, and a missing one leaves a pair of 0 and a null pointer, which code
// 0 would match.
constexpr std::array<std::pair<int, const char*>, 20> sentences = {{
    {WSAEACCES, "Permission to use this socket was denied."},
    {WSAEINTR, "The operation was interrupted."},
    {WSAEMSGSIZE, "The message is too long for the network."},
    {WSAEPROTONOSUPPORT, "The protocol is not supported here."},
    {WSAESOCKTNOSUPPORT, "This kind of socket is not supported here."},
    {WSAEADDRINUSE, "The local address is already in use."},
    {WSAEADDRNOTAVAIL, "The address is not available from this computer."},
    {WSAENETDOWN, "The network is down."},
    {WSAENETUNREACH, "The network is unreachable."},
    {WSAENETRESET, "The network dropped the connection on a reset."},
    {WSAECONNABORTED, "The connection was aborted."},
    {WSAECONNRESET, "The connection was reset by the remote host."},
    {WSAENOBUFS, "No buffer space is available in the protocol software."},
    {WSAENOTCONN, "The socket is not connected."},
    {WSAETIMEDOUT, "The connection attempt timed out."},
    {WSAECONNREFUSED, "The remote host refused the connection."},
    {WSAEHOSTDOWN, "The remote host is down."},
    {WSAEHOSTUNREACH, "There is no route to the remote host."},
    {WSAEMFILE, "Too many sockets are open."},
    {WSANOTINITIALISED, "The TCP/IP transport is not started."},
}};

} // namespace

// The result is a string of its own, so the caller may keep or change it. Codes are compared
// exactly and 0 has no row, so it gives "Socket error 0.".
std::string socket_error_words(int wsa_error) {
    for (const auto& [code, sentence] : sentences)
        if (code == wsa_error) return sentence;
    return "Socket error " + std::to_string(wsa_error) + ".";
}

} // namespace netutil
