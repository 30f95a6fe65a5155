// File mappings: page-file backed (named or not) and file backed, and their views.
#pragma once

#include "win/types.h"

extern "C" {

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
// SEC_ flags share the flProtect argument with one PAGE_ value and use separate bits, so
// PAGE_READWRITE | SEC_COMMIT gives 0x08000004.
#define SEC_COMMIT 0x08000000
#define SEC_RESERVE 0x04000000

#define SECTION_QUERY 0x0001
#define SECTION_MAP_WRITE 0x0002
#define SECTION_MAP_READ 0x0004
#define SECTION_MAP_EXECUTE 0x0008
#define SECTION_EXTEND_SIZE 0x0010
// 0x000F001F is the standard rights 0x000F0000 plus the five SECTION_ bits above, which add up to
// 0x1F.
#define SECTION_ALL_ACCESS 0x000F001F

// Copy access is the 0x0001 bit, which FILE_MAP_ALL_ACCESS also contains, so a bit test for copy
// alone also matches a full access request.
#define FILE_MAP_COPY SECTION_QUERY
#define FILE_MAP_WRITE SECTION_MAP_WRITE
#define FILE_MAP_READ SECTION_MAP_READ
#define FILE_MAP_ALL_ACCESS SECTION_ALL_ACCESS

#ifndef ERROR_MAPPED_ALIGNMENT
#define ERROR_MAPPED_ALIGNMENT 1132L
#endif

// The size is one 64-bit number in two halves: 5 GiB is high 1, low 0x40000000. Failure is NULL,
// not INVALID_HANDLE_VALUE.
KVT_API HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes,
                                         DWORD flProtect, DWORD dwMaximumSizeHigh,
                                         DWORD dwMaximumSizeLow, LPCSTR lpName);
KVT_API HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
KVT_API LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                                    DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                                    SIZE_T dwNumberOfBytesToMap);
KVT_API LPVOID WINAPI MapViewOfFileEx(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                                      DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                                      SIZE_T dwNumberOfBytesToMap, LPVOID lpBaseAddress);
KVT_API BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);

#define CreateFileMapping CreateFileMappingA
#define OpenFileMapping OpenFileMappingA
}
