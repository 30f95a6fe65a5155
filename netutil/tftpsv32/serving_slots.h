// What copies serving at once share: the bound on their number and the clients they serve.
// Each is a named mutex of the desktop, owned by one copy at a time. A hold ends with its copy
// however the copy ends (a mutex whose owner is gone is taken again as abandoned), and nothing is
// left behind once every copy has ended: a copy that serves as another user, which may not touch
// the user's temporary directory, lets go of it all the same.
#pragma once

#include <cstdint>

#include "win/kernel.h"

namespace tftp {

inline constexpr unsigned default_max_sessions = 32;

// One named mutex, owned by one copy at a time.
class HeldName {
  public:
    enum class Hold { Taken, HeldElsewhere, Unavailable };

    HeldName() = default;
    ~HeldName() { release(); }
    HeldName(const HeldName&) = delete;
    HeldName& operator=(const HeldName&) = delete;

    // Unavailable: the name could not be had for another reason (the desktop's table is full).
    Hold take(const char* name);
    bool held() const { return handle_ != nullptr; }
    void release();

  private:
    HANDLE handle_ = nullptr;
};

// Each serving copy holds one of MaxSessions slots, "TFTPSV32 slot <n>". A request that finds
// every slot held is turned away at once instead of starting one more copy that retries for
// half a minute.
class ServingSlot {
  public:
    // Takes a free one of `limit` slots; false when all are held. A slot that cannot be
    // had at all does not turn clients away.
    bool take(unsigned limit);
    void release() { name_.release(); }

  private:
    HeldName name_;
};

// The client a copy serves, by its address and port: "TFTPSV32 client <address><port>". A
// request that comes again from that client while its transfer runs (a retry that crossed the
// first DATA) is the transfer already under way: it takes no slot and starts no second transfer.
class PeerClaim {
  public:
    // False when another copy serves this client. A claim that cannot be made at all does
    // not turn the request away.
    bool take(uint32_t address, uint16_t port);
    void release() { name_.release(); }

  private:
    HeldName name_;
};

} // namespace tftp
