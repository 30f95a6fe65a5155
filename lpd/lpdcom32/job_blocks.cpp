// New job blocks: a named page-file mapping for a block that travels to another process, or a
// shareable global memory block when the name is exactly "None" (a worker's own restored job).
#include "lpdcom32.h"

#include "win/kernel.h"

#include <cstring>

namespace {

void initialise(PRINT_CONTROL_BLOCK& block, LPCSTR name) {
    std::memset(&block, 0, sizeof block);
    std::strncpy(block.block_name, name, sizeof block.block_name - 1);
    block.print_as_text = 1;
    block.banner = 1;
    block.form_feed = 1;
    block.total_bytes = 0;
}

HANDLE new_memory_block(LPCSTR name) {
    HGLOBAL memory =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, sizeof(PRINT_CONTROL_BLOCK));
    if (!memory) return nullptr;
    auto* block = static_cast<PRINT_CONTROL_BLOCK*>(GlobalLock(memory));
    if (!block) {
        GlobalFree(memory);
        return nullptr;
    }
    initialise(*block, name);
    GlobalUnlock(memory);
    return memory;
}

HANDLE new_mapping_block(LPCSTR name) {
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(PRINT_CONTROL_BLOCK), name);
    if (!mapping) return nullptr;
    auto* block = static_cast<PRINT_CONTROL_BLOCK*>(
        MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(PRINT_CONTROL_BLOCK)));
    if (!block) {
        CloseHandle(mapping);
        return nullptr;
    }
    initialise(*block, name);
    UnmapViewOfFile(block);
    return mapping;
}

} // namespace

extern "C" HANDLE WINAPI GetPrintControlBlock(LPCSTR lpName) {
    if (!lpName) return nullptr;
    if (std::strcmp(lpName, LPD_UNNAMED_BLOCK) == 0) return new_memory_block(lpName);
    return new_mapping_block(lpName);
}
