// The atom table's rules (integer atoms, case-blind names, reference counts) and the
// desktop's global atom table in its shared region.
#include "atom_table.h"

#include "ini_document.h"
#include "shared_region.h"
#include "win/kernel/errors.h"

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace kvt {

// Sorts an atom argument into integer, string or error, and keeps counted names in a table whose
// slot index, added to first_string_atom, is the atom. Names are parsed before they reach the
// table, because adding copies them without checking the length. A slot is in use while its
// reference count is not zero. The table functions take no lock; for the global table the region's
// header is handed out along with it, so that callers can lock around them.
AtomArgument parse_atom_argument(LPCSTR text) {
    AtomArgument arg;
    auto value = reinterpret_cast<uintptr_t>(text);
    // A value this small is no address but an integer atom passed in place of the pointer, so it
    // must not be read as text.
    if (value <= 0xFFFF) {
        if (value == 0 || value >= first_string_atom) {
            arg.error = ERROR_INVALID_PARAMETER;
            return arg;
        }
        arg.kind = AtomArgument::Kind::Integer;
        arg.integer = ATOM(value);
        return arg;
    }
    std::string_view name(text);
    // Only '#' followed by nothing but digits is a number. A lone "#" or "#12a" goes on as an
    // ordinary name.
    if (name.size() > 1 && name[0] == '#' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        uint32_t n = 0;
        for (char c : name.substr(1)) {
            n = n * 10 + uint32_t(c - '0');
            // Leaving at the first value out of range keeps n small, so a long row of digits
            // cannot overflow and come back as a valid atom.
            if (n >= first_string_atom) break;
        }
        if (n == 0 || n >= first_string_atom) {
            arg.error = ERROR_INVALID_PARAMETER;
            return arg;
        }
        arg.kind = AtomArgument::Kind::Integer;
        arg.integer = ATOM(n);
        return arg;
    }
    if (name.empty()) {
        arg.error = ERROR_INVALID_NAME;
        return arg;
    }
    if (name.size() > max_atom_name) {
        arg.error = ERROR_INVALID_PARAMETER;
        return arg;
    }
    arg.kind = AtomArgument::Kind::String;
    arg.name = name;
    return arg;
}

namespace {

// Walks the slots ever used and skips the freed ones. The second bound keeps the index inside the
// array whatever slots_used holds.
int find_index(const AtomTableData& table, std::string_view name) {
    for (uint32_t i = 0; i < table.slots_used && i < atom_capacity; ++i) {
        const AtomSlot& slot = table.slots[i];
        if (slot.references && slot.length == name.size() &&
            ini_names_equal(std::string_view(slot.name, slot.length), name))
            return int(i);
    }
    return -1;
}

// Gives null for integer atoms, for numbers beyond the used slots and for slots that have been
// freed.
AtomSlot* slot_of(AtomTableData& table, ATOM atom) {
    if (atom < first_string_atom) return nullptr;
    size_t index = atom - first_string_atom;
    if (index >= table.slots_used || index >= atom_capacity) return nullptr;
    AtomSlot& slot = table.slots[index];
    return slot.references ? &slot : nullptr;
}

} // namespace

ATOM atom_add(AtomTableData& table, std::string_view name) {
    int index = find_index(table, name);
    if (index >= 0) {
        AtomSlot& slot = table.slots[index];
        // The count stays at its maximum, as wrapping to 0 would mark a name in use as free.
        if (slot.references < UINT32_MAX) ++slot.references;
        return ATOM(first_string_atom + index);
    }
    // Takes the lowest free slot. With three slots used and the middle one freed, the new name
    // gets index 1 and slots_used stays 3; with none free the index equals slots_used and the
    // table grows by one.
    uint32_t free_index = 0;
    while (free_index < table.slots_used && table.slots[free_index].references) ++free_index;
    if (free_index >= atom_capacity) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    AtomSlot& slot = table.slots[free_index];
    slot.references = 1;
    slot.length = uint16_t(name.size());
    std::memcpy(slot.name, name.data(), name.size());
    // Needs room for one byte more than the name.
    slot.name[name.size()] = 0;
    if (free_index == table.slots_used) ++table.slots_used;
    return ATOM(first_string_atom + free_index);
}

ATOM atom_find(const AtomTableData& table, std::string_view name) {
    int index = find_index(table, name);
    if (index < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return ATOM(first_string_atom + index);
}

const AtomSlot* atom_slot(const AtomTableData& table, ATOM atom) {
    // The cast is sound because slot_of only reads, and the result is const again.
    return slot_of(const_cast<AtomTableData&>(table), atom);
}

bool atom_release(AtomTableData& table, ATOM atom) {
    AtomSlot* slot = slot_of(table, atom);
    if (!slot) return false;
    // The slot stays below slots_used and may be given to another name, which then has the same
    // atom number. Unlike the look-ups, a failed release sets no last error.
    if (--slot->references == 0) slot->length = 0;
    return true;
}

UINT atom_copy_name(const AtomTableData& table, ATOM atom, LPSTR buffer, int size) {
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Room for '#', up to five digits and the NUL.
    char integer_name[8];
    std::string_view name;
    if (atom == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (atom < first_string_atom) {
        int n = std::snprintf(integer_name, sizeof integer_name, "#%u", unsigned(atom));
        name = std::string_view(integer_name, size_t(n));
    } else {
        const AtomSlot* slot = atom_slot(table, atom);
        if (!slot) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        name = std::string_view(slot->name, slot->length);
    }
    // One byte is kept for the NUL, so a name of 8 in a buffer of 5 is cut to 4 characters, and 4
    // is returned.
    size_t copied = std::min(name.size(), size_t(size) - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = 0;
    return UINT(copied);
}

namespace {

// The header must come first, since the mapped header's address is used as that of the whole
// region.
struct GlobalAtomRegion {
    RegionHeader header;
    AtomTableData table;
};
constexpr uint32_t global_atom_magic = 0x4B41544D; // "KATM"

GlobalAtomRegion* global_region() {
    // Mapped once, on first use; later calls get the same pointer, also when it is null.
    static GlobalAtomRegion* region = [] {
        RegionHeader* header =
            map_region("atoms.table", sizeof(GlobalAtomRegion), global_atom_magic, nullptr);
        return reinterpret_cast<GlobalAtomRegion*>(header);
    }();
    return region;
}

} // namespace

GlobalAtoms global_atoms() {
    GlobalAtomRegion* region = global_region();
    // An empty result tells the caller that the shared table could not be mapped.
    if (!region) return {};
    return {&region->header, &region->table};
}

} // namespace kvt
