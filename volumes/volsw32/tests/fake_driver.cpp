// A driver library that exports only part of the ordinal table: the switch must refuse what
// it lacks instead of calling it.
#include "volsw32.h"

extern "C" {

int WINAPI Fake_Open(HGLOBAL hFS, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPFS_OPEN_INFO) {
    return 0;
}

int WINAPI Fake_Close(FS_RECORD*) {
    return 7; // seen as FSClose's result
}

int WINAPI Fake_Far(void) {
    return 0;
}

} // extern "C"
