// Serving slots and client claims as named mutexes of the desktop.
#include "serving_slots.h"

#include <cstdio>

namespace tftp {

HeldName::Hold HeldName::take(const char* name) {
    // An object that already holds a name reports Taken without looking at `name`, so release()
    // must come before taking a different one.
    if (held()) return Hold::Taken;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (!mutex) return Hold::Unavailable;
    // The zero timeout makes this a try, never a wait.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) {
        handle_ = mutex;
        return Hold::Taken;
    }
    CloseHandle(mutex);
    return waited == WAIT_TIMEOUT ? Hold::HeldElsewhere : Hold::Unavailable;
}

void HeldName::release() {
    if (!held()) return;
    // Ownership is given up before the handle closes; Win32 lets only the thread that took the
    // mutex release it.
    ReleaseMutex(handle_);
    CloseHandle(handle_);
    handle_ = nullptr;
}

bool ServingSlot::take(unsigned limit) {
    bool any_held_elsewhere = false;
    for (unsigned slot = 0; slot < limit; ++slot) {
        char name[48];
        std::snprintf(name, sizeof name, "TFTPSV32 slot %u", slot);
        const HeldName::Hold hold = name_.take(name);
        if (hold == HeldName::Hold::Taken) return true;
        any_held_elsewhere |= hold == HeldName::Hold::HeldElsewhere;
    }
    // With a limit of 2, one slot held elsewhere and one unavailable give false; two unavailable
    // give true with nothing held, as does a limit of 0.
    return !any_held_elsewhere;
}

bool PeerClaim::take(uint32_t address, uint16_t port) {
    char name[48];
    std::snprintf(name, sizeof name, "TFTPSV32 client %08X%04X", unsigned(address), unsigned(port));
    return name_.take(name) != HeldName::Hold::HeldElsewhere;
}

} // namespace tftp
