// Block-buffered reading of the script file.
#include "script_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cuevan {

bool ScriptFile::open(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    block_start_ = 0;
    length_ = next_ = 0;
    return fd_ >= 0;
}

void ScriptFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool ScriptFile::fill() {
    if (fd_ < 0) return false;
    block_start_ += long(length_);
    length_ = next_ = 0;
    ssize_t got = 0;
    do {
        got = ::read(fd_, block_.data(), block_.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    length_ = std::size_t(got);
    return true;
}

void ScriptFile::seek(long offset) {
    if (offset >= block_start_ && offset <= block_start_ + long(length_)) {
        next_ = std::size_t(offset - block_start_);
        return;
    }
    if (fd_ >= 0) ::lseek(fd_, offset, SEEK_SET);
    block_start_ = offset;
    length_ = next_ = 0;
}

} // namespace cuevan
