// Locating profile files, reading them, and rewriting them atomically across processes.
#include "profile_store.h"

#include "code_page.h"
#include "dos_path.h"
#include "last_error.h"
#include "win/kernel/errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kvt {
namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(size_t(n));
    }
    return true;
}

constexpr size_t edit_room = 64 << 10;

// Reads a whole file; errno set on failure (EFBIG when it is too large, EISDIR for a directory,
// ENODEV for anything else that is no regular file). Opened without blocking: a FIFO or a
// device in a settings file's place would otherwise hold the program in the open, waiting for a
// writer, before it could even be refused.
std::optional<std::string> read_whole(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return std::nullopt;
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (st.st_size > max_profile_size) {
        errno = EFBIG;
        return std::nullopt;
    }
    std::string text;
    // Room for the edit of a write: a text that must grow to take it is copied whole.
    text.reserve(size_t(st.st_size) + edit_room);
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        if (text.size() > size_t(max_profile_size)) {
            errno = EFBIG;
            return std::nullopt;
        }
    }
    return text;
}

void set_error_for(int error) {
    if (error == EFBIG)
        SetLastError(ERROR_FILE_INVALID);
    else if (error == EISDIR || error == ENODEV)
        SetLastError(ERROR_ACCESS_DENIED);
    else
        set_last_error_from_errno(error);
}

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A profile's new copy while it is written; only a writer holding its directory's lock has one.
std::string temporary_of(const std::string& path) {
    return path + ".~new";
}

// Every writer of a profile in the directory, in any process, queues on this lock. -1 with the
// last error set when the directory cannot be opened or locked.
int lock_directory(const std::string& directory) {
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                         : win32_error_from_errno(errno));
        return -1;
    }
    while (::flock(dir.get(), LOCK_EX) != 0)
        if (errno != EINTR) {
            set_last_error_from_errno();
            return -1;
        }
    return dir.release();
}

} // namespace

std::optional<std::string> profile_path(LPCSTR file_name) {
    std::string name = file_name ? file_name : "WIN.INI";
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    const std::string dos = profile_dos_path(name);
    if (dos != name) windows_directory_linux(); // made on first use
    return linux_path_from_dos(dos);
}

std::string profile_dos_path(const std::string& name) {
    if (!name.empty() && name.find_first_of("\\/:") == std::string::npos)
        return windows_directory() + "\\" + name;
    return name;
}

std::optional<std::string> read_profile_text(const std::string& path, UINT code_page) {
    auto text = read_whole(path);
    if (!text) {
        set_error_for(errno);
        return std::nullopt;
    }
    if (!is_settings_text(*text, code_page)) {
        SetLastError(ERROR_INVALID_DATA);
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> read_profile_text(const std::string& path) {
    return read_profile_text(path, ansi_code_page());
}

bool rewrite_profile(const std::string& requested, const std::function<bool(IniDocument&)>& edit) {
    // A profile reached through a link is the file it links to: write that one.
    std::string path = requested;
    struct stat link_st {};
    if (::lstat(path.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(path.c_str(), real)) path = real;
    }
    Descriptor dir(lock_directory(directory_of(path)));
    if (dir.get() < 0) return false;

    // The file is about to change: what was kept of it is of no more use.
    forget_profile(path);
    IniDocument document;
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists) {
        if (::access(path.c_str(), W_OK) != 0) {
            set_last_error_from_errno();
            return false;
        }
        auto text = read_profile_text(path);
        if (!text) return false;
        document = IniDocument::parse(std::move(*text));
    }
    if (!edit(document)) return true;

    // A copy left by a writer killed before its rename is replaced, not kept beside it.
    const std::string temp = temporary_of(path);
    ::unlink(temp.c_str());
    Descriptor out(
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        set_last_error_from_errno();
        return false;
    }
    const std::string& text = document.serialize();
    // A new profile holds the user's settings: only they read it.
    mode_t mode = exists ? (st.st_mode & 07777) : 0600;
    bool written =
        ::fchmod(out.get(), mode) == 0 && write_all(out.get(), text) && ::fsync(out.get()) == 0;
    int error = errno;
    if (::close(out.release()) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        if (written) error = errno;
        ::unlink(temp.c_str());
        set_last_error_from_errno(error);
        return false;
    }
    // The rename itself is on the disk only once the directory is.
    ::fsync(dir.get());
    return true;
}

void remove_left_over_copy(const std::string& path) {
    const std::string temp = temporary_of(path);
    struct stat st {};
    if (::lstat(temp.c_str(), &st) != 0) return;
    const DWORD error = GetLastError();
    // Under the lock no writer is between its create and its rename: the copy is a dead one's.
    Descriptor dir(lock_directory(directory_of(path)));
    if (dir.get() >= 0) ::unlink(temp.c_str());
    SetLastError(error);
}

} // namespace kvt
