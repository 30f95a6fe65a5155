// What copies serving at once share: the bound on their number and the clients they serve.
// Each is a file in the temporary directory held open without sharing, so that a hold ends with
// its copy however the copy ends.
#pragma once

#include <cstdint>

#include "win/kernel.h"

namespace tftp {

inline constexpr unsigned default_max_sessions = 32;

// One file of the temporary directory, held by one copy at a time.
class HeldFile {
  public:
    enum class Hold { Taken, HeldElsewhere, Unavailable };

    HeldFile() = default;
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Unavailable: the file could not be opened for another reason (no temporary directory).
    Hold take(const char* name, DWORD flags = FILE_ATTRIBUTE_NORMAL);
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release();

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Each serving copy holds one of MaxSessions slots, "TFTPSV<n>.SLT". A request that finds
// every slot held is turned away at once instead of starting one more copy that retries for
// half a minute.
class ServingSlot {
  public:
    // Takes a free one of `limit` slots; false when all are held. A slot that cannot be
    // made at all does not turn clients away.
    bool take(unsigned limit);
    void release() { file_.release(); }

  private:
    HeldFile file_;
};

// The client a copy serves, by its address and port: "TFTP<address><port>.CLT", removed as it
// closes. A request that comes again from that client while its transfer runs (a retry that
// crossed the first DATA) is the transfer already under way: it takes no slot and starts no
// second transfer.
class PeerClaim {
  public:
    // False when another copy serves this client. A claim that cannot be made at all does
    // not turn the request away.
    bool take(uint32_t address, uint16_t port);
    void release() { file_.release(); }

  private:
    HeldFile file_;
};

} // namespace tftp
