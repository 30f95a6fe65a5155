// The switch's per-process state: its module handle and the handles it handed out.
#include "switch_state.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace volsw32 {
namespace {

// Holds the module handle and two sets of live handles, one for file systems and one for
// descriptors. The register, forget and query functions share a single mutex, while the module
// handle is read and written without it. A handle has to be registered before its query answers
// true, and forgotten once freed, since the system may reuse its value.
struct SwitchState {
    HMODULE module = nullptr;
    std::mutex mutex;
    std::unordered_set<HGLOBAL> file_systems;
    std::unordered_set<HGLOBAL> descriptors;
};

SwitchState& state() {
    static auto* s = new SwitchState; // outlives the static destructors of the callers
    return *s;
}

} // namespace

HMODULE module_handle() {
    return state().module;
}
void set_module_handle(HMODULE module) {
    state().module = module;
}

void register_file_system(HGLOBAL hFS) {
    std::lock_guard lock(state().mutex);
    state().file_systems.insert(hFS);
}
void forget_file_system(HGLOBAL hFS) {
    std::lock_guard lock(state().mutex);
    state().file_systems.erase(hFS);
}
// Compares the value only and never locks the handle, so any value may be asked about.
bool is_file_system(HGLOBAL hFS) {
    if (!hFS) return false;
    std::lock_guard lock(state().mutex);
    return state().file_systems.contains(hFS);
}
void register_descriptor(HGLOBAL hOD) {
    std::lock_guard lock(state().mutex);
    state().descriptors.insert(hOD);
}
void forget_descriptor(HGLOBAL hOD) {
    std::lock_guard lock(state().mutex);
    state().descriptors.erase(hOD);
}
bool is_descriptor(HGLOBAL hOD) {
    if (!hOD) return false;
    std::lock_guard lock(state().mutex);
    return state().descriptors.contains(hOD);
}

// The caller owns the returned block, which is unlocked and includes the terminating null; null
// means that allocating or locking failed.
HGLOBAL text_block(const char* text) {
    size_t length = std::strlen(text);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    if (!block) return nullptr;
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, text, length + 1);
        GlobalUnlock(block);
        return block;
    }
    // Nobody else has the handle yet, so a block that cannot be locked must be freed here or it
    // would leak.
    GlobalFree(block);
    return nullptr;
}

} // namespace volsw32
