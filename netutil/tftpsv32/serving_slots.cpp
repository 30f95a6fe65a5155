#include "serving_slots.h"

#include <cstdio>

namespace tftp {

HeldFile::Hold HeldFile::take(const char* name, DWORD flags) {
    if (held()) return Hold::Taken;
    char path[MAX_PATH + 32] = "";
    const DWORD directory = GetTempPathA(MAX_PATH, path);
    if (!directory || directory >= MAX_PATH) return Hold::Unavailable;
    std::snprintf(path + directory, sizeof path - directory, "%s", name);
    handle_ =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, flags, nullptr);
    if (held()) return Hold::Taken;
    return GetLastError() == ERROR_SHARING_VIOLATION ? Hold::HeldElsewhere : Hold::Unavailable;
}

void HeldFile::release() {
    if (!held()) return;
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

bool ServingSlot::take(unsigned limit) {
    bool any_held_elsewhere = false;
    for (unsigned slot = 0; slot < limit; ++slot) {
        char name[32];
        std::snprintf(name, sizeof name, "TFTPSV%u.SLT", slot);
        const HeldFile::Hold hold = file_.take(name);
        if (hold == HeldFile::Hold::Taken) return true;
        any_held_elsewhere |= hold == HeldFile::Hold::HeldElsewhere;
    }
    return !any_held_elsewhere;
}

bool PeerClaim::take(uint32_t address, uint16_t port) {
    char name[32];
    std::snprintf(name, sizeof name, "TFTP%08X%04X.CLT", unsigned(address), unsigned(port));
    return file_.take(name, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE) !=
           HeldFile::Hold::HeldElsewhere;
}

} // namespace tftp
