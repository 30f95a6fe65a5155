// The one way out of the DOS paths for a program of this machine: the Linux path a DOS path
// maps to through the drive table, to hand to a Linux tool the suite starts (a viewer), which
// knows nothing of drives.
#pragma once

#include "win/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// As GetFullPathName: the length copied without its NUL, or the size needed with it when the
// buffer is too small; 0 with the last error set when the path does not map (an unknown
// drive, a missing directory, UNC). The last component need not exist.
KVT_API DWORD WINAPI GetLinuxPathNameA(LPCSTR lpszDosPath, LPSTR lpszLinuxPath, DWORD cchBuffer);

#ifdef __cplusplus
} // extern "C"
#endif
