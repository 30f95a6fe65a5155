// The address this PC gives a peer to reach it by: the local end of a connection toward that
// peer. The host name's own address is no answer, since a name that maps to a loopback address
// (as distributions map the host's own name) would send the peer to itself.
#pragma once

#include <cstdint>

namespace talk {

// The local IPv4 address (network order) that traffic toward `peer` (network order) leaves
// from; `fallback` when the system names none.
uint32_t local_address_toward(uint32_t peer, uint32_t fallback);

// Whether an address (network order) is one of this PC's own loopback addresses, 127.0.0.0/8.
bool is_loopback(uint32_t address);

} // namespace talk
