// Data connections: PASV, or a listening socket announced with PORT and the server's
// connection accepted on it. Both ends are held to the control connection's peer, so that a
// reply or a stranger cannot point a transfer at another host.
#pragma once

#include "control/ftp_connection.h"

#include <optional>
#include <string_view>

namespace ftpdrv {

struct PassiveAddress {
    in_addr address{};
    WORD port = 0;
};

// The address of a 227 reply's text: six numbers after its code, split at ",", "." and ")".
std::optional<PassiveAddress> parse_passive_reply(std::string_view text);

// A connected data socket, -2 when the server does not answer 227, -1 when the reply cannot be
// parsed, names another host than the control connection's peer, or the connect fails.
int open_passive(FtpConnection& connection, SOCKET& out);

// Listens for the server's data connection and sends PORT (with the send-PORT flag); 0 or 1
// when the listening socket is ready, a negative code otherwise.
int set_up_port(FtpConnection& connection, SOCKET& listener);

// The server's data connection on the listener: only from the control connection's peer.
int accept_data(FtpConnection& connection, SOCKET& listener, SOCKET& out);

void close_socket(SOCKET& socket);

} // namespace ftpdrv
