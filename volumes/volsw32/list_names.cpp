// A directory's entries read through a listing descriptor into a name list, and the kind of
// a listed name by the file system's rules.
#include "os_types.h"
#include "switch_state.h"
#include "walker.h"

#include <algorithm>
#include <cstring>

namespace volsw32 {

// Directories go to lphDirectories and files to lphFiles, which may be the same list.
int list_names_by_kind(HGLOBAL hFS, HGLOBAL hPath, int filter, DirEntryBuffer& entries,
                       HGLOBAL* lphDirectories, HGLOBAL* lphFiles) {
    *lphDirectories = nullptr;
    *lphFiles = nullptr;
    // With one list for both kinds the two pointers are equal, and the list must be deleted just
    // once.
    auto drop_lists = [&] {
        DeleteNameList(*lphDirectories);
        if (lphFiles != lphDirectories) DeleteNameList(*lphFiles);
        *lphDirectories = *lphFiles = nullptr;
    };
    HGLOBAL hOD = nullptr;
    int result = DirOpen(&hOD, hPath, hFS);
    if (result < 0) {
        // DirOpen may have stored a descriptor before it failed, and releasing that is this
        // caller's task.
        FreeOD(hOD);
        return result;
    }
    WIOCtl(hOD, FS_IOCTL_FILTER, filter | FSL_NO_DETAIL); // only names and kinds are kept
    int total = 0;
    for (;;) {
        int read = WRead(hOD, entries.data(), int(entries.size()));
        // Zero ends the listing normally; a negative value becomes the result and drops what was
        // gathered.
        if (read <= 0) {
            if (read < 0) result = read;
            break;
        }
        total += read;
        for (int i = 0; i < read; ++i) {
            DIR_ENTRY& entry = entries[size_t(i)];
            // After a failed add, the rest of the batch is still passed through, but just to free
            // its handles.
            if (result >= 0) {
                Locked<const char> name(entry.hName);
                // Bit 0 decides first. An entry without it is a link or a file, and both go to
                // lphFiles, where the stored kind keeps them apart.
                const bool directory = entry.bKind & 1;
                const WORD kind = directory                    ? FSNAME_DIRECTORY
                                  : entry.bKind == FSNAME_LINK ? FSNAME_LINK
                                                               : FSNAME_FILE;
                int added = AddNameToList(directory ? lphDirectories : lphFiles,
                                          name ? name.get() : "", kind);
                if (added < 0) result = added;
            }
            // Every entry read is the reader's to free, also after a failure.
            if (entry.hName) GlobalFree(entry.hName);
            if (entry.hDetail) GlobalFree(entry.hDetail);
            // The buffer belongs to the caller and is used again, so no freed handle may stay in
            // it.
            entry.hName = entry.hDetail = nullptr;
        }
        if (result < 0) break;
    }
    WClose(hOD);
    if (result < 0) {
        drop_lists();
        return result;
    }
    // Entries read over all batches: reads of 40, 40, 7 and 0 return 87, directories and files
    // together.
    return total;
}

int list_names(HGLOBAL hFS, HGLOBAL hPath, int filter, DirEntryBuffer& entries, HGLOBAL* lphList) {
    return list_names_by_kind(hFS, hPath, filter, entries, lphList, lphList);
}

// Copies at most 259 bytes and a null, so a 300-byte name is cut to 259. The view points into out
// and is valid as long as out is unchanged; a missing name gives an empty string.
std::string_view name_at(NAME_LIST& list, int index, std::array<char, 260>& out) {
    out[0] = 0;
    if (const char* name = LockNameListName(&list, index)) {
        size_t length = std::min(std::strlen(name), out.size() - 1);
        std::memcpy(out.data(), name, length);
        out[length] = 0;
        UnlockNameListName(&list);
        return std::string_view(out.data(), length);
    }
    return {};
}

int name_kind(FS_RECORD& fs, NAME_LIST& list, int index) {
    // Without directories in the system's rules, neither the list nor the driver needs asking.
    if (!os_type(fs.bOSType).has_directories) return FSNAME_FILE;
    WORD kind = 0;
    if (GetNameListFlags(&list, index, &kind) < 0) return FSERR_NONAMES;
    kind &= 3;
    // A kind stored in the list spares the driver call; one with bit 0 clear, such as a plain
    // file, comes out as FSNAME_FILE.
    if (kind != FSNAME_UNKNOWN) return (kind & 1) ? FSNAME_DIRECTORY : FSNAME_FILE;
    if (!fs.lpGetAttributes) return FSERR_OPNOTSUPP;
    std::array<char, 260> name;
    name_at(list, index, name);
    FS_ATTRIBUTES attributes{};
    // An unknown kind costs one query to the driver per name, and its error is returned in place
    // of a kind, so callers must test for a negative value.
    int result = fs.lpGetAttributes(name.data(), &fs, &attributes);
    if (result < 0) return result;
    return (attributes.bFlags & FSA_DIRECTORY) ? FSNAME_DIRECTORY : FSNAME_FILE;
}

} // namespace volsw32
