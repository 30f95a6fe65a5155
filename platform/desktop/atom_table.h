// Atom tables: the layout and rules of an atom table, shared by the process's local table (in
// private memory) and the desktop's global one (in a shared region). The caller holds the
// table's lock around every call.
#pragma once

#include "shared_region.h"
#include "win/types.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvt {

constexpr ATOM first_string_atom = 0xC000;
constexpr size_t atom_capacity = 0x10000 - first_string_atom;
constexpr size_t max_atom_name = 255;

struct AtomSlot {
    uint32_t references; // 0: free
    uint16_t length;
    char name[max_atom_name + 1];
};

struct AtomTableData {
    uint32_t slots_used; // slots at and above this index have never been used
    uint32_t reserved;
    AtomSlot slots[atom_capacity];
};

// How Win32 reads an atom argument: MAKEINTATOM(n) and "#n" are integer atoms (1..0xBFFF);
// anything else is a string of 1..255 characters.
struct AtomArgument {
    enum class Kind { Integer, String, Invalid } kind = Kind::Invalid;
    ATOM integer = 0;
    std::string_view name;
    DWORD error = 0; // for Invalid
};
AtomArgument parse_atom_argument(LPCSTR text);

// String atoms; each returns 0 with the last error set on failure.
ATOM atom_add(AtomTableData& table, std::string_view name);
ATOM atom_find(const AtomTableData& table, std::string_view name);
// The slot of a string atom in use, or null.
const AtomSlot* atom_slot(const AtomTableData& table, ATOM atom);
// Drops one reference; false when the atom is not in use.
bool atom_release(AtomTableData& table, ATOM atom);

// GetAtomName's copy: an integer atom reads as "#n"; returns the length copied (0 with the
// last error set for an atom not in use or a buffer of no size).
UINT atom_copy_name(const AtomTableData& table, ATOM atom, LPSTR buffer, int size);

// The desktop's global table in its shared region (mapped on first use); both null, with the
// last error set, when the desktop cannot be reached. Lock it with RegionLock(header).
struct GlobalAtoms {
    RegionHeader* header = nullptr;
    AtomTableData* table = nullptr;
};
GlobalAtoms global_atoms();

} // namespace kvt
