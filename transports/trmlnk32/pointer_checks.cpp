// Readable and writable memory tests for the switch's pointer arguments: the kernel touches the
// bytes for us and reports a fault instead of letting the process take it.
//
// They run on every read and write of a session, where a round trip to the kernel would cost
// more than the call itself, so they are kept cheap in two ways. Access rights go by page, so
// one byte of every page a range touches tells as much as the whole range, and one system call
// probes them all. And a session reads into the same buffer and writes from the same few time
// after time, so the last few ranges proven readable and proven writable are trusted
// without a probe until a session closes. A check can never promise that the memory stays
// mapped until the service uses it (a read's buffer is filled later, when data comes), so the
// memory only means that a pointer once proven is not asked about again while sessions run.
#include "switch_state.h"

#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>

namespace trmlnk32 {
namespace {

constexpr uintptr_t kPage = 4096; // the smallest page size; larger pages only repeat a probe
constexpr size_t kProbesPerCall = 64;

pid_t own_pid = 0;

pid_t self() {
    if (own_pid == 0) {
        own_pid = getpid();
        // A child process has a pid of its own.
        pthread_atfork(nullptr, nullptr, [] { own_pid = getpid(); });
    }
    return own_pid;
}

// Reads one byte of each page of the range; when in_place, copies each onto itself instead,
// which reads and writes it unchanged.
bool probe_pages(uintptr_t first, size_t size, bool in_place) {
    if (size == 0) return true;
    if (first + (size - 1) < first) return false; // the range wraps around the address space
    const uintptr_t last_page = (first + (size - 1)) & ~(kPage - 1);
    uintptr_t page = first & ~(kPage - 1);
    bool done = false;
    while (!done) {
        char scratch[kProbesPerCall];
        iovec probes[kProbesPerCall];
        size_t count = 0;
        while (count < kProbesPerCall && !done) {
            probes[count++] = {reinterpret_cast<void*>(std::max(page, first)), 1};
            done = page == last_page;
            page += kPage;
        }
        iovec local{scratch, count};
        const ssize_t moved = in_place ? process_vm_writev(self(), probes, count, probes, count, 0)
                                       : process_vm_readv(self(), &local, 1, probes, count, 0);
        if (moved != ssize_t(count)) return false;
    }
    return true;
}

bool check(ProvenRanges& proven, const void* p, size_t size, bool in_place) {
    if (!p) return false;
    const auto first = reinterpret_cast<uintptr_t>(p);
    if (proven.holds(first, size)) return true;
    if (!probe_pages(first, size, in_place)) return false;
    proven.add(first, first + size);
    return true;
}

} // namespace

bool readable(const void* p, size_t size) {
    SwitchState& st = switch_state();
    if (p && st.proven_writable.holds(reinterpret_cast<uintptr_t>(p), size)) return true;
    return check(st.proven_readable, p, size, false);
}

bool writable(void* p, size_t size) {
    return check(switch_state().proven_writable, p, size, true);
}

void forget_proven_ranges() {
    SwitchState& st = switch_state();
    st.proven_readable = {};
    st.proven_writable = {};
}

// Copies the text a page at a time until its end or max_length characters.
bool readable_string(const char* text, size_t max_length) {
    if (!text) return false;
    size_t checked = 0;
    while (checked < max_length) {
        const auto at = reinterpret_cast<uintptr_t>(text + checked);
        const size_t length = std::min(size_t(kPage - (at & (kPage - 1))), max_length - checked);
        char copy[kPage];
        iovec local{copy, length};
        iovec remote{const_cast<char*>(text + checked), length};
        if (process_vm_readv(self(), &local, 1, &remote, 1, 0) != ssize_t(length)) return false;
        if (std::find(copy, copy + length, '\0') != copy + length) return true;
        checked += length;
    }
    return true;
}

} // namespace trmlnk32
