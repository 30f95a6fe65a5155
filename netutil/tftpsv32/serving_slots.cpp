// Serving slots, "TFTPSV<n>.SLT", and claims on clients, "TFTP<address><port>.CLT", in the
// temporary directory, each held open without sharing.
#include "serving_slots.h"

#include <cstdio>

namespace tftp {

bool ServingSlot::take(unsigned limit) {
    if (held_ != INVALID_HANDLE_VALUE) return true;
    char directory[MAX_PATH] = "";
    if (!GetTempPathA(sizeof directory, directory)) return true;
    bool any_held_elsewhere = false;
    for (unsigned slot = 0; slot < limit; ++slot) {
        char name[MAX_PATH + 32];
        std::snprintf(name, sizeof name, "%sTFTPSV%u.SLT", directory, slot);
        held_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held_ != INVALID_HANDLE_VALUE) return true;
        if (GetLastError() == ERROR_SHARING_VIOLATION) any_held_elsewhere = true;
    }
    return !any_held_elsewhere;
}

void ServingSlot::release() {
    if (held_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
}

bool PeerClaim::take(uint32_t address, uint16_t port) {
    if (held_ != INVALID_HANDLE_VALUE) return true;
    char directory[MAX_PATH] = "";
    if (!GetTempPathA(sizeof directory, directory)) return true;
    char name[MAX_PATH + 32];
    std::snprintf(name, sizeof name, "%sTFTP%08X%04X.CLT", directory, unsigned(address),
                  unsigned(port));
    held_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    return held_ != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION;
}

void PeerClaim::release() {
    if (held_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
}

} // namespace tftp
