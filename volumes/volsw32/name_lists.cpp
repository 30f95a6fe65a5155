// Name lists: a header and index in one moveable block, the names back to back in a pool
// block; names are only ever appended.
#include "switch_state.h"

#include <cstddef>
#include <cstring>

using volsw32::Locked;

namespace {

// The list's own accounting: header and index as the interface counts them.
constexpr WORD accounted_header = 12;
constexpr WORD accounted_entry = 4;

size_t block_size(size_t count) {
    return offsetof(NAME_LIST, aEntries) + sizeof(NAME_LIST_ENTRY) * (count ? count : 1);
}

void free_list(HGLOBAL* lphList) {
    if (Locked<NAME_LIST> list(*lphList); list && list->hPool) GlobalFree(list->hPool);
    GlobalFree(*lphList);
    *lphList = nullptr;
}

// Room for one more index entry; false when the block cannot grow or the index would pass
// what its 16-bit sizes can count.
bool grow_index(HGLOBAL* lphList) {
    size_t count = 0;
    {
        Locked<NAME_LIST> list(*lphList);
        if (!list) return false;
        count = list->wCount;
    }
    if (accounted_header + accounted_entry * (count + 1) > 0xFFFF) return false;
    HGLOBAL grown = GlobalReAlloc(*lphList, block_size(count + 1), GMEM_MOVEABLE);
    if (!grown) return false;
    *lphList = grown;
    return true;
}

// Puts the name into the pool and fills the list's next index entry (the block already has
// room for it); the new index, or FSERR_NOMEM.
int append_name(HGLOBAL hList, const char* name, int kind) {
    Locked<NAME_LIST> list(hList);
    if (!list) return FSERR_NOMEM;
    size_t name_size = std::strlen(name) + 1;
    size_t pool_used = list->wPoolUsed;
    if (pool_used + name_size > 0xFFFF) return FSERR_NOMEM;
    HGLOBAL pool = list->hPool ? GlobalReAlloc(list->hPool, pool_used + name_size, GMEM_MOVEABLE)
                               : GlobalAlloc(GMEM_MOVEABLE, name_size);
    if (!pool) return FSERR_NOMEM;
    list->hPool = pool;
    void* p = GlobalLock(pool);
    if (!p) return FSERR_NOMEM;
    std::memcpy(static_cast<char*>(p) + pool_used, name, name_size);
    GlobalUnlock(pool);
    WORD index = list->wCount;
    list->aEntries[index].wOffset = WORD(pool_used);
    list->aEntries[index].wKind = WORD(kind);
    list->wCount = WORD(index + 1);
    list->wIndexSize = WORD(accounted_header + accounted_entry * list->wCount);
    list->wPoolUsed = WORD(pool_used + name_size);
    return index;
}

} // namespace

extern "C" {

int WINAPI AddNameToList(HGLOBAL* lphList, LPCSTR lpName, int nKind) {
    if (!lphList || !lpName) return FSERR_INVAL;
    if (!*lphList) {
        *lphList = GlobalAlloc(GHND, block_size(1));
        if (!*lphList) return FSERR_NOMEM;
    } else if (!grow_index(lphList)) {
        free_list(lphList);
        return FSERR_NOMEM;
    }
    int index = append_name(*lphList, lpName, nKind);
    if (index < 0) free_list(lphList);
    return index;
}

void WINAPI DeleteNameList(HGLOBAL hList) {
    if (!hList) return;
    {
        Locked<NAME_LIST> list(hList);
        if (!list) return;
        if (list->hPool) GlobalFree(list->hPool);
    }
    GlobalFree(hList);
}

int WINAPI GetNameListFlags(LPNAME_LIST lpList, int nIndex, LPWORD lpKind) {
    if (!lpList || nIndex < 0 || nIndex >= lpList->wCount) return FSERR_NONAMES;
    if (lpKind) *lpKind = lpList->aEntries[nIndex].wKind;
    return 0;
}

LPSTR WINAPI LockNameListName(LPNAME_LIST lpList, int nIndex) {
    if (!lpList || nIndex < 0 || nIndex >= lpList->wCount || !lpList->hPool) return nullptr;
    auto* pool = static_cast<char*>(GlobalLock(lpList->hPool));
    if (!pool) return nullptr;
    return pool + lpList->aEntries[nIndex].wOffset;
}

void WINAPI UnlockNameListName(LPNAME_LIST lpList) {
    if (lpList && lpList->hPool) GlobalUnlock(lpList->hPool);
}

} // extern "C"
