// Global and local memory. A fixed block's handle is its address; a moveable block's handle
// is an id from a handle table, and only GlobalLock gives its address, counting locks. The
// Global and Local families share one heap: their handles are interchangeable, as in Win32.
// GMEM_DDESHARE blocks are ordinary blocks: handles never leave the process.
#include "handle_table.h"

#include "win/kernel/errors.h"
#include "win/kernel/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/sysinfo.h>
#include <unordered_map>

namespace {

// Larger requests fail at once instead of asking the system for an absurd amount.
constexpr size_t largest_block = size_t(1) << 40;

struct Block {
    std::byte* data = nullptr; // null once a moveable block is discarded
    size_t size = 0;
    size_t capacity = 0;
    bool moveable = false;
    bool discardable = false;
    unsigned locks = 0;
    uint32_t id = 0; // the handle of a moveable block

    ~Block() { std::free(data); }
};

struct Heap {
    std::mutex mutex;
    kvt::HandleTable<Block> moveable;
    std::unordered_map<const void*, std::shared_ptr<Block>> by_address;
    // Set once a fixed block's address could pass for a moveable handle (a 32-bit value):
    // until then a handle of that shape names a moveable block, and finding it asks only
    // the handle table.
    bool fixed_block_below_4g = false;
};

Heap& heap() {
    static auto* h = new Heap; // blocks may be freed from static destructors
    return *h;
}

std::byte* allocate(size_t size, size_t& capacity) {
    capacity = std::max<size_t>((size + 15) & ~size_t(15), 16);
    return static_cast<std::byte*>(std::malloc(capacity));
}

// The block a handle names (heap mutex held: blocks leave the tables only under it), or null.
Block* find(Heap& h, HGLOBAL handle) {
    if (!handle) return nullptr;
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (!h.fixed_block_below_4g && kvt::HandleId::well_formed(value))
        return h.moveable.get_held(value);
    if (auto it = h.by_address.find(handle); it != h.by_address.end() && !it->second->moveable)
        return it->second.get();
    return h.moveable.get_held(value);
}

// The block's own reference (heap mutex held): the handle table's for a moveable block, the
// address map's for a fixed one.
std::shared_ptr<Block> owner_of(Heap& h, const Block& block) {
    if (block.moveable) return h.moveable.get(block.id);
    return h.by_address.at(block.data);
}

void note_address(Heap& h, const Block& block) {
    if (!block.moveable && reinterpret_cast<uintptr_t>(block.data) <= 0xFFFFFFFFu)
        h.fixed_block_below_4g = true;
}

HGLOBAL handle_of(const Block& block) {
    return block.moveable ? kvt::handle_from_value<HGLOBAL>(block.id)
                          : static_cast<HGLOBAL>(block.data);
}

HGLOBAL invalid_handle() {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

HGLOBAL out_of_memory() {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

HGLOBAL alloc(UINT flags, SIZE_T bytes, bool discardable) {
    if (bytes > largest_block) return out_of_memory();
    auto block = std::make_shared<Block>();
    block->moveable = flags & GMEM_MOVEABLE;
    block->discardable = discardable && block->moveable;
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    // A moveable block of no bytes starts out discarded.
    if (!block->moveable || bytes > 0) {
        block->data = allocate(bytes, block->capacity);
        if (!block->data) return out_of_memory();
        block->size = bytes;
        if (flags & GMEM_ZEROINIT) std::memset(block->data, 0, block->capacity);
    }
    if (block->moveable) {
        block->id = h.moveable.insert(block);
        if (block->id == 0) return out_of_memory();
    }
    if (block->data) h.by_address[block->data] = block;
    note_address(h, *block);
    return handle_of(*block);
}

HGLOBAL realloc_block(HGLOBAL handle, SIZE_T bytes, UINT flags, bool discardable) {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    auto block = find(h, handle);
    if (!block) return invalid_handle();

    if (flags & GMEM_MODIFY) {
        if (!block->moveable && (flags & GMEM_MOVEABLE)) {
            // A fixed block becomes moveable where it is; from now on it has a handle.
            block->id = h.moveable.insert(owner_of(h, *block));
            if (block->id == 0) return out_of_memory();
            block->moveable = true;
        }
        if (block->moveable) block->discardable = discardable;
        return handle_of(*block);
    }

    if (bytes > largest_block) return out_of_memory();
    if (bytes == 0 && block->moveable && (flags & GMEM_MOVEABLE)) {
        if (block->locks > 0) return out_of_memory();
        if (block->data) h.by_address.erase(block->data);
        std::free(block->data);
        block->data = nullptr;
        block->size = block->capacity = 0;
        return handle_of(*block);
    }

    if (block->data && bytes <= block->capacity) {
        if (bytes > block->size && (flags & GMEM_ZEROINIT))
            std::memset(block->data + block->size, 0, bytes - block->size);
        block->size = bytes;
        return handle_of(*block);
    }

    // A locked block keeps its address unless the caller allows a move; so does a fixed one.
    bool may_move = block->moveable ? block->locks == 0 || (flags & GMEM_MOVEABLE)
                                    : (flags & GMEM_MOVEABLE) != 0;
    if (!may_move) return out_of_memory();
    size_t capacity;
    // A block that grows gets room to grow on (half again, at most a megabyte more), so that
    // one grown a little at a time (a list appended to) is not copied at every step.
    constexpr size_t most_room = size_t(1) << 20;
    const size_t room =
        std::max(size_t(bytes), block->capacity + std::min(block->capacity / 2, most_room));
    std::byte* data = allocate(room, capacity);
    if (!data) return out_of_memory();
    size_t kept = std::min(block->size, size_t(bytes));
    if (block->data) std::memcpy(data, block->data, kept);
    if (flags & GMEM_ZEROINIT) std::memset(data + kept, 0, capacity - kept);
    std::shared_ptr<Block> owner = owner_of(h, *block);
    if (block->data) h.by_address.erase(block->data);
    std::free(block->data);
    block->data = data;
    block->size = bytes;
    block->capacity = capacity;
    h.by_address[data] = std::move(owner);
    note_address(h, *block);
    return handle_of(*block);
}

LPVOID lock_block(HGLOBAL handle) {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    auto block = find(h, handle);
    if (!block) return invalid_handle();
    if (!block->moveable) return block->data;
    if (!block->data) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    ++block->locks;
    return block->data;
}

BOOL unlock_block(HGLOBAL handle) {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    auto block = find(h, handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!block->moveable) return TRUE; // a fixed block counts no locks
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

SIZE_T size_of_block(HGLOBAL handle) {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    auto block = find(h, handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->data ? block->size : 0;
}

HGLOBAL handle_of_pointer(LPCVOID pointer) {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    auto it = h.by_address.find(pointer);
    if (it == h.by_address.end()) return invalid_handle();
    return handle_of(*it->second);
}

HGLOBAL free_block(HGLOBAL handle) {
    if (!handle) return nullptr;
    std::shared_ptr<Block> owner; // the block goes with it, once the lock is let go
    {
        Heap& h = heap();
        std::lock_guard lock(h.mutex);
        Block* block = find(h, handle);
        if (!block) {
            SetLastError(ERROR_INVALID_HANDLE);
            return handle;
        }
        if (block->moveable) owner = h.moveable.remove(block->id);
        if (block->data) {
            auto it = h.by_address.find(block->data);
            if (!owner) owner = std::move(it->second);
            h.by_address.erase(it);
        }
    }
    return nullptr; // a locked block goes too, as in Win32
}

UINT flags_of_block(HGLOBAL handle, UINT discardable_flag) {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    auto block = find(h, handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    UINT flags = std::min(block->locks, unsigned(GMEM_LOCKCOUNT));
    if (block->discardable) flags |= discardable_flag;
    if (block->moveable && !block->data) flags |= GMEM_DISCARDED;
    return flags;
}

// Local flags differ from Global ones only in where the discardable bits sit.
UINT global_flags_of_local(UINT flags) {
    UINT global = flags & ~UINT(LMEM_DISCARDABLE);
    if (flags & LMEM_DISCARDABLE) global |= GMEM_DISCARDABLE;
    return global;
}

} // namespace

extern "C" {

KVT_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (flags & ~UINT(GMEM_VALID_FLAGS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return alloc(flags, bytes, flags & GMEM_DISCARDABLE);
}

KVT_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
    if (flags & ~UINT(GMEM_VALID_FLAGS | GMEM_MODIFY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return realloc_block(handle, bytes, flags, flags & GMEM_DISCARDABLE);
}

KVT_API LPVOID WINAPI GlobalLock(HGLOBAL handle) {
    return lock_block(handle);
}
KVT_API BOOL WINAPI GlobalUnlock(HGLOBAL handle) {
    return unlock_block(handle);
}
KVT_API SIZE_T WINAPI GlobalSize(HGLOBAL handle) {
    return size_of_block(handle);
}
KVT_API HGLOBAL WINAPI GlobalHandle(LPCVOID pointer) {
    return handle_of_pointer(pointer);
}
KVT_API HGLOBAL WINAPI GlobalFree(HGLOBAL handle) {
    return free_block(handle);
}
KVT_API UINT WINAPI GlobalFlags(HGLOBAL handle) {
    return flags_of_block(handle, GMEM_DISCARDABLE);
}

KVT_API void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status) return;
    struct sysinfo info {};
    ::sysinfo(&info);
    SIZE_T unit = info.mem_unit ? info.mem_unit : 1;
    *status = {};
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwTotalPhys = SIZE_T(info.totalram) * unit;
    status->dwAvailPhys = SIZE_T(info.freeram + info.bufferram) * unit;
    status->dwTotalPageFile = SIZE_T(info.totalram + info.totalswap) * unit;
    status->dwAvailPageFile = SIZE_T(info.freeram + info.bufferram + info.freeswap) * unit;
    if (status->dwTotalPhys > 0)
        status->dwMemoryLoad = DWORD(100 - status->dwAvailPhys * 100 / status->dwTotalPhys);
    // The address space a 32-bit program saw; callers size their caches by it.
    status->dwTotalVirtual = 0x7FFE0000;
    status->dwAvailVirtual = 0x7FFE0000;
}

KVT_API HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    if (flags & ~UINT(LMEM_VALID_FLAGS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return alloc(global_flags_of_local(flags), bytes, flags & LMEM_DISCARDABLE);
}

KVT_API HLOCAL WINAPI LocalReAlloc(HLOCAL handle, SIZE_T bytes, UINT flags) {
    if (flags & ~UINT(LMEM_VALID_FLAGS | LMEM_MODIFY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return realloc_block(handle, bytes, global_flags_of_local(flags), flags & LMEM_DISCARDABLE);
}

KVT_API LPVOID WINAPI LocalLock(HLOCAL handle) {
    return lock_block(handle);
}
KVT_API BOOL WINAPI LocalUnlock(HLOCAL handle) {
    return unlock_block(handle);
}
KVT_API HLOCAL WINAPI LocalFree(HLOCAL handle) {
    return free_block(handle);
}
}
