// File handles: the FileObject, CreateFile with its dispositions, share modes and devices,
// and the calls on an open handle (read, write, pointer, size, type, information, locks).
#include "folded_names.h"
#include "dos_path.h"
#include "file_info.h"
#include "file_object.h"
#include "last_error.h"
#include "root.h"
#include "share_modes.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"
#include "win/kernel/handles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace kvt {
namespace {

// Carries Win32 file calls out on Linux descriptors. CreateFileA settles whether the name is a
// device or a path, opens it without truncating, wraps the descriptor in a FileObject, takes the
// share lock, and only then truncates and hands out a handle. The other calls turn the handle back
// into its FileObject or descriptor, and reads and writes check the access it was opened with
// against the two masks here. The descriptor's own offset serves as the Win32 file pointer, so
// reads, writes, seeks and SetEndOfFile all share it.
constexpr DWORD read_rights =
    GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA | FILE_EXECUTE;
constexpr DWORD write_rights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

// Changes only the bytes a to z, whatever the locale, so the bytes of a multi-byte character pass
// through unchanged.
std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

// The DOS devices: a reserved name (with any extension, in any directory) or "\\.\NAME".
// Returns the Linux path it opens, "" for a device that is not configured, or nullopt
// when the name is an ordinary file. com_port tells whether it names a COM port.
std::optional<std::string> device_path(std::string_view dos_name, bool& com_port) {
    com_port = false;
    // Matches the four characters "\\.\" with either kind of slash at each place. A name written
    // so is taken literally below: no colon, extension or trailing space is stripped from it.
    bool explicit_device = dos_name.size() >= 4 && (dos_name[0] == '\\' || dos_name[0] == '/') &&
                           (dos_name[1] == '\\' || dos_name[1] == '/') && dos_name[2] == '.' &&
                           (dos_name[3] == '\\' || dos_name[3] == '/');
    size_t slash = dos_name.find_last_of("\\/");
    // Only the last component can name a device: the rest of a long path is not copied.
    std::string base =
        upper_ascii(slash == std::string_view::npos ? dos_name : dos_name.substr(slash + 1));
    if (!explicit_device) {
        size_t colon = base.find(':');
        if (colon != std::string::npos && colon + 1 == base.size()) base.pop_back(); // "COM1:"
        // Cuts at the first dot, and the loop after it drops the spaces left over: "C:\dir\com1
        // .txt" gives "COM1 .TXT", then "COM1 ", then "COM1", and so names the port.
        base = base.substr(0, base.find('.'));
        while (!base.empty() && base.back() == ' ') base.pop_back();
    }
    if (base == "NUL") return std::string("/dev/null");
    if (base == "CON") return std::string("/dev/tty");
    // The aliases are replaced before the number test, so AUX uses the setting for COM1 and is
    // reported as a COM port too.
    if (base == "AUX") base = "COM1";
    if (base == "PRN") base = "LPT1";
    // Only one digit from 1 to 9 counts. "COM10" has five characters and "COM0" fails the range,
    // so both are ordinary file names unless written with the device prefix.
    bool numbered = base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
                    base[3] >= '1' && base[3] <= '9';
    com_port = numbered && base.starts_with("COM");
    if (numbered) return platform_setting("Devices", base);
    // A name with the device prefix never falls back to a file: the empty path makes CreateFileA
    // answer ERROR_FILE_NOT_FOUND.
    if (explicit_device) return std::string();
    return std::nullopt;
}

// A signal can interrupt an open that waits, so EINTR is not passed on as a failure. The mode
// matters only when flags contain O_CREAT.
int open_retrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A new entry, which the directory's known names take in. directory_before, when given, is
// the directory's status taken by the path's look-up a moment ago.
int create_new(const std::string& path, int flags, mode_t mode,
               const struct stat* directory_before = nullptr) {
    // Made before the create so that it spans the change, and told of an entry only on success.
    // O_EXCL guarantees that a descriptor returned here belongs to a file this call created.
    DirectoryChange change(path, directory_before);
    const int fd = open_retrying(path, flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) change.added();
    return fd;
}

// existed decides in CreateFileA whether CREATE_ALWAYS must truncate and whether
// ERROR_ALREADY_EXISTS is reported. The struct does not own fd: whoever receives it must close it
// or give it to a FileObject.
struct OpenedFile {
    int fd = -1;
    bool existed = false;
};

// Opens per the disposition without truncating: the share check must come first, so that
// a refused open leaves the file as it was.
std::optional<OpenedFile> open_for_disposition(const std::string& path, int flags, mode_t mode,
                                               DWORD disposition,
                                               std::optional<bool> known_to_exist = {},
                                               const struct stat* directory_before = nullptr) {
    // Only CREATE_ALWAYS and OPEN_ALWAYS go round again, because they accept a file that is there
    // as well as one that is not. The other dispositions finish in one turn.
    for (;;) {
        struct stat st;
        // The caller's look a moment ago stands for the first try; a retry looks again.
        bool exists = known_to_exist ? *known_to_exist : ::stat(path.c_str(), &st) == 0;
        known_to_exist.reset();
        // A retry means that the directory has changed since its status was taken, so the status
        // is used for the first try only.
        const struct stat* before = std::exchange(directory_before, nullptr);
        OpenedFile out{-1, exists};
        switch (disposition) {
        case CREATE_NEW:
            if (exists) {
                SetLastError(ERROR_FILE_EXISTS);
                return std::nullopt;
            }
            // When another process creates the file first, the exclusive create fails with EEXIST.
            // That is reported as an error, not retried, since CREATE_NEW must make the file
            // itself.
            out.fd = create_new(path, flags, mode, before);
            break;
        case CREATE_ALWAYS:
        case OPEN_ALWAYS:
            // Creating exclusively, instead of with O_CREAT alone, keeps existed truthful: a file
            // slipped in after the look gives EEXIST and a new look, not a silent open of someone
            // else's file. ENOENT is retried only when the file had been seen; otherwise a
            // directory on the path is missing and the error stands.
            out.fd = exists ? open_retrying(path, flags) : create_new(path, flags, mode, before);
            if (out.fd < 0 && (errno == EEXIST || (exists && errno == ENOENT)))
                continue; // created or removed meanwhile by someone else: look again
            break;
        // OPEN_EXISTING and TRUNCATE_EXISTING open without O_CREAT, so a missing file fails here
        // with ENOENT. Truncating is left to CreateFileA.
        default:
            out.fd = open_retrying(path, flags);
            break;
        }
        if (out.fd < 0) {
            set_last_error_from_errno();
            return std::nullopt;
        }
        return out;
    }
}

// The shared_ptr returned keeps the descriptor open for the length of the call, even if another
// thread closes the handle meanwhile. ERROR_ACCESS_DENIED is set only for a file handle that lacks
// the right.
std::shared_ptr<FileObject> readable_file(HANDLE handle) {
    auto file = file_from_handle(handle);
    if (file && !file->can_read()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

std::shared_ptr<FileObject> writable_file(HANDLE handle) {
    auto file = file_from_handle(handle);
    if (file && !file->can_write()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

// The high half is widened before the shift, which would otherwise be done in 32 bits: OffsetHigh
// 1 with Offset 0 gives 4294967296.
ULONGLONG overlapped_offset(const OVERLAPPED& overlapped) {
    return (ULONGLONG(overlapped.OffsetHigh) << 32) | overlapped.Offset;
}

// Moves the file pointer; the new position, or nullopt with the last error set.
std::optional<LONGLONG> move_pointer(HANDLE handle, LONGLONG distance, DWORD method) {
    int fd = file_descriptor(handle);
    if (fd < 0) return std::nullopt;
    // A negative base marks a failed system call whose errno is still to be reported, as when a
    // pipe refuses lseek.
    LONGLONG base;
    switch (method) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        base = ::lseek(fd, 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat st;
        base = ::fstat(fd, &st) == 0 ? LONGLONG(st.st_size) : -1;
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    if (base < 0) {
        set_last_error_from_errno();
        return std::nullopt;
    }
    // The sum is tested by subtraction first, because adding could overflow. A negative distance
    // cannot overflow, as base is at least 0 here. From position 10, a distance of -11 gives -1
    // and is refused with the pointer unmoved.
    if ((distance > 0 && base > std::numeric_limits<LONGLONG>::max() - distance) ||
        base + distance < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return std::nullopt;
    }
    off_t position = ::lseek(fd, base + distance, SEEK_SET);
    if (position < 0) {
        set_last_error_from_errno();
        return std::nullopt;
    }
    return LONGLONG(position);
}

// The fcntl range of a Win32 lock: a range running past the largest offset locks to the end.
struct flock lock_request(short type, ULONGLONG offset, ULONGLONG length) {
    // Zeroing the whole struct matters: the F_OFD_SETLK calls it is built for require l_pid to be
    // 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(offset);
    constexpr ULONGLONG largest = ULONGLONG(std::numeric_limits<off_t>::max());
    // To fcntl a length of 0 means up to the end, however far the file grows: offset 100 with a
    // length of 0xFFFFFFFFFFFFFFFF becomes 0. The offset must not exceed largest, or the unsigned
    // subtraction would wrap; LockFile checks that, and UnlockFile passes only ranges LockFile
    // recorded.
    lock.l_len = length > largest - offset ? 0 : off_t(length);
    return lock;
}

std::atomic<ComPortOpenHook> com_port_open_hook{nullptr};

} // namespace

// Replaces any earlier hook, and null removes it. The store is atomic, so it may run while other
// threads open files; an open that has already loaded the old hook still calls that one.
void set_com_port_open_hook(ComPortOpenHook hook) {
    com_port_open_hook.store(hook);
}

// Takes ownership of fd, which the destructor closes. The path is kept for delete_on_close and for
// the attributes that depend on the file's name.
FileObject::FileObject(int fd, DWORD access, std::string linux_path)
    : fd_(fd), access_(access), linux_path_(std::move(linux_path)) {}

// Runs when the last reference goes, so a call still using the file ends first. The share lock is
// a member and is released after this body, once the descriptor is closed.
FileObject::~FileObject() {
    // A device says goodbye while this handle still holds it (a COM port tells its modem that
    // it is closing before another handle can open the line).
    device_state_.reset();
    if (delete_on_close_) ::unlink(linux_path_.c_str());
    ::close(fd_);
}

// Judges by the access asked for at the open, not by what the descriptor could do. A file opened
// with access 0 has a read-only or O_PATH descriptor, yet ReadFile refuses it.
bool FileObject::can_read() const {
    return access_ & read_rights;
}
bool FileObject::can_write() const {
    return access_ & write_rights;
}

// Ownership passes to the file, so the share mode stays in force until the FileObject is
// destroyed.
void FileObject::hold_share_lock(std::unique_ptr<ShareLock> lock) {
    share_lock_ = std::move(lock);
}

std::shared_ptr<FileObject> file_from_handle(HANDLE h) {
    return object_as<FileObject>(h, ObjectKind::File);
}

// The number still belongs to the FileObject: callers must not close it or keep it beyond the
// handle's life.
int file_descriptor(HANDLE h) {
    auto file = file_from_handle(h);
    return file ? file->fd() : -1;
}

} // namespace kvt

using namespace kvt;

extern "C" {

KVT_API HANDLE WINAPI CreateFileA(LPCSTR file_name, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                  DWORD flags_and_attributes, HANDLE template_file) {
    // The dispositions are consecutive numbers from CREATE_NEW to TRUNCATE_EXISTING, so two
    // comparisons reject every other value.
    if (!file_name || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !(access & write_rights))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool wants_read = access & read_rights;
    bool wants_write = access & write_rights;
    // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY stops a terminal
    // device from becoming the controlling terminal. Access 0 also takes O_RDONLY, as Linux needs
    // some mode.
    int flags = O_CLOEXEC | O_NOCTTY | (wants_write ? (wants_read ? O_RDWR : O_WRONLY) : O_RDONLY);
    if (flags_and_attributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;

    std::string path;
    bool com_port = false;
    std::optional<struct stat> directory_status;
    int named_fd = -1; // an existing file opened under the exact name written
    if (std::optional<std::string> device = device_path(file_name, com_port)) {
        if (device->empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        path = *device;
        // A device is neither created nor truncated: CREATE_ALWAYS on "NUL" simply opens /dev/null
        // and does not report ERROR_ALREADY_EXISTS.
        disposition = OPEN_EXISTING;
    } else {
        std::optional<DosPath> parsed = parse_dos_path(file_name);
        if (!parsed) return INVALID_HANDLE_VALUE;
        // A read of an existing file says by its open what is there: named exactly as written,
        // the open is the whole look-up.
        if (disposition == OPEN_EXISTING && !wants_write)
            named_fd = open_named_exactly(*parsed, flags, path);
        // Reached when the exact open failed or was not tried; the name is then resolved, by
        // default without regard to case.
        if (named_fd < 0) {
            // An exact name created exclusively needs no look: the create says what is there.
            NameMatch match = NameMatch::ignoring_case;
            if (flags_and_attributes & FILE_FLAG_POSIX_SEMANTICS)
                match = disposition == CREATE_NEW ? NameMatch::to_create_exactly : NameMatch::exact;
            std::optional<ResolvedDosPath> mapped = resolve_dos_path(*parsed, match);
            if (!mapped) return INVALID_HANDLE_VALUE;
            path = std::move(mapped->linux_path);
            directory_status = mapped->directory_status;
        }
    }
    if (com_port) flags |= O_NONBLOCK; // without carrier a modem line would block the open
    // A temporary file is the user's own, as GetTempFileName makes it.
    const mode_t others = (flags_and_attributes & FILE_ATTRIBUTE_TEMPORARY) ? 0 : 0066;
    // A plain file gets 0666, a read-only one 0444, a temporary one 0600, and one that is both
    // 0400. The process's umask still applies on top.
    mode_t create_mode =
        ((flags_and_attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666) & mode_t(0600 | others);

    struct stat st {};
    // A new file's exclusive create and a read of an existing one say by themselves what is
    // there: only the other dispositions look first.
    const bool look_first = !(disposition == CREATE_NEW && !com_port) &&
                            !(disposition == OPEN_EXISTING && !wants_write && !com_port);
    // Has three states: there, not there, and not looked. In the last, st stays zero and the
    // checks below are skipped, so the directory test is repeated after the open.
    const std::optional<bool> exists =
        look_first ? std::optional<bool>(::stat(path.c_str(), &st) == 0) : std::nullopt;
    if (exists.value_or(false)) {
        if (S_ISDIR(st.st_mode)) {
            if (disposition == CREATE_NEW) {
                SetLastError(ERROR_FILE_EXISTS);
                return INVALID_HANDLE_VALUE;
            }
            // A directory opens only for its attributes and times, as Win32 allows.
            if (!(flags_and_attributes & FILE_FLAG_BACKUP_SEMANTICS) || wants_write) {
                SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            // O_DIRECTORY makes the open fail if the name has come to lead to something other than
            // a directory since the look.
            flags = O_CLOEXEC | O_RDONLY | O_DIRECTORY;
        } else if (S_ISREG(st.st_mode) && mode_is_read_only(st) &&
                   (wants_write || disposition == CREATE_ALWAYS ||
                    disposition == TRUNCATE_EXISTING)) {
            SetLastError(ERROR_ACCESS_DENIED); // read-only holds even for the superuser
            return INVALID_HANDLE_VALUE;
        }
    }

    // Where no look was made, the assumed answer lets the system call decide: true for
    // OPEN_EXISTING, whose open fails if nothing is there, and false for CREATE_NEW, whose
    // exclusive create fails if something is.
    std::optional<OpenedFile> opened =
        named_fd >= 0
            ? std::optional<OpenedFile>(OpenedFile{named_fd, true})
            : open_for_disposition(path, flags, create_mode, disposition,
                                   exists                         ? exists
                                   : disposition == OPEN_EXISTING ? std::optional<bool>(true)
                                                                  : std::optional<bool>(false),
                                   directory_status ? &*directory_status : nullptr);
    // O_PATH gives a descriptor that serves fstat but not reading or writing. OPEN_EXISTING is
    // passed whatever the caller asked, so this second attempt cannot create anything.
    if (!opened && !wants_read && !wants_write && GetLastError() == ERROR_ACCESS_DENIED) {
        // An open for attributes only needs no permission to read the data.
        opened = open_for_disposition(path, O_PATH | O_CLOEXEC, create_mode, OPEN_EXISTING);
    }
    if (!opened) return INVALID_HANDLE_VALUE;
    // From here the FileObject owns the descriptor, and each failing return below closes it by
    // dropping the object.
    auto file = std::make_shared<FileObject>(opened->fd, access, path);
    // Replaces the earlier look with the status of the file really opened; the share lock and the
    // truncation must not rest on what the name led to before.
    if (::fstat(opened->fd, &st) != 0) {
        set_last_error_from_errno();
        return INVALID_HANDLE_VALUE;
    }
    if (!look_first && S_ISDIR(st.st_mode) &&
        !(flags_and_attributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        // A directory opens only for its attributes and times, as Win32 allows.
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    file->set_file_type(st.st_mode);
    if (S_ISREG(st.st_mode) && access_takes_part_in_sharing(access)) {
        // Taken before the truncation below, so that a sharing conflict leaves the contents alone.
        std::unique_ptr<ShareLock> lock = ShareLock::acquire(st, access, share);
        if (!lock) return INVALID_HANDLE_VALUE;
        file->hold_share_lock(std::move(lock));
    }
    // OPEN_ALWAYS keeps the contents, and a file that CREATE_ALWAYS has just made has none to cut.
    bool truncate =
        (disposition == CREATE_ALWAYS && opened->existed) || disposition == TRUNCATE_EXISTING;
    if (truncate && S_ISREG(st.st_mode) && st.st_size != 0) {
        // CREATE_ALWAYS is allowed without write access, and ftruncate refuses a read-only
        // descriptor; truncating by path then does the work.
        if (::ftruncate(opened->fd, 0) != 0 && ::truncate(path.c_str(), 0) != 0) {
            set_last_error_from_errno();
            return INVALID_HANDLE_VALUE;
        }
    }
    // The create mode has no effect on a file that already existed, so its write bits are cleared
    // here: 0644 & 07555 gives 0444. The descriptor already open keeps its write access.
    if (disposition == CREATE_ALWAYS && opened->existed &&
        (flags_and_attributes & FILE_ATTRIBUTE_READONLY))
        ::fchmod(opened->fd, st.st_mode & 07555);
    if (flags_and_attributes & FILE_FLAG_DELETE_ON_CLOSE) file->delete_on_close();
    // The hook sees the file before any handle to it exists. When it returns false the open fails
    // and the last error is left as the hook set it.
    if (ComPortOpenHook hook = com_port_open_hook.load(); com_port && hook && !hook(*file))
        return INVALID_HANDLE_VALUE;

    HANDLE handle = insert_handle(std::move(file));
    if (!handle) return INVALID_HANDLE_VALUE;
    bool reports_existing =
        opened->existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    // Set even on success, because a valid handle with ERROR_ALREADY_EXISTS is how callers learn
    // that the file was there before.
    SetLastError(reports_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

KVT_API BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD bytes_read,
                             LPOVERLAPPED overlapped) {
    if (bytes_read) *bytes_read = 0;
    auto file = readable_file(handle);
    if (!file) return FALSE;
    if (!buffer && count) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    auto* out = static_cast<char*>(buffer);
    int fd = file->fd();
    // When this is false, the first read's answer is returned even if short, so a caller asking
    // for 100 bytes is not held up once 10 have come. When true, reading goes on until count or
    // the end.
    const bool whole = file->reads_whole();
    ULONGLONG offset = overlapped ? overlapped_offset(*overlapped) : 0;
    DWORD total = 0;
    while (total < count) {
        ssize_t n = overlapped ? ::pread(fd, out + total, count - total, off_t(offset + total))
                               : ::read(fd, out + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            set_last_error_from_errno();
            return FALSE;
        }
        total += DWORD(n);
        if (n == 0 || !whole) break;
    }
    if (bytes_read) *bytes_read = total;
    // pread leaves the descriptor's offset alone, so the pointer is set by hand: 50 bytes read at
    // offset 100 leave it at 150. At the end of the file an overlapped read fails with
    // ERROR_HANDLE_EOF, while a plain one succeeds with 0 bytes.
    if (overlapped) {
        ::lseek(fd, off_t(offset + total), SEEK_SET);
        overlapped->InternalHigh = total;
        if (total == 0 && count > 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return FALSE;
        }
    }
    return TRUE;
}

KVT_API BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD bytes_written,
                              LPOVERLAPPED overlapped) {
    if (bytes_written) *bytes_written = 0;
    auto file = writable_file(handle);
    if (!file) return FALSE;
    if (!buffer && count) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    const auto* in = static_cast<const char*>(buffer);
    int fd = file->fd();
    ULONGLONG offset = overlapped ? overlapped_offset(*overlapped) : 0;
    DWORD total = 0;
    while (total < count) {
        ssize_t n = overlapped ? ::pwrite(fd, in + total, count - total, off_t(offset + total))
                               : ::write(fd, in + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break; // a non-blocking line took what fitted: a time-out
        // A write that returns 0 sets no errno, so it is reported as a full disk instead of being
        // tried forever. What was written before the failure is still counted for the caller.
        if (n <= 0) {
            if (bytes_written) *bytes_written = total;
            set_last_error_from_errno(n == 0 ? ENOSPC : errno);
            return FALSE;
        }
        total += DWORD(n);
        // The device is told of each piece as it goes out, so its count stays right even when a
        // later piece fails.
        if (file->device_state()) file->device_state()->wrote(size_t(n));
    }
    if (bytes_written) *bytes_written = total;
    if (overlapped) {
        ::lseek(fd, off_t(offset + total), SEEK_SET);
        overlapped->InternalHigh = total;
    }
    return TRUE;
}

// Makes one kernel copy and may move fewer than max_bytes, so callers repeat it; TRUE with 0 moved
// means the end of the source. ERROR_NOT_SUPPORTED tells them to read and write instead.
KVT_API BOOL WINAPI TransferFileDataKVT(HANDLE from, HANDLE to, DWORD max_bytes, LPDWORD moved) {
    if (moved) *moved = 0;
    auto source = readable_file(from);
    if (!source) return FALSE;
    auto destination = writable_file(to);
    if (!destination) return FALSE;
    if (!source->regular() || !destination->regular()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    for (;;) {
        // The null offsets make the kernel use and advance both files' own pointers, so a caller
        // can change over to ReadFile and WriteFile where this left off.
        ssize_t n =
            ::copy_file_range(source->fd(), nullptr, destination->fd(), nullptr, max_bytes, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // What the caller can do by reading and writing is not a failure of the copy.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF)
                SetLastError(ERROR_NOT_SUPPORTED);
            else
                set_last_error_from_errno();
            return FALSE;
        }
        if (moved) *moved = DWORD(n);
        return TRUE;
    }
}

KVT_API DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG distance_high,
                                    DWORD method) {
    // The low half goes through DWORD so that its sign does not spill into the high half: high -1
    // with low -10 gives 0xFFFFFFFFFFFFFFF6, which is -10. Without a high half, the signed 32-bit
    // distance is widened instead.
    LONGLONG move = distance_high
                        ? LONGLONG((ULONGLONG(DWORD(*distance_high)) << 32) | DWORD(distance))
                        : LONGLONG(distance);
    if (!distance_high) {
        // Without the high part the new position must fit in 32 bits, so check it before
        // moving.
        int fd = file_descriptor(handle);
        if (fd < 0) return INVALID_SET_FILE_POINTER;
        off_t current = ::lseek(fd, 0, SEEK_CUR);
        std::optional<LONGLONG> moved = move_pointer(handle, move, method);
        if (!moved) return INVALID_SET_FILE_POINTER;
        // The pointer has moved by now, so a position of 4294967295 or more is undone by seeking
        // back. That value itself is refused because it would read as failure.
        if (*moved >= LONGLONG(INVALID_SET_FILE_POINTER)) {
            ::lseek(fd, current, SEEK_SET);
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        SetLastError(NO_ERROR);
        return DWORD(*moved);
    }
    std::optional<LONGLONG> moved = move_pointer(handle, move, method);
    if (!moved) return INVALID_SET_FILE_POINTER;
    *distance_high = LONG(ULONGLONG(*moved) >> 32);
    // The low half of a valid position may equal INVALID_SET_FILE_POINTER, and only a cleared last
    // error tells the two apart. Position 5368709120 comes back as high 1 and low 1073741824.
    SetLastError(NO_ERROR);
    return DWORD(ULONGLONG(*moved) & 0xFFFFFFFF);
}

KVT_API BOOL WINAPI GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
    int fd = file_descriptor(handle);
    if (fd < 0) return FALSE;
    struct stat st;
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (::fstat(fd, &st) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    size->QuadPart = st.st_size;
    return TRUE;
}

KVT_API DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD size_high) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
    if (size_high) *size_high = DWORD(ULONGLONG(size.QuadPart) >> 32);
    SetLastError(NO_ERROR); // callers tell a size of 0xFFFFFFFF from failure by this
    return DWORD(ULONGLONG(size.QuadPart) & 0xFFFFFFFF);
}

// The pointer becomes the file's size and does not move: at 1000, a file of 4000 bytes is cut and
// one of 400 grows with zero bytes.
KVT_API BOOL WINAPI SetEndOfFile(HANDLE handle) {
    auto file = writable_file(handle);
    if (!file) return FALSE;
    off_t position = ::lseek(file->fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(file->fd(), position) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    return TRUE;
}

KVT_API BOOL WINAPI FlushFileBuffers(HANDLE handle) {
    auto file = writable_file(handle);
    if (!file) return FALSE;
    if (const auto& device = file->device_state()) return device->flush() ? TRUE : FALSE;
    // fsync gives EINVAL for a descriptor that cannot be synchronised, such as a pipe, and EROFS
    // can come from a read-only file system; neither fails the call.
    if (::fsync(file->fd()) != 0 && errno != EINVAL && errno != EROFS) {
        set_last_error_from_errno();
        return FALSE;
    }
    return TRUE;
}

KVT_API DWORD WINAPI GetFileType(HANDLE handle) {
    int fd = file_descriptor(handle);
    struct stat st;
    if (fd < 0) return FILE_TYPE_UNKNOWN;
    if (::fstat(fd, &st) != 0) {
        set_last_error_from_errno();
        return FILE_TYPE_UNKNOWN;
    }
    // FILE_TYPE_UNKNOWN is an answer as well as the failure value, so the last error is cleared
    // before the type is judged.
    SetLastError(NO_ERROR);
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

KVT_API BOOL WINAPI GetFileInformationByHandle(HANDLE handle,
                                               LPBY_HANDLE_FILE_INFORMATION information) {
    auto file = file_from_handle(handle);
    if (!file) return FALSE;
    if (!information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    if (::fstat(file->fd(), &st) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    information->dwFileAttributes = attributes_from_stat(st, base_name(file->linux_path()));
    // struct stat holds no creation time, so the modification time stands in for it.
    information->ftCreationTime = filetime_from_timespec(st.st_mtim);
    information->ftLastAccessTime = filetime_from_timespec(st.st_atim);
    information->ftLastWriteTime = filetime_from_timespec(st.st_mtim);
    information->dwVolumeSerialNumber = volume_serial(st.st_dev);
    information->nFileSizeHigh = DWORD(ULONGLONG(st.st_size) >> 32);
    information->nFileSizeLow = DWORD(ULONGLONG(st.st_size) & 0xFFFFFFFF);
    information->nNumberOfLinks = DWORD(st.st_nlink);
    // The inode number and the volume serial together let callers see that two handles lead to the
    // same file.
    information->nFileIndexHigh = DWORD(ULONGLONG(st.st_ino) >> 32);
    information->nFileIndexLow = DWORD(ULONGLONG(st.st_ino) & 0xFFFFFFFF);
    return TRUE;
}

KVT_API BOOL WINAPI LockFile(HANDLE handle, DWORD offset_low, DWORD offset_high, DWORD length_low,
                             DWORD length_high) {
    auto file = file_from_handle(handle);
    if (!file) return FALSE;
    ULONGLONG offset = (ULONGLONG(offset_high) << 32) | offset_low;
    ULONGLONG length = (ULONGLONG(length_high) << 32) | length_low;
    if (offset > ULONGLONG(std::numeric_limits<off_t>::max())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (length == 0) return TRUE; // nothing to lock, as Win32 allows
    // Held from the overlap check to the recording, so two threads using one handle cannot both
    // pass the check for the same range.
    std::lock_guard guard(file->lock_mutex());
    for (const FileObject::Range& range : file->locked_ranges()) {
        // Ranges that only touch do not conflict: with 0 to 99 locked, a lock of 10 bytes at 100
        // fails the test 100 < 100. The list is needed because the kernel lets one open file lock
        // its own range again, which Win32 refuses.
        bool overlaps = offset < range.offset + range.length && range.offset < offset + length;
        if (overlaps) {
            SetLastError(ERROR_LOCK_VIOLATION);
            return FALSE;
        }
    }
    struct flock lock = lock_request(F_WRLCK, offset, length);
    if (::fcntl(file->fd(), F_OFD_SETLK, &lock) != 0) {
        // Either error means that another open file holds a conflicting lock. The request does not
        // wait for it.
        if (errno == EAGAIN || errno == EACCES)
            SetLastError(ERROR_LOCK_VIOLATION);
        else
            set_last_error_from_errno();
        return FALSE;
    }
    // Recorded only once the kernel has agreed, and with the lengths as given, since the fcntl
    // length may have become 0.
    file->locked_ranges().push_back({offset, length});
    return TRUE;
}

KVT_API BOOL WINAPI UnlockFile(HANDLE handle, DWORD offset_low, DWORD offset_high, DWORD length_low,
                               DWORD length_high) {
    auto file = file_from_handle(handle);
    if (!file) return FALSE;
    ULONGLONG offset = (ULONGLONG(offset_high) << 32) | offset_low;
    ULONGLONG length = (ULONGLONG(length_high) << 32) | length_low;
    std::lock_guard guard(file->lock_mutex());
    auto& ranges = file->locked_ranges();
    for (auto it = ranges.begin(); it != ranges.end(); ++it) {
        // Offset and length must both match a recorded lock: after locking 100 bytes at 0,
        // unlocking 50 at 0 gives ERROR_NOT_LOCKED.
        if (it->offset != offset || it->length != length) continue;
        struct flock lock = lock_request(F_UNLCK, offset, length);
        if (::fcntl(file->fd(), F_OFD_SETLK, &lock) != 0) {
            set_last_error_from_errno();
            return FALSE;
        }
        // Erased after the kernel's release, so a failed unlock keeps its record and can be tried
        // again. Erasing invalidates the iterator, hence the immediate return.
        ranges.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
}

} // extern "C"
