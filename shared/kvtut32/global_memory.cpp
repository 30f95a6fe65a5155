// Zero-initialised global-heap blocks handed out locked, found again from their pointer.
#include "kvtut32.h"

#include "win/kernel.h"

extern "C" LPVOID WINAPI GetGlobalMemoryKVT(DWORD dwSize) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dwSize);
    if (!handle) return nullptr;
    LPVOID block = GlobalLock(handle);
    if (!block) GlobalFree(handle);
    return block;
}

extern "C" void WINAPI FreeGlobalMemoryKVT(LPVOID lpBlock) {
    if (!lpBlock) return;
    HGLOBAL handle = GlobalHandle(lpBlock);
    if (!handle) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}
