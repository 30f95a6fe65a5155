// Closing and duplicating kernel object handles, and the pseudo handles.
#pragma once

#include "win/types.h"

extern "C" {

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

KVT_API BOOL WINAPI CloseHandle(HANDLE hObject);
KVT_API HANDLE WINAPI GetCurrentProcess(void);
KVT_API HANDLE WINAPI GetCurrentThread(void);
}
