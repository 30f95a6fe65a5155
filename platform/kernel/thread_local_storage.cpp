// TlsAlloc and friends: process-wide slot numbers, per-thread values. A slot's generation
// changes when it is freed or taken again, so a value set before reads as null after.
#include "win/kernel/errors.h"
#include "win/kernel/sync.h"

#include <array>
#include <mutex>
#include <vector>

namespace kvt {
namespace {

constexpr DWORD tls_slots = 1088; // Win32's count: 64 plus 1024 expansion slots

struct TlsTable {
    std::mutex mutex;
    std::array<bool, tls_slots> used{};
    std::array<uint32_t, tls_slots> generation{};
};

TlsTable& tls_table() {
    static auto* table = new TlsTable; // lives for the process
    return *table;
}

struct TlsValue {
    void* value = nullptr;
    uint32_t generation = 0;
};
thread_local std::vector<TlsValue> thread_values;

// The slot's current generation; false when it is not allocated.
bool slot_generation(DWORD index, uint32_t& generation) {
    if (index >= tls_slots) return false;
    TlsTable& table = tls_table();
    std::lock_guard lock(table.mutex);
    if (!table.used[index]) return false;
    generation = table.generation[index];
    return true;
}

} // namespace
} // namespace kvt

extern "C" {

KVT_API DWORD WINAPI TlsAlloc(void) {
    kvt::TlsTable& table = kvt::tls_table();
    std::lock_guard lock(table.mutex);
    for (DWORD i = 0; i < kvt::tls_slots; ++i) {
        if (table.used[i]) continue;
        table.used[i] = true;
        ++table.generation[i];
        return i;
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

KVT_API BOOL WINAPI TlsFree(DWORD dwTlsIndex) {
    kvt::TlsTable& table = kvt::tls_table();
    std::lock_guard lock(table.mutex);
    if (dwTlsIndex >= kvt::tls_slots || !table.used[dwTlsIndex]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    table.used[dwTlsIndex] = false;
    ++table.generation[dwTlsIndex];
    return TRUE;
}

KVT_API LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex) {
    uint32_t generation = 0;
    if (!kvt::slot_generation(dwTlsIndex, generation)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Win32 clears the last error here, so that a null value can be told from a failure.
    SetLastError(ERROR_SUCCESS);
    if (dwTlsIndex >= kvt::thread_values.size()) return nullptr;
    const kvt::TlsValue& v = kvt::thread_values[dwTlsIndex];
    return v.generation == generation ? v.value : nullptr;
}

KVT_API BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
    uint32_t generation = 0;
    if (!kvt::slot_generation(dwTlsIndex, generation)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dwTlsIndex >= kvt::thread_values.size()) kvt::thread_values.resize(dwTlsIndex + 1);
    kvt::thread_values[dwTlsIndex] = {lpTlsValue, generation};
    return TRUE;
}
}
