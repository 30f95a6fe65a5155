// Directories among the names of a list, by the list's kinds and the file system's attributes.
#include "name_kinds.h"

#include "text_block.h"

#include "win/kernel.h"

namespace zlkfmg32 {

// Picks the directories out of a name list, asking the file system for attributes only where the
// list's own kind is unknown. A failed allocation or query counts as not a directory, and both
// blocks are freed either way.
bool name_is_directory(HGLOBAL fs, const char* name) {
    HGLOBAL name_block = text_block(name);
    HGLOBAL attributes = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FS_ATTRIBUTES));
    bool directory = false;
    if (name_block && attributes && GetAttributes(name_block, fs, attributes) >= 0) {
        auto* a = static_cast<LPFS_ATTRIBUTES>(GlobalLock(attributes));
        directory = (a->bFlags & FSA_DIRECTORY) != 0;
        GlobalUnlock(attributes);
    }
    if (name_block) GlobalFree(name_block);
    if (attributes) GlobalFree(attributes);
    return directory;
}

std::vector<std::string> directory_names(HGLOBAL fs, HGLOBAL names) {
    std::vector<std::string> out;
    auto* list = names ? static_cast<LPNAME_LIST>(GlobalLock(names)) : nullptr;
    if (!list) return out;
    for (int i = 0; i < int(list->wCount); ++i) {
        const WORD kind = list->aEntries[i].wKind;
        const char* locked = LockNameListName(list, i);
        // Copied before the unlock, because the pointer is good only while the name is locked.
        const std::string name = locked ? locked : "";
        UnlockNameListName(list);
        // The order of the tests spares the attribute query for entries whose kind is known.
        if (kind == FSNAME_DIRECTORY ||
            (kind == FSNAME_UNKNOWN && name_is_directory(fs, name.c_str())))
            out.push_back(name);
    }
    GlobalUnlock(names);
    return out;
}

} // namespace zlkfmg32
