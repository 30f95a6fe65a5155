// The folded-name cache behind case-insensitive look-ups.
#include "folded_names.h"

#include "dos_path.h"

#include <dirent.h>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kvt {
namespace {

// More directories than this and the cache starts again: a walk keeps only a few in use.
constexpr size_t most_directories = 64;

bool unchanged(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

struct FoldedEntry {
    std::string least; // the least name in byte order with this folded form
    bool several = false;
};

struct FoldedDirectory {
    struct stat seen {}; // the directory as it was when its names were last known
    std::unordered_map<std::string, FoldedEntry> names; // by case_folded_key

    void add(const std::string& name) {
        auto [it, inserted] = names.try_emplace(case_folded_key(name), FoldedEntry{name, false});
        if (inserted || it->second.least == name) return;
        it->second.several = true;
        if (name < it->second.least) it->second.least = name;
    }
    // False when the names are no longer known for sure (another entry of the same folded
    // form may now be the least).
    bool remove(const std::string& name) {
        auto it = names.find(case_folded_key(name));
        if (it == names.end() || it->second.least != name) return true;
        if (it->second.several) return false;
        names.erase(it);
        return true;
    }
};

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, FoldedDirectory> directories;
};

Cache& cache() {
    static Cache* instance = new Cache; // never destroyed: look-ups may run during exit
    return *instance;
}

std::optional<FoldedDirectory> read_directory(const std::string& linux_dir,
                                              const struct stat& seen) {
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, CloseDir> dir(::opendir(linux_dir.c_str()));
    if (!dir) return std::nullopt;
    FoldedDirectory out;
    out.seen = seen;
    while (dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") out.add(std::string(name));
    }
    return out;
}

} // namespace

std::optional<std::string> entry_ignoring_case(const std::string& linux_dir, std::string_view name,
                                               const struct stat* dir_status) {
    // The status is taken before the directory is read, so that a change while it is read
    // shows at the next look-up.
    struct stat now;
    if (dir_status)
        now = *dir_status;
    else if (::stat(linux_dir.c_str(), &now) != 0)
        return std::nullopt;
    const std::string wanted = case_folded_key(name);
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.directories.find(linux_dir);
    if (it == c.directories.end() || !unchanged(it->second.seen, now)) {
        std::optional<FoldedDirectory> read = read_directory(linux_dir, now);
        if (!read) return std::nullopt;
        if (c.directories.size() >= most_directories) c.directories.clear();
        it = c.directories.insert_or_assign(linux_dir, std::move(*read)).first;
    }
    auto found = it->second.names.find(wanted);
    if (found == it->second.names.end()) return std::nullopt;
    return found->second.least;
}

bool known_absent(const std::string& linux_dir, std::string_view name,
                  const struct stat& dir_status) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.directories.find(linux_dir);
    if (it == c.directories.end() || !unchanged(it->second.seen, dir_status)) return false;
    return !it->second.names.contains(case_folded_key(name));
}

DirectoryChange::DirectoryChange(std::string_view linux_path, const struct stat* directory_before) {
    const size_t slash = linux_path.rfind('/');
    if (slash == std::string_view::npos) return;
    directory_ = slash == 0 ? std::string("/") : std::string(linux_path.substr(0, slash));
    name_ = std::string(linux_path.substr(slash + 1));
    if (directory_before) before_ = *directory_before;
    known_ = directory_before || ::stat(directory_.c_str(), &before_) == 0;
}

void DirectoryChange::added() {
    finish(nullptr, &name_);
}

void DirectoryChange::removed() {
    finish(&name_, nullptr);
}

void DirectoryChange::renamed(std::string_view new_name) {
    const std::string added(new_name);
    finish(&name_, &added);
}

// The directory's names stay known only when they were current just before the change; the
// change itself is then the only one between the two statuses.
void DirectoryChange::finish(const std::string* removed, const std::string* added) {
    if (directory_.empty()) return;
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.directories.find(directory_);
    if (it == c.directories.end()) return;
    struct stat after;
    bool current =
        known_ && unchanged(it->second.seen, before_) && ::stat(directory_.c_str(), &after) == 0;
    if (current && removed) current = it->second.remove(*removed);
    if (current && added) it->second.add(*added);
    if (!current) {
        c.directories.erase(it);
        return;
    }
    it->second.seen = after;
}

RenameChange::RenameChange(std::string_view from_path, std::string_view to_path)
    : from_(from_path) {
    const size_t slash = to_path.rfind('/');
    const bool one_directory =
        slash != std::string_view::npos && !from_.directory().empty() &&
        (slash == 0 ? std::string_view("/") : to_path.substr(0, slash)) == from_.directory();
    if (one_directory)
        new_name_ = std::string(to_path.substr(slash + 1));
    else
        to_.emplace(to_path);
}

void RenameChange::done() {
    if (to_) {
        from_.removed();
        to_->added();
    } else {
        from_.renamed(new_name_);
    }
}

} // namespace kvt
