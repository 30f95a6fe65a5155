// Kvtlib, the install support library: the exports the installation script calls by name.
#pragma once

#include "win/kernel.h"

#define KVTLIB_API __attribute__((visibility("default")))

extern "C" {

// 1 when a TCP socket can be made through Windows Sockets 1.1, else 0.
KVTLIB_API int WINAPI CheckTCPIP(void);
// 1 when a directory component of path is longer than the 8.3 form, else 0.
KVTLIB_API int WINAPI IsLongDirectoryName(LPCSTR path);
// Cuts the keyboard-map name of every session file matching pattern (a directory and a
// wildcard, such as C:\KVT\PROFILES\*.PQV) to its file name; 1 when every file was handled.
KVTLIB_API int WINAPI UpdateProfiles(LPCSTR pattern);
}
