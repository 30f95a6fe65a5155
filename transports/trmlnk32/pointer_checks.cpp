// Readable and writable memory tests for the switch's pointer arguments: the kernel copies the
// bytes for us and reports a fault instead of letting the process take it.
#include "switch_state.h"

#include <sys/uio.h>
#include <unistd.h>

#include <vector>

namespace trmlnk32 {

bool readable(const void* p, size_t size) {
    if (!p) return false;
    if (size == 0) return true;
    std::vector<char> copy(size);
    iovec local{copy.data(), size};
    iovec remote{const_cast<void*>(p), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(size);
}

bool writable(void* p, size_t size) {
    if (!p) return false;
    if (size == 0) return true;
    std::vector<char> copy(size);
    iovec local{copy.data(), size};
    iovec remote{p, size};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != ssize_t(size)) return false;
    // Writing the same bytes back proves the pages writable without changing them.
    return process_vm_writev(getpid(), &local, 1, &remote, 1, 0) == ssize_t(size);
}

bool readable_string(const char* text, size_t max_length) {
    if (!text) return false;
    for (size_t i = 0; i < max_length; ++i) {
        if (!readable(text + i, 1)) return false;
        if (text[i] == '\0') return true;
    }
    return true;
}

} // namespace trmlnk32
