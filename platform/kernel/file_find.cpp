// Directory searches: FindFirstFile/FindNextFile/FindClose with DOS wildcards matched
// against long and short names, "." and ".." below a drive's root, in a stable order.
#include "dos_path.h"
#include "entry_status.h"
#include "file_info.h"
#include "kernel_object.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"
#include "win/kernel/handles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace kvt {
namespace {

// The entries a search matched, in the order it reports them: the dot entries, then
// entries of the directory.
struct Matches {
    std::vector<std::string> dots;
    std::vector<uint32_t> entries;        // indices into the directory's names
    std::vector<std::string> short_names; // by index into the names, "" where already 8.3
    bool empty() const { return dots.empty() && entries.empty(); }
    size_t size() const { return dots.size() + entries.size(); }
};

class FindSearch final : public KernelObject {
  public:
    // every_entry, when given, holds the statuses of all the directory's entries, by index.
    FindSearch(std::shared_ptr<const SearchedDirectory> directory, Matches matches,
               std::unique_ptr<StatusPrefetch> every_entry)
        : directory_(std::move(directory)), matches_(std::move(matches)),
          every_entry_(std::move(every_entry)) {
        // A large match of some of the names is looked up ahead in the order it is read.
        if (!every_entry_) matched_entries_ = StatusPrefetch::start(directory_, matches_.entries);
    }
    ObjectKind kind() const override { return ObjectKind::FindSearch; }

    // Fills the next entry; false at the end of the matches.
    bool next(WIN32_FIND_DATAA& data) {
        std::lock_guard lock(mutex_);
        if (position_ >= matches_.size()) return false;
        fill(position_++, data);
        return true;
    }

  private:
    EntryStatus status_at(size_t position, const std::string& name) {
        if (position < matches_.dots.size()) return directory_->status_of(name);
        const size_t slot = position - matches_.dots.size();
        if (every_entry_) return every_entry_->status(matches_.entries[slot]);
        if (matched_entries_) return matched_entries_->status(slot);
        return directory_->status_of(name);
    }

    void fill(size_t position, WIN32_FIND_DATAA& data) {
        const bool dot = position < matches_.dots.size();
        const uint32_t index = dot ? 0 : matches_.entries[position - matches_.dots.size()];
        const std::string& name = dot ? matches_.dots[position] : directory_->names()[index];
        static const std::string no_short_name;
        const std::string& short_name = dot ? no_short_name : matches_.short_names[index];
        const EntryStatus status = status_at(position, name);
        struct stat st {};
        st.st_mode = status.mode;
        std::memset(&data, 0, sizeof data);
        data.dwFileAttributes = attributes_from_stat(st, name);
        // A symbolic link is a reparse point, as Win32 reports one: its callers can tell it
        // from what it leads to.
        if (status.link) data.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        data.ftCreationTime = filetime_from_timespec(status.modified);
        data.ftLastAccessTime = filetime_from_timespec(status.accessed);
        data.ftLastWriteTime = filetime_from_timespec(status.modified);
        if (!S_ISDIR(status.mode)) {
            data.nFileSizeHigh = DWORD(ULONGLONG(status.size) >> 32);
            data.nFileSizeLow = DWORD(ULONGLONG(status.size) & 0xFFFFFFFF);
        }
        // Linux names are at most 255 bytes, so both always fit with their terminators.
        std::memcpy(data.cFileName, name.data(), std::min(name.size(), sizeof data.cFileName - 1));
        std::memcpy(data.cAlternateFileName, short_name.data(),
                    std::min(short_name.size(), sizeof data.cAlternateFileName - 1));
    }

    std::mutex mutex_;
    std::shared_ptr<const SearchedDirectory> directory_;
    Matches matches_;
    std::unique_ptr<StatusPrefetch> every_entry_, matched_entries_;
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

    const bool everything = dos_pattern_matches_everything(pattern);
    auto searched = std::make_shared<const SearchedDirectory>(std::move(*linux_dir));
    // A directory its user may not read is refused as Win32 refuses a folder without the right
    // to list it, not searched as if it were empty.
    if (searched->open_error() == EACCES || searched->open_error() == EPERM) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const std::vector<std::string>& listing = searched->names();
    // A search for everything in a large directory reports the status of every entry: it is
    // looked up while the names are given their short names.
    std::unique_ptr<StatusPrefetch> every_entry;
    if (everything) {
        std::vector<uint32_t> all(listing.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = uint32_t(i);
        every_entry = StatusPrefetch::start(searched, std::move(all));
    }
    Matches matches;
    matches.short_names = short_names_for(listing);
    if (!dos->components.empty()) {
        for (const char* dots : {".", ".."})
            if (everything || dos_wildcard_match(pattern, dots)) matches.dots.emplace_back(dots);
    }
    for (size_t i = 0; i < listing.size(); ++i) {
        const std::string& short_name = matches.short_names[i];
        if (everything || dos_wildcard_match(pattern, listing[i]) ||
            (!short_name.empty() && dos_wildcard_match(pattern, short_name)))
            matches.entries.push_back(uint32_t(i));
    }
    if (matches.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FindSearch>(std::move(searched), std::move(matches),
                                               std::move(every_entry));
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
