// The service table in its shared region: registration, removal, and look-ups that forget
// what dead processes left behind.
#include "service_registry.h"

#include "shared_region.h"

#include <algorithm>
#include <array>
#include <unistd.h>

namespace kvt::dde {
namespace {

// Keeps registrations as rows of one fixed array that processes map in common. Registering and
// searching take the region's lock and first clear the rows of processes that have died; removal
// clears the caller's own matching rows. Rows are reused, so age is kept as a number in the row
// and a search sorts by it.
constexpr uint32_t service_table_magic = 0x4B444453; // "KDDS"
constexpr size_t service_capacity = 512;

struct StoredService {
    uint32_t service;
    uint32_t instance;
    int32_t pid; // 0: free
    uint32_t order;
    uint64_t start_time;
};

struct ServiceTable {
    RegionHeader header;
    uint32_t next_order;
    uint32_t reserved;
    std::array<StoredService, service_capacity> rows;
};

void init_table(void* base) {
    static_cast<ServiceTable*>(base)->next_order = 1;
}

// The first call's result, null included, is kept for the life of the process. The cast relies on
// the header being the table's first member.
ServiceTable* table() {
    static ServiceTable* mapped = reinterpret_cast<ServiceTable*>(
        map_region("dde-services", sizeof(ServiceTable), service_table_magic, init_table));
    return mapped;
}

// The caller holds the region's lock. The start time tells a dead process from a later one that
// was given the same pid.
void prune(ServiceTable& t) {
    for (StoredService& row : t.rows)
        if (row.pid != 0 && !process_alive(row.pid, row.start_time)) row = {};
}

} // namespace

bool register_service(uint32_t service, uint32_t instance) {
    ServiceTable* t = table();
    if (!t) return false;
    RegionLock lock(&t->header);
    prune(*t);
    pid_t self = ::getpid();
    StoredService* free_row = nullptr;
    for (StoredService& row : t->rows) {
        // A repeated registration succeeds without a second row and keeps its old order. The scan
        // therefore goes on past a free row, since the match may come later.
        if (row.pid == self && row.instance == instance && row.service == service) return true;
        if (row.pid == 0 && !free_row) free_row = &row;
    }
    if (!free_row) return false;
    *free_row = {service, instance, self, t->next_order++, process_start_time(self)};
    publish_change(t->header);
    return true;
}

void unregister_service(uint32_t service, uint32_t instance) {
    ServiceTable* t = table();
    if (!t) return;
    RegionLock lock(&t->header);
    pid_t self = ::getpid();
    for (StoredService& row : t->rows)
        if (row.pid == self && row.instance == instance && row.service == service) row = {};
    publish_change(t->header);
}

std::vector<ServiceEntry> find_services(uint32_t service) {
    std::vector<std::pair<uint32_t, ServiceEntry>> found;
    if (ServiceTable* t = table()) {
        RegionLock lock(&t->header);
        prune(*t);
        for (const StoredService& row : t->rows)
            if (row.pid != 0 && (service == 0 || row.service == service))
                found.push_back({row.order, {row.service, row.pid, row.start_time, row.instance}});
    }
    // The lock is already released here; the sort works on copies.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ServiceEntry> entries;
    for (auto& [order, entry] : found) entries.push_back(entry);
    return entries;
}

} // namespace kvt::dde
