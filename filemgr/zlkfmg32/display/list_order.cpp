// The list's contents and order: the seven file types with their extension lists, the index
// built over a freshly read listing, and the name and type orders.
#include "list_order.h"

#include "entry_array.h"
#include "file_types.h"
#include "program_state.h"
#include "resource_ids.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <array>
#include <string>
#include <utility>

namespace {

// Each list is " ext ext ... " so that a blank-framed extension matches whole words only.
std::array<std::string, FT_COUNT>& type_lists() {
    // The table is created on the first call and lives until the program ends. BuildFileTypeTable,
    // FreeFileTypeTable and FileTypeOfName all work on this one copy.
    static std::array<std::string, FT_COUNT> lists;
    return lists;
}

// Travels through the sort routines as lpContext. Both pointers come from GlobalLock in
// SortEntries and hold only until it unlocks the blocks.
struct SortContext {
    LPENTRY_INDEX index;
    LPENTRY_ARRAY array;
};

// i and j are positions in the index, not in the array; each record leads to its entry. lstrcmpA
// compares by the user's locale rather than by byte value.
int CALLBACK CompareFileNames(LPVOID lpContext, int i, int j) {
    auto* c = static_cast<SortContext*>(lpContext);
    auto name = [&](int k) {
        // A name that cannot be locked compares as empty text, so lstrcmpA is never handed null.
        auto* p = static_cast<LPCSTR>(GlobalLock(EntryOfIndex(c->array, c->index[k])->hName));
        return p ? p : "";
    };
    LPCSTR a = name(i);
    LPCSTR b = name(j);
    const int order = lstrcmpA(a, b);
    GlobalUnlock(EntryOfIndex(c->array, c->index[i])->hName);
    GlobalUnlock(EntryOfIndex(c->array, c->index[j])->hName);
    return order;
}

int CALLBACK CompareFileTypes(LPVOID lpContext, int i, int j) {
    auto* c = static_cast<SortContext*>(lpContext);
    // Both types are bytes, so the difference cannot overflow and its sign gives the order.
    return static_cast<int>(c->index[i].bFileType) - static_cast<int>(c->index[j].bFileType);
}

// Only the index records trade places. The entries stay where they are, which keeps every dwOffset
// right.
void CALLBACK SwapIndexRecords(LPVOID lpContext, int i, int j) {
    auto* c = static_cast<SortContext*>(lpContext);
    std::swap(c->index[i], c->index[j]);
}

} // namespace

void BuildFileTypeTable(void) {
    for (int i = 0; i < FT_COUNT; ++i) {
        char key[64];
        std::string& list = type_lists()[static_cast<size_t>(i)];
        list.clear();
        // The seven key names must have consecutive string ids in FT_* order. A missing one leaves
        // its list empty, and the lookup skips it.
        if (LoadProgramString(static_cast<UINT>(IDS_TYPE_FIRST + i), key, sizeof key) == 0)
            continue;
        char value[255];
        GetIniStringKVT(FILEMGR_CAPTION, key, "NotSpecified", value, sizeof value);
        // A value of "txt doc" is stored as " txt doc ", so the first and last words are framed
        // like the middle ones.
        list = " " + std::string(value) + " ";
    }
}

void FreeFileTypeTable(void) {
    // Swapping with a temporary gives the memory back, where clear() may keep the capacity.
    for (std::string& list : type_lists()) std::string().swap(list);
}

// Only the text after the last dot counts: "a.tar.gz" is looked up as " gz ". Names without a dot,
// and extensions in no list, are binary.
int FileTypeOfName(LPCSTR lpName, bool bDirectory) {
    if (bDirectory) return FT_DIRECTORY;
    if (!lpName) return FT_BINARY;
    LPCSTR dot = nullptr;
    for (LPCSTR p = lpName; *p; ++p)
        if (*p == '.') dot = p;
    if (!dot) return FT_BINARY;
    std::string extension = " " + std::string(dot + 1).substr(0, 260) + " ";
    for (int i = 0; i < FT_COUNT; ++i) {
        const std::string& list = type_lists()[static_cast<size_t>(i)];
        // The first match wins, so an extension entered in two lists gets the lower type number.
        if (!list.empty() && LstrstrKVT(list.c_str(), extension.c_str())) return i;
    }
    return FT_BINARY;
}

// On success the caller owns the index block, which comes back unlocked and in array order until
// SortEntries runs.
int BuildEntryIndex(HGLOBAL hArray, HGLOBAL* lphIndex) {
    *lphIndex = nullptr;
    const int count = EntryArrayCount(hArray);
    if (count == 0) return 0;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ENTRY_INDEX) * count);
    if (!h) return FSERR_NOMEM;
    auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(h));
    auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
    for (int i = 0; i < count; ++i) {
        DIR_ENTRY& e = array->aEntries[i];
        // Offsets count from the start of the array block: entry 2 lies at the header size plus
        // two records.
        index[i].dwOffset = static_cast<DWORD>(ENTRY_ARRAY_HEADER_SIZE +
                                               sizeof(DIR_ENTRY) * static_cast<size_t>(i));
        auto* name = static_cast<LPCSTR>(GlobalLock(e.hName));
        index[i].bFileType = static_cast<BYTE>(FileTypeOfName(name, EntryIsDirectory(e)));
        if (name) GlobalUnlock(e.hName);
    }
    GlobalUnlock(hArray);
    GlobalUnlock(h);
    *lphIndex = h;
    return count;
}

int LongestDetailLine(HGLOBAL hArray) {
    const int count = EntryArrayCount(hArray);
    if (count == 0) return 0;
    auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        const DIR_ENTRY& e = array->aEntries[i];
        auto* detail = static_cast<LPCSTR>(GlobalLock(e.hDetail));
        int length = detail ? lstrlenA(detail) : 0;
        if (detail) GlobalUnlock(e.hDetail);
        // An entry without detail text is measured by its name instead.
        if (length == 0) {
            auto* name = static_cast<LPCSTR>(GlobalLock(e.hName));
            length = name ? lstrlenA(name) : 0;
            if (name) GlobalUnlock(e.hName);
        }
        if (length > longest) longest = length;
    }
    GlobalUnlock(hArray);
    return longest + 1;
}

// Type order takes two passes: the whole index by type, then each run of equal types by name.
void SortEntries(LPDISPLAY_STATE lpState) {
    if (!lpState->entry_index || !lpState->entries) return;
    const int count = EntryArrayCount(lpState->entries);
    if (count < 2) return;
    SortContext c{static_cast<LPENTRY_INDEX>(GlobalLock(lpState->entry_index)),
                  static_cast<LPENTRY_ARRAY>(GlobalLock(lpState->entries))};
    if (lpState->flags & DSF_BYNAME) {
        ShellSort1KVT(&c, static_cast<WORD>(count), CompareFileNames, SwapIndexRecords);
    } else {
        ShellSort1KVT(&c, static_cast<WORD>(count), CompareFileTypes, SwapIndexRecords);
        int start = 0;
        // The loop runs one step past the last record to close the final group. With types 1 1 3,
        // i = 2 sorts positions 0 to 1, and i = 3 ends the single 3, which needs no sort.
        for (int i = 1; i <= count; ++i) {
            // The test for the end must come first, or index[count] would be read.
            if (i == count || c.index[i].bFileType != c.index[start].bFileType) {
                if (i - 1 > start)
                    Qsort2KVT(&c, static_cast<WORD>(start), static_cast<WORD>(i - 1),
                              CompareFileNames, SwapIndexRecords);
                start = i;
            }
        }
    }
    GlobalUnlock(lpState->entries);
    GlobalUnlock(lpState->entry_index);
}
