// Writing a put beside its target and renaming it over the target once complete, or into the
// target itself.
#include "replacement_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace tftp {

ReplacementFile::ReplacementFile(int directory_fd, int temporary_fd, std::string temporary_name,
                                 std::string target_name)
    : directory_fd_(directory_fd), fd_(temporary_fd), temporary_name_(std::move(temporary_name)),
      target_name_(std::move(target_name)) {}

ReplacementFile ReplacementFile::in_place(int target_fd) {
    return ReplacementFile(-1, target_fd, std::string(), std::string());
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : directory_fd_(std::exchange(other.directory_fd_, -1)), fd_(std::exchange(other.fd_, -1)),
      temporary_name_(std::move(other.temporary_name_)),
      target_name_(std::move(other.target_name_)), written_end_(other.written_end_) {}

ReplacementFile::~ReplacementFile() {
    discard();
    if (directory_fd_ >= 0) ::close(directory_fd_);
}

void ReplacementFile::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    if (!writes_in_place()) ::unlinkat(directory_fd_, temporary_name_.c_str(), 0);
}

int ReplacementFile::write_at(std::span<const uint8_t> data, uint64_t offset) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t put =
            ::pwrite(fd_, data.data() + done, data.size() - done, off_t(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return ENOSPC;
        done += size_t(put);
    }
    written_end_ = std::max(written_end_, offset + data.size());
    return 0;
}

int ReplacementFile::commit() {
    if (writes_in_place() && ::ftruncate(fd_, off_t(written_end_)) != 0) return errno;
    // A disk that fills while the kernel writes back shows here, before the old file is gone.
    if (::fsync(fd_) != 0) return errno;
    if (writes_in_place()) return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
    // Renamed while still open: its lock tells a sweep of abandoned temporaries that a copy
    // holds it until it is in place.
    if (::renameat(directory_fd_, temporary_name_.c_str(), directory_fd_, target_name_.c_str()) !=
        0) {
        const int error = errno;
        ::close(std::exchange(fd_, -1));
        ::unlinkat(directory_fd_, temporary_name_.c_str(), 0);
        return error;
    }
    ::close(std::exchange(fd_, -1));
    return 0;
}

ErrorCode write_error_code(int errno_value) {
    return errno_value == ENOSPC || errno_value == EDQUOT || errno_value == EFBIG
               ? ErrorCode::DiskFull
               : ErrorCode::AccessViolation;
}

} // namespace tftp
