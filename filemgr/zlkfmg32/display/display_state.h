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
    WORD flags;           // PBF_*
    WORD segment_count;   // components of the path
    HGLOBAL current_path; // moveable string: the current directory as the file system reports it
    LONG full_width;      // pixel width of the whole path in the list font
    HWND left_arrow;      // arrow buttons (ids 0 and 1)
    HWND right_arrow;
    LONG first_visible;    // first component shown after "..."; 0 shows the path from its start
    LONG bar_width;        // client width of the bar
    LONG usable_width;     // bar width, less two arrow widths while the arrows are shown
    HGLOBAL segments;      // PATH_SEGMENT per component
    LONG selected_segment; // selected component
    LONG highlight_end;    // pixel position where the inverted highlight ends
} PATH_BAR;

// One component of the path bar: the pixel width and character count of the path prefix that
// ends with this component.
typedef struct tagPATH_SEGMENT {
    WORD pixel_width;
    WORD char_count;
} PATH_SEGMENT;

// The state of one display: a zeroed moveable block that the frame allocates; lock it with
// LockDisplayState for each use and unlock it right after.
typedef struct tagDISPLAY_STATE {
    HGLOBAL title; // moveable "name:"; none for an empty open name (local file systems)
    LONG title_x, title_y;
    LONG path_x, path_y;     // position of the path window
    LONG list_x, list_y;     // position of the file list window
    WORD name_width;         // brief-view column in characters (NameLength:1 / NameLength:2)
    WORD detail_width;       // detailed-view row width in characters: longest detail line + 1
    WORD applied_width;      // the width in characters last laid out
    WORD text_width;         // pixels for a name's text inside a cell
    WORD clipped_text_width; // text width less the width of "..." (brief view)
    LONG cell_width;         // pixels of one cell
    LONG row_height;         // pixels per row
    LONG column_pitch;       // pixels from one brief column to the next
    LONG list_height;        // client height of the file list
    PATH_BAR path;
    // From here to entries: the user value of the sorts (the display's sort context).
    WORD rows_per_page;    // at least 1; in the brief view also the entries per column
    WORD columns_per_page; // brief columns that fit the client width
    WORD chars_per_page;   // detailed characters that fit the client width
    LONG first_column;     // brief horizontal scroll position, in columns
    LONG first_char;       // detailed horizontal scroll position, in characters
    LONG first_row;        // detailed vertical scroll position, in rows
    WORD flags;            // DSF_*
    HGLOBAL pattern;       // moveable wildcard of a partial view; none for the whole directory
    HGLOBAL entry_index;   // ENTRY_INDEX block (none for an empty listing)
    HGLOBAL entries;       // ENTRY_ARRAY block (none before the first read)
    WORD selected;         // index records with the selected bit
    WORD caret;            // index position of the focus entry
    WORD anchor;           // start of Shift ranges
    WORD range_end;        // end of the last Shift range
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
