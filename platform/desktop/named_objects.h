// The desktop's named objects: one namespace of events, semaphores, mutexes and file
// mappings shared by every process of the desktop. An entry records, per holding process,
// how many of its handles name the object, and the object's state; it goes when its last
// handle in any process closes or its last holding process dies.
#pragma once

#include "shared_region.h"
#include "win/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

enum class NamedKind : uint32_t { Free = 0, Event = 1, Semaphore = 2, Mutex = 3, Mapping = 4 };

struct EventState {
    uint32_t manual_reset;
    uint32_t signaled;
    uint32_t pulse_tokens; // waiters a PulseEvent still lets through
    uint32_t waiters;
};

struct SemaphoreState {
    int32_t count;
    int32_t maximum;
};

struct MutexState {
    int32_t owner_pid; // 0: free
    int32_t owner_tid;
    uint32_t recursion;
    uint32_t reserved;
};

struct MappingState {
    uint64_t size;
    uint64_t backing_id; // names the backing file in the desktop directory
    uint32_t protect;
    uint32_t reserved;
};

struct NamedHolder {
    int32_t pid; // 0: free
    uint32_t handles;
    uint64_t start_time;
};

constexpr size_t named_object_capacity = 512;
constexpr size_t named_object_holders = 32;
constexpr size_t max_object_name = MAX_PATH;

struct NamedEntry {
    NamedKind kind;
    uint32_t generation;
    char name[max_object_name + 4];
    NamedHolder holders[named_object_holders];
    EventState event;
    SemaphoreState semaphore;
    MutexState mutex;
    MappingState mapping;
};

struct NamedTable {
    RegionHeader header;
    uint64_t next_backing_id;
    NamedEntry entries[named_object_capacity];
};

// The table (mapped on first use), or null with the last error set.
NamedTable* named_table();

// Win32's reading of an object name: null or "" is unnamed (an empty string here); the
// "Global\" and "Local\" prefixes are dropped; nullopt with the last error set for an
// overlong name or one with a backslash.
std::optional<std::string> parse_object_name(LPCSTR name);

// The following run with the table locked (RegionLock on its header).

// Finds `name`, or makes a new entry of `kind`, and counts a handle of this process on it.
// `created` tells which. Null with the last error set: ERROR_INVALID_HANDLE when the name
// belongs to an object of another kind, ERROR_NOT_ENOUGH_MEMORY when the table is full.
NamedEntry* named_create(NamedTable& table, std::string_view name, NamedKind kind, bool& created);

// Finds `name` and counts a handle of this process on it. Null with ERROR_FILE_NOT_FOUND or
// ERROR_INVALID_HANDLE (another kind).
NamedEntry* named_open(NamedTable& table, std::string_view name, NamedKind kind);

// Drops one handle of this process; the entry goes when no process holds it.
void named_release(NamedTable& table, NamedEntry& entry);

// The Linux path of a mapping's backing file.
std::string mapping_backing_path(uint64_t backing_id);

// A handle count held on a named entry for the life of a kernel object.
class NamedHold {
  public:
    NamedHold(NamedTable* table, NamedEntry* entry) : table_(table), entry_(entry) {}
    ~NamedHold();
    NamedHold(const NamedHold&) = delete;
    NamedHold& operator=(const NamedHold&) = delete;

    NamedTable* table() const { return table_; }
    NamedEntry* entry() const { return entry_; }

  private:
    NamedTable* table_;
    NamedEntry* entry_;
};

} // namespace kvt
