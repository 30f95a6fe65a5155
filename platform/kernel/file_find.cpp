// Directory searches: FindFirstFile/FindNextFile/FindClose with DOS wildcards matched
// against long and short names, "." and ".." below a drive's root, in a stable order.
#include "dos_path.h"
#include "file_info.h"
#include "kernel_object.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"
#include "win/kernel/handles.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {
namespace {

struct FoundEntry {
    std::string name;
    std::string short_name; // "" when the name is already 8.3
};

// The directory a search lists, held open: each entry's status is then one lookup of its
// name instead of a walk of its full path. Negative when it could not be opened; the search
// then falls back to full paths.
class DirectoryFd {
  public:
    explicit DirectoryFd(const std::string& linux_dir)
        : fd_(::open(linux_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    DirectoryFd(const DirectoryFd&) = delete;
    DirectoryFd& operator=(const DirectoryFd&) = delete;
    ~DirectoryFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

class FindSearch final : public KernelObject {
  public:
    FindSearch(std::string directory, std::vector<FoundEntry> entries)
        : directory_(std::move(directory)), directory_fd_(directory_),
          entries_(std::move(entries)) {}
    ObjectKind kind() const override { return ObjectKind::FindSearch; }

    // Fills the next entry; false at the end of the matches.
    bool next(WIN32_FIND_DATAA& data) {
        std::lock_guard lock(mutex_);
        if (position_ >= entries_.size()) return false;
        fill(entries_[position_++], data);
        return true;
    }

  private:
    bool status_of(const std::string& name, struct stat& st, int flags) const {
        if (directory_fd_.get() >= 0)
            return ::fstatat(directory_fd_.get(), name.c_str(), &st, flags) == 0;
        std::string path = directory_ + (directory_.ends_with('/') ? "" : "/") + name;
        return ::fstatat(AT_FDCWD, path.c_str(), &st, flags) == 0;
    }

    void fill(const FoundEntry& entry, WIN32_FIND_DATAA& data) const {
        // A link reports what it leads to, or itself when that is gone.
        struct stat st;
        bool link = false;
        if (!status_of(entry.name, st, AT_SYMLINK_NOFOLLOW)) {
            st = {};
        } else if (S_ISLNK(st.st_mode)) {
            link = true;
            struct stat target;
            if (status_of(entry.name, target, 0)) st = target;
        }
        std::memset(&data, 0, sizeof data);
        data.dwFileAttributes = attributes_from_stat(st, entry.name);
        // A symbolic link is a reparse point, as Win32 reports one: its callers can tell it
        // from what it leads to.
        if (link) data.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        data.ftCreationTime = filetime_from_timespec(st.st_mtim);
        data.ftLastAccessTime = filetime_from_timespec(st.st_atim);
        data.ftLastWriteTime = filetime_from_timespec(st.st_mtim);
        if (!S_ISDIR(st.st_mode)) {
            data.nFileSizeHigh = DWORD(ULONGLONG(st.st_size) >> 32);
            data.nFileSizeLow = DWORD(ULONGLONG(st.st_size) & 0xFFFFFFFF);
        }
        // Linux names are at most 255 bytes, so both always fit with their terminators.
        std::memcpy(data.cFileName, entry.name.data(),
                    std::min(entry.name.size(), sizeof data.cFileName - 1));
        std::memcpy(data.cAlternateFileName, entry.short_name.data(),
                    std::min(entry.short_name.size(), sizeof data.cAlternateFileName - 1));
    }

    std::mutex mutex_;
    std::string directory_;
    DirectoryFd directory_fd_;
    std::vector<FoundEntry> entries_;
    size_t position_ = 0;
};

} // namespace
} // namespace kvt

using namespace kvt;

extern "C" {

KVT_API HANDLE WINAPI FindFirstFileA(LPCSTR file_name, LPWIN32_FIND_DATAA data) {
    if (!file_name || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // The pattern is the last component as written ("*." keeps its dot); the rest names
    // the directory.
    std::string_view text = file_name;
    size_t separator = text.find_last_of("\\/");
    if (separator == std::string_view::npos && text.size() >= 2 && text[1] == ':') separator = 1;
    std::string directory = separator == std::string_view::npos
                                ? std::string(".")
                                : std::string(text.substr(0, separator + 1));
    if (directory.size() == 2 && directory[1] == ':') directory += '.'; // "C:*.*"
    std::string_view pattern =
        separator == std::string_view::npos ? text : text.substr(separator + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (pattern.size() > 255) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    for (unsigned char c : pattern) {
        if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':') {
            SetLastError(ERROR_INVALID_NAME);
            return INVALID_HANDLE_VALUE;
        }
    }
    std::optional<DosPath> dos = parse_dos_path(directory);
    if (!dos) {
        if (GetLastError() == ERROR_INVALID_DRIVE) SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (dos->text().size() + 1 + pattern.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    std::optional<std::string> linux_dir = linux_path_from_dos(*dos);
    struct stat st;
    if (!linux_dir || ::stat(linux_dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (!linux_dir && GetLastError() != ERROR_PATH_NOT_FOUND &&
            GetLastError() != ERROR_INVALID_DRIVE)
            return INVALID_HANDLE_VALUE;
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    std::vector<std::string> listing = directory_listing(*linux_dir);
    std::vector<std::string> short_names = short_names_for(listing);
    const bool everything = dos_pattern_matches_everything(pattern);
    std::vector<FoundEntry> matches;
    matches.reserve(everything ? listing.size() + 2 : 0);
    if (!dos->components.empty()) {
        for (const char* dots : {".", ".."})
            if (everything || dos_wildcard_match(pattern, dots)) matches.push_back({dots, ""});
    }
    for (size_t i = 0; i < listing.size(); ++i) {
        bool matched = everything || dos_wildcard_match(pattern, listing[i]) ||
                       (!short_names[i].empty() && dos_wildcard_match(pattern, short_names[i]));
        if (matched) matches.push_back({std::move(listing[i]), std::move(short_names[i])});
    }
    if (matches.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FindSearch>(std::move(*linux_dir), std::move(matches));
    search->next(*data);
    HANDLE handle = insert_handle(std::move(search));
    if (!handle) return INVALID_HANDLE_VALUE;
    SetLastError(NO_ERROR);
    return handle;
}

KVT_API BOOL WINAPI FindNextFileA(HANDLE find_file, LPWIN32_FIND_DATAA data) {
    auto search = object_as<FindSearch>(find_file, ObjectKind::FindSearch);
    if (!search) return FALSE;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!search->next(*data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

KVT_API BOOL WINAPI FindClose(HANDLE find_file) {
    if (!object_as<FindSearch>(find_file, ObjectKind::FindSearch)) return FALSE;
    return CloseHandle(find_file);
}

} // extern "C"
