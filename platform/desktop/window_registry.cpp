// The window registry in its shared region: a flat table of window records scanned under the
// region's lock, with dead owners' records freed as they are met.
#include "window_registry.h"

#include "own_process.h"
#include "shared_region.h"
#include "desktop_channel.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace kvt {
namespace {

// Keeps one table of windows shared by the processes of a desktop, mapped on first use and scanned
// linearly by handle. Publishing fills or reuses a slot, and the lookups copy slots out into
// records, so callers never hold pointers into shared memory. Table reads and writes happen under
// the region's lock, and changes made by the owning process are announced through the header's
// change counter. A slot whose owner has died is freed by a lookup or listing that meets it, or
// taken over by a publish.
constexpr size_t registry_capacity = 8192;
constexpr uint32_t registry_magic = 0x4B57494E; // "KWIN"

struct WindowSlot {
    uint32_t hwnd; // 0: free
    int32_t pid;
    uint64_t start_time;
    uint32_t thread;
    uint32_t top_level;
    uint64_t sequence;
    uint16_t class_length;
    uint16_t title_length;
    char class_name[registry_name_limit + 1];
    char title[registry_name_limit + 1];
};

// Overlaid on the mapped file, so the header must stay first. A changed total size makes old files
// refused when opened, but a reordering that keeps the size is noticed only if the magic changes
// too.
struct RegistryRegion {
    RegionHeader header;
    uint32_t slots_used; // slots at and above this index have never been used
    uint32_t cascade;    // default places handed out so far, by every process of the desktop
    uint64_t next_sequence;
    WindowSlot slots[registry_capacity];
};

// Mapped once; a failure is remembered as null for the life of the process. No init function is
// needed because a new file reads as zeros, which already means no slots used and each handle
// free.
RegistryRegion* region() {
    static RegistryRegion* r = reinterpret_cast<RegistryRegion*>(
        map_region("windows.table", sizeof(RegistryRegion), registry_magic, nullptr));
    return r;
}

uint32_t handle_value(HWND hwnd) {
    return uint32_t(reinterpret_cast<uintptr_t>(hwnd));
}

// Whether a slot's owner still runs.
bool owner_alive(const WindowSlot& slot) {
    // A matching pid is not enough: a record left by an earlier process whose pid this one now has
    // carries another start time. process_alive would say true for our own pid without comparing,
    // so the comparison is made here.
    if (slot.pid == kvt::own_pid()) return slot.start_time == own_start_time();
    return process_alive(slot.pid, slot.start_time);
}

void copy_name(char* field, uint16_t& length, std::string_view text) {
    // Cuts to 255 bytes, so the terminator lands at index 255 at the latest, the last byte of the
    // array. A 300-byte title is stored as its first 255.
    size_t n = std::min(text.size(), registry_name_limit);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
    length = uint16_t(n);
}

// Needs the region's lock held, and the pointer is good only while it is. A value of 0 would match
// a freed slot.
WindowSlot* find_slot(RegistryRegion& r, uint32_t value) {
    for (uint32_t i = 0; i < r.slots_used && i < registry_capacity; ++i)
        if (r.slots[i].hwnd == value) return &r.slots[i];
    return nullptr;
}

RegisteredWindow to_record(const WindowSlot& slot) {
    RegisteredWindow w;
    w.hwnd = reinterpret_cast<HWND>(uintptr_t(slot.hwnd));
    w.pid = slot.pid;
    w.start_time = slot.start_time;
    w.thread = slot.thread;
    w.top_level = slot.top_level != 0;
    w.class_name.assign(slot.class_name, slot.class_length);
    w.title.assign(slot.title, slot.title_length);
    return w;
}

} // namespace

bool registry_publish_window(HWND hwnd, DWORD thread, bool top_level, std::string_view class_name,
                             std::string_view title) {
    RegistryRegion* r = region();
    if (!r || !hwnd) return false;
    RegionLock lock(&r->header);
    uint32_t value = handle_value(hwnd);
    WindowSlot* slot = find_slot(*r, value);
    if (!slot) {
        uint32_t i = 0;
        // A free slot, or one whose owner has gone.
        for (; i < r->slots_used && i < registry_capacity; ++i)
            if (r->slots[i].hwnd == 0 || !owner_alive(r->slots[i])) break;
        // Must come before the growth below: with all 8192 slots taken by live owners, i is 8192,
        // one past the array.
        if (i >= registry_capacity) return false;
        // Stopping at the mark means no earlier slot could be reused, so the scanned range grows
        // by one. It never shrinks; withdrawn slots are reused instead.
        if (i == r->slots_used) ++r->slots_used;
        slot = &r->slots[i];
        slot->hwnd = value;
        // Set only when a slot is newly taken, so publishing a window again updates it without
        // moving it in the creation order.
        slot->sequence = ++r->next_sequence;
    }
    slot->pid = kvt::own_pid();
    slot->start_time = own_start_time();
    slot->thread = thread;
    slot->top_level = top_level ? 1 : 0;
    copy_name(slot->class_name, slot->class_length, class_name);
    copy_name(slot->title, slot->title_length, title);
    publish_change(r->header);
    return true;
}

void registry_set_title(HWND hwnd, std::string_view title) {
    RegistryRegion* r = region();
    if (!r) return;
    RegionLock lock(&r->header);
    WindowSlot* slot = find_slot(*r, handle_value(hwnd));
    // Only the owning process may change a record; a handle that belongs to another process is
    // left alone.
    if (!slot || slot->pid != kvt::own_pid()) return;
    copy_name(slot->title, slot->title_length, title);
    publish_change(r->header);
}

void registry_withdraw_window(HWND hwnd) {
    RegistryRegion* r = region();
    if (!r) return;
    RegionLock lock(&r->header);
    WindowSlot* slot = find_slot(*r, handle_value(hwnd));
    if (!slot || slot->pid != kvt::own_pid()) return;
    // Clearing the handle alone frees the slot; the other fields stay stale until a publish
    // overwrites them.
    slot->hwnd = 0;
    publish_change(r->header);
}

std::optional<RegisteredWindow> registry_find_window(HWND hwnd) {
    RegistryRegion* r = region();
    uint32_t value = handle_value(hwnd);
    // Slots keep 32 bits of a handle. Without the range check 0x100000010 would be cut to 0x10 and
    // find another window.
    if (!r || value == 0 || reinterpret_cast<uintptr_t>(hwnd) > 0xFFFFFFFFu) return std::nullopt;
    RegionLock lock(&r->header);
    WindowSlot* slot = find_slot(*r, value);
    if (!slot) return std::nullopt;
    if (!owner_alive(*slot)) {
        slot->hwnd = 0; // its process is gone: so is the window
        return std::nullopt;
    }
    return to_record(*slot);
}

std::optional<uint32_t> registry_next_cascade_step() {
    RegistryRegion* r = region();
    if (!r) return std::nullopt;
    RegionLock lock(&r->header);
    // Returns the count before adding one, so callers on a new table get 0, 1, 2 in turn,
    // whichever process asks.
    return r->cascade++;
}

std::vector<RegisteredWindow> registry_top_level_windows() {
    std::vector<std::pair<uint64_t, RegisteredWindow>> found;
    RegistryRegion* r = region();
    if (!r) return {};
    {
        // The lock covers only the scan; sorting works on the copies and holds up no other
        // process.
        RegionLock lock(&r->header);
        for (uint32_t i = 0; i < r->slots_used && i < registry_capacity; ++i) {
            WindowSlot& slot = r->slots[i];
            if (slot.hwnd == 0) continue;
            if (!owner_alive(slot)) {
                slot.hwnd = 0;
                continue;
            }
            if (slot.top_level) found.emplace_back(slot.sequence, to_record(slot));
        }
    }
    // Slot order says nothing of age, since freed slots are reused. Sequences 3, 7, 5 come out as
    // 7, 5, 3.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<RegisteredWindow> windows;
    windows.reserve(found.size());
    for (auto& [sequence, w] : found) windows.push_back(std::move(w));
    return windows;
}

} // namespace kvt
