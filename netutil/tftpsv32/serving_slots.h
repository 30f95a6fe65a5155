// The bound on copies serving at once. Each serving copy holds one slot: a file in the
// temporary directory opened without sharing, so that the hold ends with the copy however it
// ends. A request that finds every slot held is turned away at once instead of starting one
// more copy that retries for half a minute.
#pragma once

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

} // namespace tftp
