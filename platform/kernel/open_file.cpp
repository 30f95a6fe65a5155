// OpenFile: the OFSTRUCT-based open with its OF_* modes (parse, exist, delete, create,
// reopen, share modes) and the search path for a bare file name.
#include "dos_path.h"
#include "file_info.h"
#include "file_object.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"
#include "win/kernel/handles.h"

#include <cstring>
#include <sys/stat.h>

namespace kvt {
namespace {

bool bare_name(std::string_view name) {
    return name.find_first_of("\\/:") == std::string_view::npos;
}

bool exists(const DosPath& path) {
    DWORD saved = GetLastError();
    std::optional<std::string> linux = linux_path_from_dos(path);
    struct stat st;
    bool found = linux && ::stat(linux->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    SetLastError(saved);
    return found;
}

// The file OpenFile works on: a name with a directory part as it is; a bare name found
// along the search path (unless it is to be created), else in the current directory.
std::optional<DosPath> locate(const std::string& request, UINT style) {
    if (bare_name(request) && !(style & OF_CREATE)) {
        for (const std::string& dir : file_search_directories(false)) {
            std::string candidate = dir + (dir.ends_with('\\') ? "" : "\\") + request;
            DWORD saved = GetLastError();
            std::optional<DosPath> parsed = parse_dos_path(candidate);
            SetLastError(saved);
            if (parsed && exists(*parsed)) return parsed;
        }
    }
    return parse_dos_path(request);
}

} // namespace
} // namespace kvt

using namespace kvt;

extern "C" {

KVT_API HFILE WINAPI OpenFile(LPCSTR file_name, LPOFSTRUCT re_open_buffer, UINT style) {
    if (!re_open_buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    OFSTRUCT& of = *re_open_buffer;
    std::string request =
        (style & OF_REOPEN)
            ? std::string(of.szPathName, strnlen(of.szPathName, sizeof of.szPathName))
            : std::string(file_name ? file_name : "");
    of.cBytes = BYTE(sizeof(OFSTRUCT));
    of.nErrCode = 0;
    auto fail = [&of](DWORD error) {
        of.nErrCode = WORD(error);
        SetLastError(error);
        return HFILE_ERROR;
    };
    if (request.empty()) return fail(ERROR_FILE_NOT_FOUND);

    std::optional<DosPath> path = locate(request, style);
    if (!path) return fail(GetLastError());
    std::string full = path->text();
    // A path that does not fit is refused rather than cut: OF_REOPEN would open another file.
    if (full.size() >= sizeof of.szPathName) return fail(ERROR_FILENAME_EXCED_RANGE);
    if (!(style & OF_REOPEN) || full != request) {
        std::memset(of.szPathName, 0, sizeof of.szPathName);
        std::memcpy(of.szPathName, full.data(), full.size());
    }
    char root[] = {path->drive, ':', '\\', '\0'};
    of.fFixedDisk = GetDriveTypeA(root) == DRIVE_FIXED ? 1 : 0;
    if (style & OF_PARSE) return 0;

    if (style & OF_DELETE) return DeleteFileA(full.c_str()) ? 1 : fail(GetLastError());

    DWORD disposition = (style & OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE handle =
        CreateFileA(full.c_str(), access_from_of_style(style), share_from_of_style(style), nullptr,
                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(GetLastError());
    FILETIME written;
    if (GetFileTime(handle, nullptr, nullptr, &written)) {
        WORD date = 0, time = 0;
        if (FileTimeToDosDateTime(&written, &date, &time)) {
            of.Reserved1 = date;
            of.Reserved2 = time;
        }
    }
    HFILE file = hfile_from_handle(handle);
    if (style & OF_EXIST) CloseHandle(handle); // the value tells the caller it was there
    SetLastError(NO_ERROR);
    return file;
}

} // extern "C"
