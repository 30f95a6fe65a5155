// Parsed profiles kept between reads. A read looks at the file's identity and times (one stat)
// and parses it again only when they changed. The kernel stamps files with a coarse clock, so a
// file changed twice within one tick could keep its times and size: a file changed only moments
// before it was read is never kept, and is read afresh until it has been left alone a while.
#include "profile_store.h"

#include <ctime>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace kvt {
namespace {

// Longer than any file-time tick, short enough that a freshly written file is soon kept; a
// file system that keeps whole seconds only (no nanoseconds in either time) needs more.
constexpr long long settle_ns = 100'000'000;
constexpr long long whole_seconds_settle_ns = 3'000'000'000;
// A process reads a handful of profiles; past this many the kept ones are dropped.
constexpr size_t kept_limit = 32;

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

std::optional<FileStamp> stamp_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool settled(const FileStamp& stamp) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    long long age = (long long)(now.tv_sec - stamp.changed.tv_sec) * 1'000'000'000LL +
                    (now.tv_nsec - stamp.changed.tv_nsec);
    bool whole_seconds = stamp.changed.tv_nsec == 0 && stamp.modified.tv_nsec == 0;
    return age >= (whole_seconds ? whole_seconds_settle_ns : settle_ns);
}

struct KeptProfile {
    FileStamp stamp;
    std::shared_ptr<const IniDocument> document;
};

struct KeptProfiles {
    std::mutex mutex;
    std::map<std::string, KeptProfile> by_path;
};

KeptProfiles& kept() {
    static auto* profiles = new KeptProfiles; // read from any thread until the process ends
    return *profiles;
}

// The document kept for the file at path when the file still has the stamp it was kept with.
std::optional<std::shared_ptr<const IniDocument>>
kept_document(KeptProfiles& profiles, const std::string& path, const FileStamp& stamp) {
    std::lock_guard lock(profiles.mutex);
    auto found = profiles.by_path.find(path);
    if (found == profiles.by_path.end() || !(found->second.stamp == stamp)) return std::nullopt;
    return found->second.document;
}

} // namespace

std::optional<std::shared_ptr<const IniDocument>> read_named_profile(LPCSTR file_name) {
    // The name's path comes from the drives' own look-up, which keeps what it found of the
    // directories; the document is then kept by that path.
    auto path = profile_path(file_name);
    if (!path) return std::nullopt;
    return read_profile(*path);
}

std::optional<std::shared_ptr<const IniDocument>> read_profile(const std::string& path) {
    // Taken before the read: a change after it shows as another stamp at the next read.
    auto stamp = stamp_of(path);
    KeptProfiles& profiles = kept();
    if (stamp)
        if (auto document = kept_document(profiles, path, *stamp)) return document;
    // A kept copy of an older file is dropped first: two copies of a large file cost twice.
    forget_profile(path);
    // Read afresh (a process's first read, or a changed file): a writer may have died.
    remove_left_over_copy(path);
    auto text = read_profile_text(path);
    if (!text) return std::nullopt;
    auto document = std::make_shared<const IniDocument>(IniDocument::parse(std::move(*text)));
    std::lock_guard lock(profiles.mutex);
    if (stamp && settled(*stamp)) {
        if (profiles.by_path.size() >= kept_limit) profiles.by_path.clear();
        profiles.by_path[path] = {*stamp, document};
    } else {
        profiles.by_path.erase(path);
    }
    return document;
}

void forget_profile(const std::string& path) {
    KeptProfiles& profiles = kept();
    std::lock_guard lock(profiles.mutex);
    profiles.by_path.erase(path);
}

} // namespace kvt
