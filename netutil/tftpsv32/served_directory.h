// The one directory the server serves: names from requests are resolved beneath it only.
// Absolute names, drive letters, ".." and symbolic links leading out are refused, and so is
// anything that is not a regular file; a write reaches only a file that already exists and
// replaces it only when the settings allow it.
#pragma once

#include <optional>
#include <string_view>

#include "replacement_file.h"
#include "tftp_packets.h"

namespace tftp {

struct OpenResult {
    int fd = -1;                                  // the open file, or -1
    ErrorCode error = ErrorCode::AccessViolation; // why not, when fd is -1
};

struct WriteTarget {
    std::optional<ReplacementFile> file;          // the file to write, or none
    ErrorCode error = ErrorCode::AccessViolation; // why not, when there is none
    // Written in place because a new file could not be given the old one's owner and mode.
    bool in_place_for_owner = false;
};

class ServedDirectory {
  public:
    // The directory the process is in when this is made.
    ServedDirectory();
    ~ServedDirectory();
    ServedDirectory(const ServedDirectory&) = delete;
    ServedDirectory& operator=(const ServedDirectory&) = delete;

    bool valid() const { return dir_fd_ >= 0; }
    OpenResult open_for_read(std::string_view request_name) const;
    // The replacement of an existing file the serving user may write. Temporaries of earlier
    // puts of that name that no serving copy holds any more are removed first.
    WriteTarget open_for_write(std::string_view request_name, bool allow_replace) const;
    // Removes the temporaries of puts in the directory itself that no serving copy holds (left
    // by a copy that was killed).
    void remove_abandoned_puts() const;

  private:
    OpenResult open_beneath(std::string_view request_name, int flags) const;
    int dir_fd_ = -1;
};

// The request's name as a path beneath the directory ("\" and "/" both separate), or empty
// when it is absolute, names a drive, climbs with "..", or holds a NUL.
std::string relative_request_path(std::string_view request_name);

} // namespace tftp
