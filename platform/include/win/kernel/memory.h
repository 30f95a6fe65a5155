// Global and local memory: fixed blocks (the handle is the address) and moveable blocks (the
// handle is an id whose lock yields the address), with lock counts and resizing.
#pragma once

#include "win/types.h"

#include <string.h>

extern "C" {

#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157L
#endif
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GMEM_LOWER GMEM_NOT_BANKED
// The low byte of this mask is 0x72, so GMEM_MODIFY (0x0080) lies outside it.
#define GMEM_VALID_FLAGS 0x7F72
#define GMEM_INVALID_HANDLE 0x8000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
// Same bit as GMEM_NOTIFY. This one is read from a GlobalFlags result, the other is passed in when
// allocating. In that result the low byte is the lock count, so 0x0102 means discardable with two
// locks, not moveable.
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
// Four bits wide, while GMEM_DISCARDABLE is the single bit 0x0100, so the two families of flags
// cannot be swapped.
#define LMEM_DISCARDABLE 0x0F00
#define LMEM_VALID_FLAGS 0x0F72
#define LMEM_INVALID_HANDLE 0x8000
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define NONZEROLHND LMEM_MOVEABLE
#define NONZEROLPTR LMEM_FIXED
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF

// Discarding is a resize to zero bytes: the contents go but the handle stays allocated, and still
// has to be freed.
#define GlobalDiscard(h) GlobalReAlloc((h), 0, GMEM_MOVEABLE)
#define LocalDiscard(h) LocalReAlloc((h), 0, LMEM_MOVEABLE)

#define MoveMemory(d, s, n) memmove((d), (s), (n))
// Maps to memcpy, so the ranges must not overlap; MoveMemory handles overlap.
#define CopyMemory(d, s, n) memcpy((d), (s), (n))
// The length comes before the fill value, the reverse of memset, and the macro swaps them back.
#define FillMemory(d, n, f) memset((d), (f), (n))
#define ZeroMemory(d, n) memset((d), 0, (n))

typedef struct _MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

KVT_API HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// The result may be a different handle. On NULL the old block is still allocated, so keep the old
// handle until the call has succeeded.
KVT_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
KVT_API LPVOID WINAPI GlobalLock(HGLOBAL hMem);
// FALSE also reports the normal case of the last lock being released; the last error, NO_ERROR
// then, tells it from a failure.
KVT_API BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
KVT_API SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
KVT_API HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);
// NULL means success; a failure gives the handle back.
KVT_API HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
KVT_API UINT WINAPI GlobalFlags(HGLOBAL hMem);
KVT_API void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);

KVT_API HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
KVT_API HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
KVT_API LPVOID WINAPI LocalLock(HLOCAL hMem);
KVT_API BOOL WINAPI LocalUnlock(HLOCAL hMem);
KVT_API HLOCAL WINAPI LocalFree(HLOCAL hMem);
}
