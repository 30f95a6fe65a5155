// Creating, removing, renaming and deleting directories and files and their attributes; a
// failure is the FSERR_* code of the platform's error.
#include "cmkvt32.h"

#include "win/kernel.h"

namespace {

int result_of(BOOL done) {
    return done ? 1 : ErrorHandler();
}

} // namespace

extern "C" {

int WINAPI MakeDirKVT(LPCSTR lpDirectory) {
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof(security);
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = FALSE;
    return result_of(CreateDirectoryA(lpDirectory, &security));
}

int WINAPI RemoveDirKVT(LPCSTR lpDirectory) {
    return result_of(RemoveDirectoryA(lpDirectory));
}

int WINAPI DeleteFileKVT(LPCSTR lpFileName) {
    return result_of(DeleteFileA(lpFileName));
}

int WINAPI RenameFileKVT(LPCSTR lpOldName, LPCSTR lpNewName) {
    return result_of(MoveFileA(lpOldName, lpNewName));
}

int WINAPI SetAttributeKVT(LPCSTR lpFileName, DWORD dwAttributes) {
    return result_of(SetFileAttributesA(lpFileName, dwAttributes));
}

int WINAPI GetAttributeKVT(LPCSTR lpFileName) {
    DWORD attributes = GetFileAttributesA(lpFileName);
    return attributes == INVALID_FILE_ATTRIBUTES ? -1 : int(attributes);
}

// The DOS file interface's volume label, directory search and transfer area have no part to
// play on this platform; callers get the answer they take for "nothing".
int WINAPI GetVolumeNameKVT(LPSTR, int) {
    return 0;
}

int WINAPI GetDirectoryKVT(LPVOID, LPVOID) {
    return 0;
}

int WINAPI GetDTAKVT(void) {
    return 0;
}

int WINAPI SetDTAKVT(LPVOID) {
    return 0;
}

int WINAPI FindFirstKVT(LPVOID, LPVOID) {
    return 0;
}

int WINAPI FindNextKVT(void) {
    return 0;
}

} // extern "C"
