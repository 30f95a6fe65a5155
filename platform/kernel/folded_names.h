// Looking up a directory's entry by name without regard to case, without reading the whole
// directory each time: the case-folded names of recently searched directories are kept, each
// checked against its directory's change time before use, and kept current by the layer's own
// creates, renames and deletes (a change by anyone else shows in the change time and the
// directory is read again).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace kvt {

// The entry of linux_dir equal to name without regard to case, the least in byte order when
// several are; nullopt when there is none or the directory cannot be read. dir_status, when
// given, is the directory's status that the caller took a moment ago, which spares another.
std::optional<std::string> entry_ignoring_case(const std::string& linux_dir, std::string_view name,
                                               const struct stat* dir_status = nullptr);

// True when the kept names of linux_dir are current as of dir_status and none of them is equal
// to name without regard to case: no entry of that name exists, whatever its case. Reads
// nothing from the disk.
bool known_absent(const std::string& linux_dir, std::string_view name,
                  const struct stat& dir_status);

// One of the layer's own changes to the entry at a Linux path: made before the change, told
// after it whether the entry was added or removed. A change it is not told of leaves the
// directory to be read again at its next look-up.
class DirectoryChange {
  public:
    // directory_before, when given, is the directory's status that the caller took a moment
    // ago; otherwise it is taken now.
    explicit DirectoryChange(std::string_view linux_path,
                             const struct stat* directory_before = nullptr);
    DirectoryChange(const DirectoryChange&) = delete;
    DirectoryChange& operator=(const DirectoryChange&) = delete;

    void added();
    void removed();
    // The entry was renamed to `new_name` in the same directory.
    void renamed(std::string_view new_name);

    const std::string& directory() const { return directory_; }

  private:
    void finish(const std::string* removed, const std::string* added);

    std::string directory_;
    std::string name_;
    struct stat before_ {};
    bool known_ = false; // the directory could be examined before the change
};

// One of the layer's own renames, from one Linux path to another: made before the rename, told
// after it that it was done. Within one directory it is one change of it (a file written beside
// its name and then put in its place, say), after which the directory's names stay known; told
// as a removal and an addition, each would find the other's change of the directory's status
// in the way. Between two directories it is a removal from one and an addition to the other.
class RenameChange {
  public:
    RenameChange(std::string_view from_path, std::string_view to_path);
    RenameChange(const RenameChange&) = delete;
    RenameChange& operator=(const RenameChange&) = delete;

    void done();

  private:
    DirectoryChange from_;
    std::optional<DirectoryChange> to_; // only when the new name is in another directory
    std::string new_name_;
};

} // namespace kvt
