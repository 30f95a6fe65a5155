// AddAtom and friends on the process's local table, GlobalAddAtom and friends on the
// desktop's table that every process of the desktop shares.
#include "atom_table.h"
#include "shared_region.h"
#include "win/kernel/atoms.h"
#include "win/kernel/errors.h"

#include <mutex>
#include <sys/mman.h>

namespace kvt {
namespace {

struct LocalAtoms {
    std::mutex mutex;
    AtomTableData* table = nullptr;
};

LocalAtoms& local_atoms() {
    // Private anonymous pages: the 4 MB table costs only the pages that atoms touch.
    static auto* atoms = [] {
        auto* a = new LocalAtoms; // lives for the process
        void* memory = ::mmap(nullptr, sizeof(AtomTableData), PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        a->table = memory == MAP_FAILED ? nullptr : static_cast<AtomTableData*>(memory);
        return a;
    }();
    return *atoms;
}

// Runs op on a locked table: the local one, or the desktop's when global.
template <typename Op> auto with_table(bool global, Op op) -> decltype(op(*local_atoms().table)) {
    using Result = decltype(op(*local_atoms().table));
    if (global) {
        GlobalAtoms atoms = global_atoms();
        if (!atoms.table) return Result{};
        RegionLock lock(atoms.header);
        return op(*atoms.table);
    }
    LocalAtoms& atoms = local_atoms();
    if (!atoms.table) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return Result{};
    }
    std::lock_guard lock(atoms.mutex);
    return op(*atoms.table);
}

ATOM add_atom(bool global, LPCSTR text) {
    AtomArgument arg = parse_atom_argument(text);
    if (arg.kind == AtomArgument::Kind::Invalid) {
        SetLastError(arg.error);
        return 0;
    }
    if (arg.kind == AtomArgument::Kind::Integer) return arg.integer;
    return with_table(global, [&](AtomTableData& table) { return atom_add(table, arg.name); });
}

ATOM find_atom(bool global, LPCSTR text) {
    AtomArgument arg = parse_atom_argument(text);
    if (arg.kind == AtomArgument::Kind::Invalid) {
        SetLastError(arg.error);
        return 0;
    }
    if (arg.kind == AtomArgument::Kind::Integer) return arg.integer;
    return with_table(global, [&](AtomTableData& table) { return atom_find(table, arg.name); });
}

UINT atom_name(bool global, ATOM atom, LPSTR buffer, int size) {
    return with_table(
        global, [&](AtomTableData& table) { return atom_copy_name(table, atom, buffer, size); });
}

// Returns 0 on success and the atom itself on failure, as Win32 does.
ATOM delete_atom(bool global, ATOM atom) {
    if (atom == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    if (atom < first_string_atom) return 0; // integer atoms are not stored
    bool released =
        with_table(global, [&](AtomTableData& table) { return atom_release(table, atom); });
    if (!released) {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    return 0;
}

} // namespace
} // namespace kvt

extern "C" {

KVT_API ATOM WINAPI AddAtomA(LPCSTR lpString) {
    return kvt::add_atom(false, lpString);
}
KVT_API ATOM WINAPI FindAtomA(LPCSTR lpString) {
    return kvt::find_atom(false, lpString);
}
KVT_API UINT WINAPI GetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize) {
    return kvt::atom_name(false, nAtom, lpBuffer, nSize);
}
KVT_API ATOM WINAPI DeleteAtom(ATOM nAtom) {
    return kvt::delete_atom(false, nAtom);
}

KVT_API ATOM WINAPI GlobalAddAtomA(LPCSTR lpString) {
    return kvt::add_atom(true, lpString);
}
KVT_API ATOM WINAPI GlobalFindAtomA(LPCSTR lpString) {
    return kvt::find_atom(true, lpString);
}
KVT_API UINT WINAPI GlobalGetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize) {
    return kvt::atom_name(true, nAtom, lpBuffer, nSize);
}
KVT_API ATOM WINAPI GlobalDeleteAtom(ATOM nAtom) {
    return kvt::delete_atom(true, nAtom);
}
}
