// IsKVTFileExists: whether a file can be opened for reading beside other readers.
#include "kvtut32.h"

#include "win/kernel.h"

extern "C" int WINAPI IsKVTFileExists(LPCSTR lpFileName) {
    if (!lpFileName) return 0;
    HANDLE file = CreateFile(lpFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(file);
    return 1;
}
