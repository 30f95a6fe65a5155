// The directory a search reads and the status of its entries: each looked up by name in the
// directory held open, and for a large search ahead of its reader by a few threads, so that
// reading 100,000 entries does not wait on 100,000 system calls one after another.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace kvt {

// What a search reports of an entry. A symbolic link shows what it leads to, or itself when
// that is gone; an entry gone since the directory was read shows as all zero.
struct EntryStatus {
    mode_t mode = 0;
    off_t size = 0;
    timespec modified{}, accessed{};
    bool link = false;
};

// A directory's entry names in search order, and the directory held open (O_PATH) so that
// an entry's status is one lookup of its name rather than a walk of its full path.
class SearchedDirectory {
  public:
    explicit SearchedDirectory(std::string linux_dir);
    SearchedDirectory(const SearchedDirectory&) = delete;
    SearchedDirectory& operator=(const SearchedDirectory&) = delete;
    ~SearchedDirectory();

    const std::vector<std::string>& names() const { return names_; }
    // The errno of a directory that could not be read (its names are then none), else 0.
    int open_error() const { return open_error_; }
    EntryStatus status_of(const std::string& name) const;

  private:
    std::string linux_dir_;
    int fd_; // negative when the directory could not be held: full paths then
    int open_error_ = 0;
    std::vector<std::string> names_;
};

// The statuses of some of a directory's entries (wanted: indices into its names), looked up
// in that order by worker threads from the moment it is made.
class StatusPrefetch {
  public:
    // Fewer entries than this are looked up by the reader alone.
    static constexpr size_t smallest_search = 4096;

    // Null when there are too few entries or no thread could be started.
    static std::unique_ptr<StatusPrefetch> start(std::shared_ptr<const SearchedDirectory> directory,
                                                 std::vector<uint32_t> wanted);

    StatusPrefetch(std::shared_ptr<const SearchedDirectory> directory,
                   std::vector<uint32_t> wanted);
    StatusPrefetch(const StatusPrefetch&) = delete;
    StatusPrefetch& operator=(const StatusPrefetch&) = delete;
    ~StatusPrefetch(); // stops the threads after the chunk each is on

    // The status of wanted[slot], once it has been looked up. Not for more than one reader.
    const EntryStatus& status(size_t slot);

  private:
    static constexpr size_t chunk_size = 512;

    void look_up_chunks();
    bool look_up_next_chunk(); // false when every chunk has been taken

    std::shared_ptr<const SearchedDirectory> directory_;
    std::vector<uint32_t> wanted_;
    std::vector<EntryStatus> statuses_;
    size_t chunk_count_;
    std::unique_ptr<std::atomic<bool>[]> chunk_done_;
    std::atomic<size_t> next_chunk_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
};

} // namespace kvt
