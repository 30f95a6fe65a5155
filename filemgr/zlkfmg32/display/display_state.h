// The per-display record and the listing it holds: DISPLAY_STATE with its path-bar fields,
// the ENTRY_ARRAY block of directory entries as the volume layer delivered them, and the
// ENTRY_INDEX block that gives them their display order, file types and selection.
#pragma once

#include "volsw32.h"
#include "win/types.h"

#include <cstddef>

// DISPLAY_STATE flags.
#define DSF_ADDMODE 0x0001     // the list's add mode (Shift+F8)
#define DSF_ALLSELECTED 0x0002 // flipped by Select All; cleared when the selection is cleared
#define DSF_DETAILED 0x0004    // detailed view, else brief
#define DSF_BYNAME 0x0008      // sorted by name, else by type
#define DSF_TOGGLECLICK 0x0010 // clicks toggle (Ctrl held or add mode)
#define DSF_RANGECLICK 0x0020  // clicks extend a range (Shift held)

// PATH_BAR flags.
#define PBF_ARROWS 0x8000 // the arrow buttons are shown: the path is wider than the bar

// An index position that stands for no entry wherever an index travels.
#define ENTRY_NONE 65535

// The listing bound: entries beyond it are read and dropped (message 143).
#define ENTRY_ARRAY_BOUND 2300

// The path bar's state, kept inside the display's DISPLAY_STATE.
typedef struct tagPATH_BAR {
    WORD wFlags;        // PBF_*
    WORD wSegmentCount; // components of the path
    HGLOBAL hPath;      // moveable string: the current directory as the file system reports it
    LONG lFullWidth;    // pixel width of the whole path in the list font
    HWND hLeftArrow;    // arrow buttons (ids 0 and 1)
    HWND hRightArrow;
    LONG lFirstVisible; // first component shown after "..."; 0 shows the path from its start
    LONG lBarWidth;     // client width of the bar
    LONG lUsableWidth;  // bar width, less two arrow widths while the arrows are shown
    HGLOBAL hSegments;  // PATH_SEGMENT per component
    LONG lSelected;     // selected component
    LONG lHighlightEnd; // pixel position where the inverted highlight ends
} PATH_BAR;

// One component of the path bar: the pixel width and character count of the path prefix that
// ends with this component.
typedef struct tagPATH_SEGMENT {
    WORD wPixelWidth;
    WORD wCharCount;
} PATH_SEGMENT;

// The state of one display: a zeroed moveable block that the frame allocates; lock it with
// LockDisplayState for each use and unlock it right after.
typedef struct tagDISPLAY_STATE {
    HGLOBAL hTitle; // moveable "name:"; none for an empty open name (local file systems)
    LONG lTitleX, lTitleY;
    LONG lPathX, lPathY;    // position of the path window
    LONG lListX, lListY;    // position of the file list window
    WORD wNameWidth;        // brief-view column in characters (NameLength:1 / NameLength:2)
    WORD wDetailWidth;      // detailed-view row width in characters: longest detail line + 1
    WORD wAppliedWidth;     // the width in characters last laid out
    WORD wTextWidth;        // pixels for a name's text inside a cell
    WORD wClippedTextWidth; // text width less the width of "..." (brief view)
    LONG lCellWidth;        // pixels of one cell
    LONG lRowHeight;        // pixels per row
    LONG lColumnPitch;      // pixels from one brief column to the next
    LONG lListHeight;       // client height of the file list
    PATH_BAR path;
    // From here to hEntries: the user value of the sorts (the display's sort context).
    WORD wRowsPerPage;    // at least 1; in the brief view also the entries per column
    WORD wColumnsPerPage; // brief columns that fit the client width
    WORD wCharsPerPage;   // detailed characters that fit the client width
    LONG lFirstColumn;    // brief horizontal scroll position, in columns
    LONG lFirstChar;      // detailed horizontal scroll position, in characters
    LONG lFirstRow;       // detailed vertical scroll position, in rows
    WORD wFlags;          // DSF_*
    HGLOBAL hPattern;     // moveable wildcard of a partial view; none for the whole directory
    HGLOBAL hEntryIndex;  // ENTRY_INDEX block (none for an empty listing)
    HGLOBAL hEntries;     // ENTRY_ARRAY block (none before the first read)
    WORD wSelected;       // index records with the selected bit
    WORD wCaret;          // index position of the focus entry
    WORD wAnchor;         // start of Shift ranges
    WORD wRangeEnd;       // end of the last Shift range
} DISPLAY_STATE, *LPDISPLAY_STATE;

// ENTRY_ARRAY: a header, then wCount DIR_ENTRY records exactly as WRead delivered them, in
// listing order. The block owns every name and detail-line handle of its records.
typedef struct tagENTRY_ARRAY {
    WORD wCount;
    WORD wEntrySize; // sizeof(DIR_ENTRY)
    DWORD dwUnused;
    DIR_ENTRY aEntries[1]; // wCount of them
} ENTRY_ARRAY, *LPENTRY_ARRAY;

#define ENTRY_ARRAY_HEADER_SIZE (offsetof(ENTRY_ARRAY, aEntries))
#define ENTRY_ARRAY_SIZE(count) (ENTRY_ARRAY_HEADER_SIZE + sizeof(DIR_ENTRY) * (count))

// Index record flags.
#define EIF_SELECTED 0x01

// ENTRY_INDEX: one record per entry in display order. Sorting permutes these records; the
// entries themselves never move.
typedef struct tagENTRY_INDEX {
    BYTE bFlags;    // EIF_*
    BYTE bFileType; // FT_* (file_types.h)
    WORD wUnused;
    DWORD dwOffset; // byte offset of the entry's record from the start of the ENTRY_ARRAY
} ENTRY_INDEX, *LPENTRY_INDEX;

// The entry that index record r points at, in a locked ENTRY_ARRAY.
inline LPDIR_ENTRY EntryOfIndex(LPENTRY_ARRAY lpArray, const ENTRY_INDEX& r) {
    return reinterpret_cast<LPDIR_ENTRY>(reinterpret_cast<BYTE*>(lpArray) + r.dwOffset);
}

// The kind byte's bit 0 marks a directory.
inline bool EntryIsDirectory(const DIR_ENTRY& e) {
    return (e.bKind & 1) != 0;
}
