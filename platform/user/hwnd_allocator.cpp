// The desktop's window-handle counter: an atomic word in a mapped file of the desktop.
#include "hwnd_allocator.h"

#include "root.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::user {
namespace {

// 0x10000 itself names the desktop window.
constexpr uint32_t first_value = 0x10002;
constexpr uint32_t value_count = (0x80000000u - first_value) / 2;

uint32_t* map_counter() {
    std::string path = kvt::desktop_dir() + "/window_handles";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    // Only a counter of our own is shared: anything else would hand out its owner's handles.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::ftruncate(fd, sizeof(uint32_t) * 16) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* p = ::mmap(nullptr, sizeof(uint32_t) * 16, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<uint32_t*>(p);
}

} // namespace

uint32_t allocate_window_handle() {
    static uint32_t* shared = map_counter(); // stays mapped for the process's life
    static uint32_t local_counter = 0;       // without a desktop, unique within the process
    uint32_t n;
    if (shared) {
        n = std::atomic_ref<uint32_t>(*shared).fetch_add(1, std::memory_order_relaxed);
    } else {
        static std::mutex mutex;
        std::lock_guard lock(mutex);
        n = local_counter++;
    }
    return first_value + 2 * (n % value_count);
}

} // namespace kvt::user
