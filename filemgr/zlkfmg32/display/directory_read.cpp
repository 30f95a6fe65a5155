// Reading a directory: the bounded listing read and the change of directory by a text.
#include "directory_read.h"

#include "display_values.h"
#include "entry_array.h"
#include "moveable_text.h"
#include "program_state.h"
#include "resource_ids.h"

#include "win/kernel.h"
#include "win/user.h"

#include <cstring>

namespace {

// Records added at each growth of the array. WRead is asked only for the free tail, so one call
// never asks for more than this.
constexpr int read_step = 50;

// Reads the rest of a listing past the bound and drops it; the records dropped, or -12.
int drain_listing(HGLOBAL hOD) {
    HGLOBAL scratch = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DIR_ENTRY) * 10);
    if (!scratch) return FSERR_NOMEM;
    auto* records = static_cast<DIR_ENTRY*>(GlobalLock(scratch));
    int dropped = 0;
    for (;;) {
        const int got = WRead(hOD, records, 10);
        // An error from WRead ends the loop just as the end of the listing does, so a negative
        // result means only that the scratch block could not be allocated.
        if (got < 1) break;
        // The records hold handles that the next WRead may overwrite, so each batch is freed
        // before the block is reused.
        FreeEntryHandles(records, got);
        dropped += got;
    }
    GlobalUnlock(scratch);
    GlobalFree(scratch);
    return dropped;
}

} // namespace

// The array grows a step at a time and is cut to size at the end. With 120 entries, still under
// the bound and delivered as 50, 50 and 20, the capacity goes 50, 100, 150, the next read returns
// 0 and the block shrinks to 120 records. *lphArray stays null until everything has succeeded.
int ReadDirectory(HGLOBAL hFS, HGLOBAL hPath, HGLOBAL* lphArray, WORD wFilter, int bUsePattern) {
    *lphArray = nullptr;
    HGLOBAL hArray = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ENTRY_ARRAY_SIZE(read_step));
    if (!hArray) return FSERR_NOMEM;
    HGLOBAL hOD = nullptr;
    int result = (FileSystemKind(hFS) == FS_KIND_LOCAL && bUsePattern) ? GlobOpen(&hOD, hPath, hFS)
                                                                       : DirOpen(&hOD, hPath, hFS);
    if (result >= 0) result = WIOCtl(hOD, FS_IOCTL_FILTER, wFilter);
    if (result < 0) {
        // The listing may already be open when only the filter call failed.
        if (hOD) WClose(hOD);
        GlobalFree(hArray);
        return result;
    }
    int count = 0;
    int capacity = read_step;
    bool bound_reached = false;
    for (;;) {
        // The block is locked anew for each read because growing it may move it.
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
        const int got = WRead(hOD, array->aEntries + count, capacity - count);
        GlobalUnlock(hArray);
        if (got < 1) {
            result = got;
            break;
        }
        count += got;
        if (count < capacity) continue;
        if (capacity + read_step > ENTRY_ARRAY_BOUND) {
            bound_reached = true;
            break;
        }
        HGLOBAL grown = GlobalReAlloc(hArray, ENTRY_ARRAY_SIZE(capacity + read_step),
                                      GMEM_MOVEABLE | GMEM_ZEROINIT);
        // A failed GlobalReAlloc leaves the old block valid, so its records can still be freed.
        // wCount is not set yet, hence the explicit count.
        if (!grown) {
            WClose(hOD);
            FreeEntryArrayPart(hArray, count);
            return FSERR_NOMEM;
        }
        hArray = grown;
        capacity += read_step;
    }
    if (bound_reached) {
        const int dropped = drain_listing(hOD);
        if (dropped < 0) {
            WClose(hOD);
            FreeEntryArrayPart(hArray, count);
            return FSERR_NOMEM;
        }
        // A listing that ends exactly where the array is full drops nothing and gets no message.
        if (dropped > 0) {
            char text[256];
            LoadProgramString(IDS_OUTOFRESOURCES, text, sizeof text);
            MessageBoxA(nullptr, text, FILEMGR_CAPTION, MB_OK | MB_ICONEXCLAMATION);
        }
        result = 0;
    }
    WClose(hOD);
    if (result < 0) {
        FreeEntryArrayPart(hArray, count);
        return result;
    }
    auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
    array->wCount = static_cast<WORD>(count);
    array->wEntrySize = sizeof(DIR_ENTRY);
    GlobalUnlock(hArray);
    HGLOBAL shrunk = GlobalReAlloc(hArray, ENTRY_ARRAY_SIZE(count), GMEM_MOVEABLE);
    if (!shrunk) {
        FreeEntryArrayPart(hArray, count);
        return FSERR_NOMEM;
    }
    *lphArray = shrunk;
    return count;
}

int ChangeDirectoryByText(HGLOBAL hFS, LPCSTR lpDirectory) {
    if (!lpDirectory || !*lpDirectory) return 0;
    HGLOBAL copy = block_of_text(lpDirectory);
    if (!copy) return FSERR_NOMEM;
    const int result = ChDir(copy, hFS);
    GlobalFree(copy);
    return result < 0 ? result : lstrlenA(lpDirectory);
}
