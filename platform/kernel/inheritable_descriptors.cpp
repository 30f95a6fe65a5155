// The process's inheritable descriptors and the ones its parent passed on.
#include "inheritable_descriptors.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <utility>

namespace kvt {
namespace {

// One mutex guards two separate lists: the descriptors marked for children, and those received
// from the parent, which wait here until taken. As a set, inheritable holds a descriptor marked
// twice once, so a single forget removes it.
struct Descriptors {
    std::mutex mutex;
    std::set<int> inheritable;
    std::vector<int> inherited;
};

Descriptors& descriptors() {
    // Never deleted, so calls made while the process exits still find it.
    static auto* d = new Descriptors;
    return *d;
}

} // namespace

void mark_inheritable(int fd) {
    std::lock_guard lock(descriptors().mutex);
    descriptors().inheritable.insert(fd);
}

void forget_inheritable(int fd) {
    std::lock_guard lock(descriptors().mutex);
    descriptors().inheritable.erase(fd);
}

std::vector<int> inheritable_descriptors() {
    std::lock_guard lock(descriptors().mutex);
    return {descriptors().inheritable.begin(), descriptors().inheritable.end()};
}

std::vector<int> take_inherited_descriptors() {
    std::lock_guard lock(descriptors().mutex);
    // Leaves an empty list behind, so a second call gets nothing.
    return std::exchange(descriptors().inherited, {});
}

void keep_inherited_descriptors(std::string_view list) {
    std::vector<int> kept;
    while (!list.empty()) {
        // With no comma left, find gives npos, which min cuts to the list's size: the last item
        // runs to the end.
        const size_t comma = std::min(list.find(','), list.size());
        int fd = -1;
        const std::string_view item = list.substr(0, comma);
        const auto parsed = std::from_chars(item.data(), item.data() + item.size(), fd);
        // fcntl fails for a number that is not an open descriptor here, so such an item is
        // dropped, as an empty or unparsable one is.
        if (parsed.ec == std::errc() && fd >= 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0)
            kept.push_back(fd);
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    std::lock_guard lock(descriptors().mutex);
    descriptors().inherited = std::move(kept);
}

} // namespace kvt
