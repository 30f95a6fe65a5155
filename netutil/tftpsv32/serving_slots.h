// The bound on copies serving at once. Each serving copy holds one slot: a file in the
// temporary directory opened without sharing, so that the hold ends with the copy however it
// ends. A request that finds every slot held is turned away at once instead of starting one
// more copy that retries for half a minute.
#pragma once

#include <cstdint>

#include "win/kernel.h"

namespace tftp {

inline constexpr unsigned default_max_sessions = 32;

class ServingSlot {
  public:
    ServingSlot() = default;
    ~ServingSlot() { release(); }
    ServingSlot(const ServingSlot&) = delete;
    ServingSlot& operator=(const ServingSlot&) = delete;

    // Takes a free one of `limit` slots; false when all are held. A slot that cannot be
    // made at all (no temporary directory) does not turn clients away.
    bool take(unsigned limit);
    void release();

  private:
    HANDLE held_ = INVALID_HANDLE_VALUE;
};

// The client a copy serves, by its address and port: a file in the temporary directory held
// without sharing and removed as it closes. A request that comes again from that client while
// its transfer runs (a retry that crossed the first DATA) is the transfer already under way:
// it takes no slot and starts no second transfer.
class PeerClaim {
  public:
    PeerClaim() = default;
    ~PeerClaim() { release(); }
    PeerClaim(const PeerClaim&) = delete;
    PeerClaim& operator=(const PeerClaim&) = delete;

    // False when another copy serves this client. A claim that cannot be made at all (no
    // temporary directory) does not turn the request away.
    bool take(uint32_t address, uint16_t port);
    void release();

  private:
    HANDLE held_ = INVALID_HANDLE_VALUE;
};

} // namespace tftp
