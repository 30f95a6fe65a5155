// The listing blocks a display holds: the count and size of an ENTRY_ARRAY and the freeing of
// it and of a display's index with it.
#pragma once

#include "display_state.h"

#include "win/types.h"

// Frees every entry's name and detail line, the ENTRY_ARRAY and the ENTRY_INDEX of the state.
void FreeDisplayEntries(LPDISPLAY_STATE lpState);

// Frees an ENTRY_ARRAY block with every handle its records own.
void FreeEntryArray(HGLOBAL hArray);

// Entry count of an ENTRY_ARRAY block (0 for no handle).
int EntryArrayCount(HGLOBAL hArray);

// Frees the name and detail handles of nCount records (and clears them).
void FreeEntryHandles(DIR_ENTRY* lpEntries, int nCount);
// Frees the handles of the first nCount records, then the block: an array still being read,
// whose count is not yet set.
void FreeEntryArrayPart(HGLOBAL hArray, int nCount);
