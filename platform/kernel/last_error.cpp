// The thread's last error and the errno-to-Win32 table behind it.
#include "last_error.h"

#include "win/kernel/errors.h"

#include <array>
#include <cerrno>
#include <utility>

namespace kvt {
namespace {

// Keeps one last-error code per thread and turns errno values into Win32 codes.
// set_last_error_from_errno looks the value up in a fixed table and stores the result in the same
// variable that GetLastError reads and SetLastError overwrites. Nothing here clears it on success,
// so an old code stays until the next write.
thread_local DWORD last_error = 0;

// The entry count is part of the type and must grow with the table. Several errno values share a
// code (EPERM, EACCES and EISDIR all give ERROR_ACCESS_DENIED), so the mapping cannot be reversed.
constexpr std::array<std::pair<int, DWORD>, 36> errno_table{{
    {0, ERROR_SUCCESS},
    {EPERM, ERROR_ACCESS_DENIED},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ESRCH, ERROR_INVALID_HANDLE},
    {EINTR, ERROR_OPERATION_ABORTED},
    {EIO, ERROR_GEN_FAILURE},
    {ENXIO, ERROR_DEV_NOT_EXIST},
    {E2BIG, ERROR_BAD_ENVIRONMENT},
    {ENOEXEC, ERROR_BAD_FORMAT},
    {EBADF, ERROR_INVALID_HANDLE},
    {ECHILD, ERROR_WAIT_NO_CHILDREN},
    {EAGAIN, ERROR_NOT_ENOUGH_MEMORY},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EACCES, ERROR_ACCESS_DENIED},
    {EFAULT, ERROR_NOACCESS},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_FILE_EXISTS},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENODEV, ERROR_BAD_UNIT},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EFBIG, ERROR_DISK_FULL},
    {ENOSPC, ERROR_DISK_FULL},
    {ESPIPE, ERROR_SEEK_ON_DEVICE},
    {EROFS, ERROR_WRITE_PROTECT},
    {EMLINK, ERROR_TOO_MANY_OPEN_FILES},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {ETIMEDOUT, ERROR_SEM_TIMEOUT},
    {EDQUOT, ERROR_DISK_FULL},
}};

} // namespace

DWORD win32_error_from_errno(int error) {
    for (auto [e, w] : errno_table)
        if (e == error) return w;
    // An errno value without an entry reads the same as EIO.
    return ERROR_GEN_FAILURE;
}

void set_last_error_from_errno(int error) { last_error = win32_error_from_errno(error); }
// Call this right after the failing call, since a library call in between may change errno.
void set_last_error_from_errno() { set_last_error_from_errno(errno); }

} // namespace kvt

extern "C" {
KVT_API DWORD WINAPI GetLastError(void) { return kvt::last_error; }
KVT_API void WINAPI SetLastError(DWORD code) { kvt::last_error = code; }
}
