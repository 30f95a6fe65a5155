// The 16-bit style file calls on HFILEs (_lopen, _lcreat, _lread, _lwrite, _hread, _hwrite,
// _llseek, _lclose); an HFILE is the value of the file's HANDLE.
#include "file_info.h"
#include "file_object.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"
#include "win/kernel/handles.h"

#include <cstring>

namespace kvt {

// Carries the HFILE calls out through the HANDLE-based ones: opening and creating go through
// CreateFileA, and reads, writes, seeks and closes convert the HFILE back to its HANDLE first. The
// number itself carries the open file's identity, so no table is kept here. Failures come back as
// HFILE_ERROR with the reason in the last error. The helpers ahead of the calls decode OF_ flags
// and copy paths out for the kernel's other file calls.
DWORD copy_path_out(std::string_view path, char* buffer, DWORD size) {
    // The size must exceed the length to leave room for the terminator: "C:\A" (4 characters) with
    // size 4 returns 5 and copies nothing, while size 5 copies it and returns 4.
    if (!buffer || size <= path.size()) return DWORD(path.size() + 1);
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = '\0';
    return DWORD(path.size());
}

DWORD access_from_of_style(UINT style) {
    // The low two bits hold the access; the undefined value 3 lands in the default and reads as
    // read-only.
    switch (style & 0x3) {
    case OF_WRITE:
        return GENERIC_WRITE;
    case OF_READWRITE:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

DWORD share_from_of_style(UINT style) {
    switch (style & 0x70) {
    case OF_SHARE_EXCLUSIVE:
        return 0;
    case OF_SHARE_DENY_WRITE:
        return FILE_SHARE_READ;
    case OF_SHARE_DENY_READ:
        return FILE_SHARE_WRITE;
    default: // compatibility mode and deny-none share reading and writing
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

} // namespace kvt

using namespace kvt;

extern "C" {

KVT_API HFILE WINAPI _lopen(LPCSTR path, int read_write) {
    // Refused here because access_from_of_style would quietly turn 3 into read access.
    if ((read_write & 0x3) == 0x3) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    HANDLE handle = CreateFileA(path, access_from_of_style(UINT(read_write)),
                                share_from_of_style(UINT(read_write)), nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    return hfile_from_handle(handle);
}

KVT_API HFILE WINAPI _lcreat(LPCSTR path, int attribute) {
    constexpr DWORD allowed =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    // Any other bit is refused, FILE_ATTRIBUTE_NORMAL included; plain files are asked for with 0.
    if (attribute & ~int(allowed)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    DWORD attributes = attribute ? DWORD(attribute) : FILE_ATTRIBUTE_NORMAL;
    HANDLE handle =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_ALWAYS, attributes, nullptr);
    return hfile_from_handle(handle);
}

KVT_API LONG WINAPI _hread(HFILE file, LPVOID buffer, LONG count) {
    DWORD read = 0;
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    // A read at the end of the file succeeds with 0 bytes, so 0 means the end and HFILE_ERROR a
    // failure.
    if (!ReadFile(handle_from_hfile(file), buffer, DWORD(count), &read, nullptr))
        return HFILE_ERROR;
    return LONG(read);
}

KVT_API UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT count) {
    // A larger count would turn negative as a LONG.
    if (count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(HFILE_ERROR);
    }
    return UINT(_hread(file, buffer, LONG(count)));
}

KVT_API LONG WINAPI _hwrite(HFILE file, LPCSTR buffer, LONG count) {
    HANDLE handle = handle_from_hfile(file);
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    // Writing nothing sets the end of the file at the pointer, as DOS did.
    if (count == 0) return SetEndOfFile(handle) ? 0 : HFILE_ERROR;
    DWORD written = 0;
    if (!WriteFile(handle, buffer, DWORD(count), &written, nullptr)) return HFILE_ERROR;
    return LONG(written);
}

KVT_API UINT WINAPI _lwrite(HFILE file, LPCSTR buffer, UINT count) {
    if (count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(HFILE_ERROR);
    }
    return UINT(_hwrite(file, buffer, LONG(count)));
}

KVT_API LONG WINAPI _llseek(HFILE file, LONG offset, int origin) {
    DWORD position = SetFilePointer(handle_from_hfile(file), offset, nullptr, DWORD(origin));
    // Tested before the range check below, which 0xFFFFFFFF would also trip, replacing
    // SetFilePointer's error with ERROR_INVALID_PARAMETER.
    if (position == INVALID_SET_FILE_POINTER) return HFILE_ERROR;
    if (position > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER); // beyond what a LONG can report
        return HFILE_ERROR;
    }
    return LONG(position);
}

KVT_API HFILE WINAPI _lclose(HFILE file) {
    HANDLE handle = handle_from_hfile(file);
    // CloseHandle also accepts handles of other kinds of object; this look-up limits the call to
    // files and sets ERROR_INVALID_HANDLE otherwise.
    if (!file_from_handle(handle)) return HFILE_ERROR;
    return CloseHandle(handle) ? 0 : HFILE_ERROR;
}

} // extern "C"
