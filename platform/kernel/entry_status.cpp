// The directory a search reads, held open, and the status of its entries; a large search's
// looked up by worker threads ahead of the reader.
#include "entry_status.h"
#include "file_info.h"

#include <algorithm>
#include <fcntl.h>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

namespace kvt {
namespace {

// More threads than this gain little on a busy machine and crowd the directory's locks.
constexpr unsigned most_workers = 4;

} // namespace

SearchedDirectory::SearchedDirectory(std::string linux_dir)
    : linux_dir_(std::move(linux_dir)),
      fd_(::open(linux_dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      names_(directory_listing(linux_dir_, &open_error_)) {}

SearchedDirectory::~SearchedDirectory() {
    if (fd_ >= 0) ::close(fd_);
}

EntryStatus SearchedDirectory::status_of(const std::string& name) const {
    std::string full_path;
    const char* path = name.c_str();
    int at = fd_;
    if (fd_ < 0) {
        full_path = linux_dir_ + (linux_dir_.ends_with('/') ? "" : "/") + name;
        path = full_path.c_str();
        at = AT_FDCWD;
    }
    struct stat st;
    EntryStatus status;
    if (::fstatat(at, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return status;
    if (S_ISLNK(st.st_mode)) {
        status.link = true;
        struct stat target;
        if (::fstatat(at, path, &target, 0) == 0) st = target;
    }
    status.mode = st.st_mode;
    status.size = st.st_size;
    status.modified = st.st_mtim;
    status.accessed = st.st_atim;
    return status;
}

std::unique_ptr<StatusPrefetch>
StatusPrefetch::start(std::shared_ptr<const SearchedDirectory> directory,
                      std::vector<uint32_t> wanted) {
    if (wanted.size() < smallest_search || std::thread::hardware_concurrency() < 2) return nullptr;
    auto prefetch = std::make_unique<StatusPrefetch>(std::move(directory), std::move(wanted));
    return prefetch->workers_.empty() ? nullptr : std::move(prefetch);
}

StatusPrefetch::StatusPrefetch(std::shared_ptr<const SearchedDirectory> directory,
                               std::vector<uint32_t> wanted)
    : directory_(std::move(directory)), wanted_(std::move(wanted)), statuses_(wanted_.size()),
      chunk_count_((wanted_.size() + chunk_size - 1) / chunk_size),
      chunk_done_(new std::atomic<bool>[chunk_count_]) {
    for (size_t i = 0; i < chunk_count_; ++i)
        chunk_done_[i].store(false, std::memory_order_relaxed);
    const unsigned workers =
        std::clamp(std::thread::hardware_concurrency(), 2u, most_workers + 1) - 1;
    try {
        for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { look_up_chunks(); });
    } catch (const std::system_error&) {
        // Fewer threads than hoped: those running do the work (start refuses none at all).
    }
}

StatusPrefetch::~StatusPrefetch() {
    stopping_.store(true, std::memory_order_relaxed);
    for (std::thread& worker : workers_) worker.join();
}

void StatusPrefetch::look_up_chunks() {
    ::pthread_setname_np(::pthread_self(), "kvt-find-stat");
    while (!stopping_.load(std::memory_order_relaxed) && look_up_next_chunk()) {
    }
}

bool StatusPrefetch::look_up_next_chunk() {
    const size_t chunk = next_chunk_.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= chunk_count_) return false;
    const std::vector<std::string>& names = directory_->names();
    const size_t end = std::min(wanted_.size(), (chunk + 1) * chunk_size);
    for (size_t slot = chunk * chunk_size; slot < end; ++slot)
        statuses_[slot] = directory_->status_of(names[wanted_[slot]]);
    chunk_done_[chunk].store(true, std::memory_order_release);
    chunk_done_[chunk].notify_all();
    return true;
}

const EntryStatus& StatusPrefetch::status(size_t slot) {
    std::atomic<bool>& done = chunk_done_[slot / chunk_size];
    // A reader that would wait takes on chunks not yet begun: on a busy machine the threads
    // may not run at all.
    while (!done.load(std::memory_order_acquire))
        if (!look_up_next_chunk()) done.wait(false, std::memory_order_acquire);
    return statuses_[slot];
}

} // namespace kvt
