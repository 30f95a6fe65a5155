// Directory and wildcard listings: the search runs on the system's directory search, is
// resolved to a full path when the listing opens (so other file systems moving the process's
// directory do not change what it lists) and delivers filtered DIR_ENTRY records.
#include "cmkvt32.h"
#include "local_driver.h"

#include <cstring>
#include <memory>

namespace locdrv32 {
namespace {

ListingState* listing_of(OD* od) {
    if (!od || LOWORD(od->dwDriverTag) != listing_tag) return nullptr;
    return static_cast<ListingState*>(od->lpDriverState);
}

int open_listing(HGLOBAL hOD, HGLOBAL hPath, HGLOBAL hFS, bool wildcard) {
    FS_RECORD* fs = static_cast<FS_RECORD*>(GlobalLock(hFS));
    if (!fs) return FSERR_NXIO;
    int result = restore(fs);
    GlobalUnlock(hFS);
    if (result < 0) return result;
    const char* path = static_cast<const char*>(GlobalLock(hPath));
    if (!path) return FSERR_INVAL;
    std::string search = to_oem(path);
    GlobalUnlock(hPath);
    if (!wildcard) search += search.ends_with('\\') || search.empty() ? "*.*" : "\\*.*";
    char full[MAX_PATH + 1] = {};
    DWORD length = GetFullPathNameA(search.c_str(), sizeof full, full, nullptr);
    if (length > 0 && length < sizeof full) search.assign(full, length);
    OD* od = static_cast<OD*>(GlobalLock(hOD));
    if (!od) return FSERR_NOENT;
    auto state = std::make_unique<ListingState>();
    state->search = std::move(search);
    od->dwDriverTag = listing_tag;
    od->lpDriverState = state.release();
    GlobalUnlock(hOD);
    return 0;
}

// The kind a listing gives an entry: a link to a directory lists as the directory it opens as,
// unless the reader asked for links apart (a walk, which must never be led through one).
BYTE kind_of(const ListingState& listing, const WIN32_FIND_DATAA& data) {
    if (is_link(data) && (listing.filter & FSL_LINKS_APART)) return FSNAME_LINK;
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FSNAME_DIRECTORY : FSNAME_FILE;
}

bool taken(const ListingState& listing, const WIN32_FIND_DATAA& data) {
    if (!(listing.filter & FSL_HIDDEN) && passed_over(data)) return false;
    const bool apart = listing.filter & FSL_LINKS_APART;
    if (!apart && (listing.filter & FSL_NO_LINKS) && is_link(data)) return false;
    if (kind_of(listing, data) != FSNAME_DIRECTORY) return (listing.filter & FSL_FILES) != 0;
    if (!(listing.filter & FSL_DIRS)) return false;
    if (std::strcmp(data.cFileName, ".") == 0) return !(listing.filter & FSL_NO_DOT);
    if (std::strcmp(data.cFileName, "..") == 0) return !(listing.filter & FSL_NO_DOTDOT);
    return true;
}

HGLOBAL text_block(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!block) return nullptr;
    char* p = static_cast<char*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}

// Fills one entry, with its detail line when asked; false when its time stamp cannot be
// converted (it is then not counted), FSERR_NOMEM through result when a block cannot be had.
bool fill_entry(const WIN32_FIND_DATAA& data, BYTE kind, bool with_detail, DIR_ENTRY& entry,
                int& result) {
    WORD date = 0, time = 0;
    if (!dos_date_time(data, date, time)) return false;
    std::string name = to_ansi(data.cFileName);
    std::string detail = with_detail ? detail_line(data, date, time) : std::string();
    std::memset(&entry, 0, sizeof entry);
    entry.hName = text_block(name);
    if (with_detail) entry.hDetail = entry.hName ? text_block(detail) : nullptr;
    if (!entry.hName || (with_detail && !entry.hDetail)) {
        if (entry.hName) GlobalFree(entry.hName);
        entry.hName = nullptr;
        result = FSERR_NOMEM;
        return false;
    }
    entry.wNameLength = WORD(name.size());
    entry.wDetailLength = WORD(detail.size());
    entry.dwSize = data.nFileSizeLow;
    entry.wDate = date;
    entry.wTime = time;
    entry.bKind = kind;
    return true;
}

void end_search(ListingState& listing) {
    if (listing.find != INVALID_HANDLE_VALUE) FindClose(listing.find);
    listing.find = INVALID_HANDLE_VALUE;
}

int read_listing(OD* od, LPVOID buffer, int count) {
    ListingState* listing = listing_of(od);
    if (!listing) return FSERR_BADF;
    count = int(WORD(count));
    if (count == 0) return 0;
    auto* entries = static_cast<DIR_ENTRY*>(buffer);
    if (!entries) return FSERR_INVAL;
    if (!listing->started) {
        listing->started = true;
        listing->find = FindFirstFileA(listing->search.c_str(), &listing->data);
        // Nothing to list is an empty listing; a directory that may not be read is not.
        if (listing->find == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_ACCESS_DENIED ? FSERR_ACCES : 0;
        listing->have_pending = true;
    }
    int filled = 0, result = 0;
    while (filled < count && listing->find != INVALID_HANDLE_VALUE) {
        if (!listing->have_pending) {
            if (!FindNextFileA(listing->find, &listing->data)) {
                int code = ErrorHandler();
                end_search(*listing);
                if (code != FSERR_NOMOREFILES) result = code;
                break;
            }
        }
        listing->have_pending = false;
        if (!taken(*listing, listing->data)) continue;
        const bool with_detail = !(listing->filter & FSL_NO_DETAIL);
        if (fill_entry(listing->data, kind_of(*listing, listing->data), with_detail,
                       entries[filled], result))
            ++filled;
        if (result < 0) break;
    }
    if (result < 0) {
        for (int i = 0; i < filled; ++i) {
            GlobalFree(entries[i].hName);
            if (entries[i].hDetail) GlobalFree(entries[i].hDetail);
        }
        return result;
    }
    return filled;
}

int listing_ioctl(OD* od, int code, LPARAM value) {
    ListingState* listing = listing_of(od);
    if (!listing) return FSERR_BADF;
    if (code != FS_IOCTL_FILTER) return FSERR_INVAL;
    listing->filter = int(value);
    return 0;
}

int close_listing(OD* od) {
    ListingState* listing = listing_of(od);
    if (!listing) return FSERR_BADF;
    end_search(*listing);
    std::unique_ptr<ListingState> owned(listing); // the listing ends here
    od->lpDriverState = nullptr;
    return 0;
}

} // namespace
} // namespace locdrv32

using namespace locdrv32;

extern "C" {

int WINAPI Dos_Dir_Open(HGLOBAL hOD, HGLOBAL hPath, HGLOBAL hFS) {
    return open_listing(hOD, hPath, hFS, false);
}
int WINAPI Dos_Glob_Open(HGLOBAL hOD, HGLOBAL hPattern, HGLOBAL hFS) {
    return open_listing(hOD, hPattern, hFS, true);
}

int WINAPI Dos_Dir_Read(OD* od, LPVOID buffer, int count) {
    return read_listing(od, buffer, count);
}
int WINAPI Dos_Glob_Read(OD* od, LPVOID buffer, int count) {
    return read_listing(od, buffer, count);
}
int WINAPI Dos_Dir_Write(OD*, LPCVOID, int) {
    return 0;
}
int WINAPI Dos_Glob_Write(OD*, LPCVOID, int) {
    return 0;
}
int WINAPI Dos_Dir_Ioctl(OD* od, int code, LPARAM value) {
    return listing_ioctl(od, code, value);
}
int WINAPI Dos_Glob_Ioctl(OD* od, int code, LPARAM value) {
    return listing_ioctl(od, code, value);
}
int WINAPI Dos_Dir_Close(OD* od) {
    return close_listing(od);
}
int WINAPI Dos_Glob_Close(OD* od) {
    return close_listing(od);
}

} // extern "C"
