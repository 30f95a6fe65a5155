// The far end of the tests' loopback connections, on plain POSIX sockets so that what the
// tests observe of Winsock does not rest on Winsock itself. Kept free of win/winsock.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace peer {

// A listening socket on 127.0.0.1 with a port of the kernel's choice.
int listen_loopback(uint16_t& port);
// The next connection on listener, or -1 after timeout_ms.
int accept_within(int listener, int timeout_ms);
// A blocking connection to 127.0.0.1:port, or -1.
int connect_loopback(uint16_t port);
// A loopback port with nothing listening: connecting to it is refused.
uint16_t refused_port();

void send_text(int fd, std::string_view text, bool urgent = false);
// Reads until count bytes arrived or timeout_ms passed.
std::string receive(int fd, size_t count, int timeout_ms);
// Reads whatever is there until nothing arrives for quiet_ms; the number of bytes.
size_t drain(int fd, int quiet_ms);
void close_gracefully(int fd);
// Closes with a zero linger time: the kernel sends a reset.
void reset(int fd);
void shrink_receive_buffer(int fd);

} // namespace peer
