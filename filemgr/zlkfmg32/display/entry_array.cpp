// The listing blocks of a display and their freeing.
#include "entry_array.h"

#include "win/kernel.h"

// Frees what a listing owns from the inside out: the text handles of each record first, then the
// block that holds the records, since the handles can only be reached through it.
void FreeEntryHandles(DIR_ENTRY* entries, int count) {
    for (int i = 0; i < count; ++i) {
        if (entries[i].hDetail) GlobalFree(entries[i].hDetail);
        if (entries[i].hName) GlobalFree(entries[i].hName);
        entries[i].hDetail = entries[i].hName = nullptr;
    }
}

void FreeEntryArrayPart(HGLOBAL hArray, int count) {
    auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
    FreeEntryHandles(array->aEntries, count);
    GlobalUnlock(hArray);
    GlobalFree(hArray);
}

int EntryArrayCount(HGLOBAL hArray) {
    if (!hArray) return 0;
    auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
    // A block that cannot be locked counts as empty.
    const int count = array ? array->wCount : 0;
    GlobalUnlock(hArray);
    return count;
}

void FreeEntryArray(HGLOBAL hArray) {
    if (!hArray) return;
    FreeEntryArrayPart(hArray, EntryArrayCount(hArray));
}

void FreeDisplayEntries(LPDISPLAY_STATE lpState) {
    FreeEntryArray(lpState->entries);
    // Cleared handles make a second call on the same state harmless.
    lpState->entries = nullptr;
    if (lpState->entry_index) GlobalFree(lpState->entry_index);
    lpState->entry_index = nullptr;
    lpState->selected = 0;
}
