// GetLinuxPathName: a DOS path's Linux form for the Linux tools the suite starts.
#include "win/kernel/linux_paths.h"

#include "dos_path.h"
#include "file_info.h"
#include "win/kernel/errors.h"

extern "C" {

KVT_API DWORD WINAPI GetLinuxPathNameA(LPCSTR dos_path, LPSTR linux_path, DWORD size) {
    if (!dos_path || !*dos_path) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const std::optional<std::string> path = kvt::linux_path_from_dos(dos_path);
    if (!path) return 0;
    return kvt::copy_path_out(*path, linux_path, size);
}

} // extern "C"
