// The transport switch's per-process state: the table of configured services, the poll timer
// and the library's own modules.
#pragma once

#include "trmlnk.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win/kernel.h"

namespace trmlnk32 {

inline constexpr int kMaxServices = 9;
inline constexpr UINT kPollInterval = 150;

enum Error : int {
    kInvalidServiceNumber = -2,
    kInvalidServiceName = -3,
    kNotLoaded = -4,
    kNoEntryPoint = -5,
    kCannotLoad = -6,
    kNoMemory = -7,
    kNoTimer = -8,
    kBadPointer = -9,
};

struct ServiceRow {
    std::string name;    // at most 8 characters
    std::string library; // passed to LoadLibrary
    HMODULE module = nullptr;
    bool polled = false;
    // Session numbers handed out and not yet given back by a close or a failed connect, whatever
    // their state: the service's own count leaves out sessions that are not connected yet, and
    // unloading under those would end them silently.
    std::bitset<256> sessions;
    // Calls into the loaded library now on the stack. A blocking call pumps messages, and a
    // handler may close the last session meanwhile: the unload then waits for the calls to end.
    int calls_running = 0;
    bool unload_wanted = false;
    // The read and write entries of the loaded library, looked up on first use: every buffer a
    // session moves goes through one of them. Forgotten with the library.
    SERVICEREADPROC read_entry = nullptr;
    SERVICEWRITEPROC write_entry = nullptr;
};

// A range of addresses a pointer check found accessible.
struct ProvenRange {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    bool holds(uintptr_t from, size_t size) const {
        return end != 0 && from >= begin && from <= end && size <= end - from;
    }
};

// The last few ranges proven: a session alternates reads between two receive buffers and
// writes from several, and one remembered range would be probed again on every other call.
struct ProvenRanges {
    static constexpr size_t kKept = 4;
    std::array<ProvenRange, kKept> ranges{};
    size_t next = 0;
    bool holds(uintptr_t from, size_t size) const {
        for (const ProvenRange& r : ranges)
            if (r.holds(from, size)) return true;
        return false;
    }
    void add(uintptr_t begin, uintptr_t end) {
        ranges[next] = {begin, end};
        next = (next + 1) % kKept;
    }
};

struct SwitchState {
    HMODULE module = nullptr;
    HMODULE resources = nullptr;
    int service_count = 0;
    std::array<ServiceRow, kMaxServices> rows{};
    int polled_count = 0;
    UINT_PTR timer = 0;
    std::array<char, 256> local_path{};
    std::array<char, 256> global_path{};
    // The last ranges the pointer checks proved, trusted until a session closes (see
    // pointer_checks.cpp).
    ProvenRanges proven_readable;
    ProvenRanges proven_writable;
};

SwitchState& switch_state();

// Name and library file of a service from the token of its settings line; nullopt when the
// name is longer than 8 characters.
struct ServiceNames {
    std::string name;
    std::string library;
};
std::optional<ServiceNames> derive_service(std::string_view token);

// Reads the Trmlnk section into the table; false when a name is too long.
bool build_service_table();
// The settings line of service i (1-based), or nullopt when the key is absent.
std::optional<std::string> service_line(int index);

// The row of a handle's service index (bits 8 to 15), or null when out of range.
ServiceRow* row_of(TermHandle handle);
void stop_polling(ServiceRow& row);
void stop_timer();
// Unloads the row's library once no session is left and no call into it runs.
void unload_when_idle(ServiceRow& row);

// Counts a call into a row's loaded library for as long as it runs.
class RunningCall {
  public:
    explicit RunningCall(ServiceRow& row) : row_(row) { ++row_.calls_running; }
    ~RunningCall() {
        if (--row_.calls_running == 0 && row_.unload_wanted) unload_when_idle(row_);
    }
    RunningCall(const RunningCall&) = delete;
    RunningCall& operator=(const RunningCall&) = delete;

  private:
    ServiceRow& row_;
};

// Memory checks of the switch's pointer arguments.
bool readable(const void* p, size_t size);
bool writable(void* p, size_t size);
bool readable_string(const char* text, size_t max_length);
void forget_proven_ranges();

} // namespace trmlnk32

extern "C" TRANSPORT_API int WINAPI WEP(int reserved);
