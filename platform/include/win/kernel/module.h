// Modules: loading libraries by name, binding their exports by name or ordinal, and the
// process attach and detach notifications that their DllMain receives.
#pragma once

#include "win/types.h"

extern "C" {

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

KVT_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
KVT_API HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
KVT_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
KVT_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
KVT_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
KVT_API DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define GetModuleHandle GetModuleHandleA
#define GetModuleFileName GetModuleFileNameA
}
