// The desktop's table of DDE services: which instance of which process has registered a
// service name (a global atom), so that a client anywhere on the desktop can find it.
#pragma once

#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace kvt::dde {

struct ServiceEntry {
    uint32_t service = 0; // global atom
    pid_t pid = 0;
    uint64_t start_time = 0;
    uint32_t instance = 0;
};

// False when the table is full or the desktop cannot be reached.
bool register_service(uint32_t service, uint32_t instance);
void unregister_service(uint32_t service, uint32_t instance);
// Live registrations in the order they were made, of one service or (0) of all.
std::vector<ServiceEntry> find_services(uint32_t service);

} // namespace kvt::dde
