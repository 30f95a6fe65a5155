// Byte-block helpers: fill, zero, copy and unsigned compare. Counts of 0 or less touch nothing.
#include "kvtut32.h"

#include <cstring>

extern "C" int WINAPI bSetKVT(LPVOID lpBuffer, int nValue, int nCount) {
    if (lpBuffer && nCount > 0) std::memset(lpBuffer, BYTE(nValue), size_t(nCount));
    return nCount;
}

extern "C" int WINAPI bZeroKVT(LPVOID lpBuffer, int nCount) {
    return bSetKVT(lpBuffer, 0, nCount);
}

// Overlapping blocks are copied correctly in either direction.
extern "C" int WINAPI bCopyKVT(LPCVOID lpSource, LPVOID lpDest, int nCount) {
    if (lpSource && lpDest && nCount > 0) std::memmove(lpDest, lpSource, size_t(nCount));
    return nCount;
}

extern "C" int WINAPI bCompareKVT(LPCVOID lpA, LPCVOID lpB, int nCount) {
    if (!lpA || !lpB || nCount <= 0) return 0;
    int order = std::memcmp(lpA, lpB, size_t(nCount));
    return order == 0 ? 0 : order < 0 ? -1 : 1;
}
