// The POSIX half of the throughput benchmark: the sending peer, and the plain poll loop that
// WSAAsyncSelect-driven recv is measured against. Kept free of win/winsock.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

int listen_loopback(uint16_t& port);
int accept_one(int listener);
int connect_loopback(uint16_t port);
void close_socket(int fd);
// Sends total bytes in blocking writes of chunk bytes.
void send_all(int fd, size_t total, size_t chunk);
// Receives total bytes on a non-blocking descriptor, waiting in poll; the bytes received.
size_t poll_receive(int fd, size_t total, size_t chunk);

} // namespace bench
