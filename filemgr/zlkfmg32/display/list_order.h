// The index over a listing, the longest detail line and the display's sort.
#pragma once

#include "display_state.h"

// A zeroed index record per entry with its offset and file type; count, 0 for an empty
// listing (no index), or -12.
int BuildEntryIndex(HGLOBAL hArray, HGLOBAL* lphIndex);

// The largest detail-line length plus 1 (0 without entries).
int LongestDetailLine(HGLOBAL hArray);

// Sorts the index by name (DSF_BYNAME) or by type, each type group in name order.
void SortEntries(LPDISPLAY_STATE lpState);
