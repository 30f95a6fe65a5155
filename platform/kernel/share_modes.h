// Share modes between the suite's processes: each open of a file registers the access it
// holds and the access its share mode denies as byte locks in the file's slot of a table file
// in the desktop.
#pragma once

#include "win/types.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <sys/stat.h>

namespace kvt {

class ShareLock {
  public:
    // Registers an open of the file with the given access and share mode. null with
    // ERROR_SHARING_VIOLATION when an open of any suite process conflicts with it (or another
    // error when the lock file cannot be used).
    static std::unique_ptr<ShareLock> acquire(const struct stat& file, DWORD access, DWORD share);
    ~ShareLock();
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;

  private:
    struct Key {
        explicit Key() = default;
    };

  public:
    ShareLock(Key, int fd, off_t slot) : fd_(fd), slot_(slot) {}

  private:
    int fd_;
    off_t slot_;
};

// True when an open of the file does not share delete access, so that it may not be
// deleted or renamed; sets ERROR_SHARING_VIOLATION then.
bool delete_is_denied(const struct stat& file);

// True when the access asks for any right that share modes govern (read, write, delete).
bool access_takes_part_in_sharing(DWORD access);

} // namespace kvt
