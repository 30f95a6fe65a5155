// The named-object table of the desktop: look-up with pruning of dead holders, creation,
// handle counting and release.
#include "named_objects.h"

#include "own_process.h"
#include "root.h"
#include "win/kernel/errors.h"

#include <cstring>
#include <unistd.h>

namespace kvt {
namespace {

// Keeps the desktop's named objects in one shared table, where each entry lists the processes
// holding it and how many handles each has. Creating and opening both look the name up first, and
// that look-up clears out holders that have died, so a name left behind by dead processes counts
// as absent. Releasing a handle runs the same pruning, and an entry whose last holder goes is
// wiped for reuse. Apart from mapping the table, parsing names and building paths, the functions
// expect the caller to hold the region lock; the hold's destructor takes it itself.
constexpr uint32_t named_table_magic = 0x4B4E4F42; // "KNOB"

void init_table(void* base) {
    // Ids start at 1 because a backing_id of 0 means the mapping has no file to unlink.
    static_cast<NamedTable*>(base)->next_backing_id = 1;
}

bool holds_anyone(const NamedEntry& entry) {
    for (const NamedHolder& holder : entry.holders)
        if (holder.pid != 0) return true;
    return false;
}

// The backing file is unlinked before the wipe, which erases the id its path is built from. The
// generation survives, raised by one, so a reused slot can be told from its earlier use.
void free_entry(NamedEntry& entry) {
    if (entry.kind == NamedKind::Mapping && entry.mapping.backing_id != 0)
        ::unlink(mapping_backing_path(entry.mapping.backing_id).c_str());
    uint32_t generation = entry.generation + 1;
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.generation = generation;
}

// Forgets holders that died; frees the entry when none is left. True when it is still used.
bool prune(NamedEntry& entry) {
    if (entry.kind == NamedKind::Free) return false;
    // The start time is checked with the pid, so a new process under a dead holder's pid does not
    // keep the entry alive.
    for (NamedHolder& holder : entry.holders)
        if (holder.pid != 0 && !process_alive(holder.pid, holder.start_time)) holder = {};
    if (holds_anyone(entry)) return true;
    free_entry(entry);
    return false;
}

// The scan goes on past a free slot, since this process may already be recorded further along;
// stopping early would give it two records. False means all 32 slots belong to other processes.
bool add_holder(NamedEntry& entry) {
    pid_t self = kvt::own_pid();
    NamedHolder* free_holder = nullptr;
    for (NamedHolder& holder : entry.holders) {
        if (holder.pid == self) {
            ++holder.handles;
            return true;
        }
        if (holder.pid == 0 && !free_holder) free_holder = &holder;
    }
    if (!free_holder) return false;
    free_holder->pid = self;
    free_holder->handles = 1;
    free_holder->start_time = own_start_time();
    return true;
}

NamedEntry* find(NamedTable& table, std::string_view name) {
    for (NamedEntry& entry : table.entries) {
        if (entry.kind == NamedKind::Free || std::string_view(entry.name) != name) continue;
        if (prune(entry)) return &entry;
    }
    return nullptr;
}

} // namespace

NamedTable* named_table() {
    static NamedTable* table = reinterpret_cast<NamedTable*>(
        map_region("objects.table", sizeof(NamedTable), named_table_magic, init_table));
    return table;
}

std::optional<std::string> parse_object_name(LPCSTR name) {
    if (!name) return std::string();
    std::string_view text(name);
    // At most one prefix is dropped: "Global\Local\x" becomes "Local\x", which the backslash check
    // then refuses. The length limit applies to what remains.
    for (std::string_view prefix : {std::string_view("Global\\"), std::string_view("Local\\")})
        if (text.substr(0, prefix.size()) == prefix) {
            text.remove_prefix(prefix.size());
            break;
        }
    if (text.size() > max_object_name) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    if (text.find('\\') != std::string_view::npos) {
        SetLastError(ERROR_BAD_PATHNAME);
        return std::nullopt;
    }
    return std::string(text);
}

NamedEntry* named_create(NamedTable& table, std::string_view name, NamedKind kind, bool& created) {
    created = false;
    if (NamedEntry* entry = find(table, name)) {
        if (entry->kind != kind) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (!add_holder(*entry)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        return entry;
    }
    NamedEntry* slot = nullptr;
    for (NamedEntry& entry : table.entries) {
        // Pruning here also reclaims entries of other names whose holders have all died, so the
        // table is full only when all 512 entries have a live holder.
        if (!prune(entry)) {
            slot = &entry;
            break;
        }
    }
    if (!slot) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    slot->kind = kind;
    std::memcpy(slot->name, name.data(), name.size());
    slot->name[name.size()] = 0;
    // This cannot fail: a slot that prune reports unused has no holders.
    add_holder(*slot);
    created = true;
    return slot;
}

NamedEntry* named_open(NamedTable& table, std::string_view name, NamedKind kind) {
    NamedEntry* entry = find(table, name);
    if (!entry) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (entry->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!add_holder(*entry)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return entry;
}

void named_release(NamedTable& table, NamedEntry& entry) {
    pid_t self = kvt::own_pid();
    for (NamedHolder& holder : entry.holders)
        if (holder.pid == self && --holder.handles == 0) holder = {};
    prune(entry);
}

std::string mapping_backing_path(uint64_t backing_id) {
    return desktop_dir() + "/mapping-" + std::to_string(backing_id);
}

NamedHold::~NamedHold() {
    if (!table_ || !entry_) return;
    {
        // The inner scope ends the lock before the change is published.
        RegionLock lock(&table_->header);
        named_release(*table_, *entry_);
    }
    publish_change(table_->header);
}

} // namespace kvt
