// FSOpen and FSClose: the driver library of a kind loaded by the name in the switch's string
// table, its entries bound by ordinal into the FS_RECORD, and all of it released again.
#include "switch_state.h"

#include "win/resource.h"

#include <array>
#include <cstring>

using volsw32::Locked;

namespace {

// Room for 256 characters and the terminating null.
constexpr int driver_name_size = 257;

template <typename Proc> void bind(HMODULE library, int ordinal, Proc& entry) {
    entry = reinterpret_cast<Proc>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCE(ordinal))));
}

// Every entry but ordinal 1, which is called once and not kept.
void bind_entries(HMODULE library, FS_RECORD& fs) {
    // Ordinals 20 to 23, 30 to 33 and 40 to 43 are absent here because they belong to single
    // descriptors and are bound by bind_descriptor.
    bind(library, 2, fs.lpAbort);
    bind(library, 35, fs.lpIsProtocolWnd);
    bind(library, 36, fs.lpShowProtocolWnd);
    bind(library, 3, fs.lpChdir);
    bind(library, 4, fs.lpDelete);
    bind(library, 5, fs.lpDirOpen);
    bind(library, 6, fs.lpClose);
    bind(library, 7, fs.lpOptions);
    bind(library, 8, fs.lpStatus);
    bind(library, 9, fs.lpGetAttributes);
    bind(library, 10, fs.lpGetFileInfo);
    bind(library, 11, fs.lpGlobOpen);
    bind(library, 12, fs.lpMkdir);
    bind(library, 13, fs.lpFileOpen);
    bind(library, 14, fs.lpPassthru);
    bind(library, 15, fs.lpPwd);
    bind(library, 16, fs.lpRename);
    bind(library, 17, fs.lpRmdir);
    bind(library, 18, fs.lpSetAttributes);
    bind(library, 19, fs.lpStateInit);
}

// Separates a driver that is not there from one that failed to load. Windows also reports
// ERROR_MOD_NOT_FOUND when a library the driver depends on is missing.
bool library_file_missing(DWORD error) {
    return error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ||
           error == ERROR_PATH_NOT_FOUND;
}

} // namespace

extern "C" {

int WINAPI FSOpen(HGLOBAL* lphFS, LPCSTR lpName, LPCSTR lpUser, LPCSTR lpPassword, LPCSTR lpAccount,
                  LPFS_OPEN_INFO lpInfo) {
    if (!lphFS || !lpInfo) return FSERR_INVAL;
    std::array<char, driver_name_size> driver{};
    // The kind doubles as the string number of the driver's name. A kind of 0 or one without a
    // string ends here, with no record made and *lphFS untouched.
    if (lpInfo->bKind == 0 || LoadStringA(volsw32::module_handle(), lpInfo->bKind, driver.data(),
                                          int(driver.size())) <= 0)
        return FSERR_PROTONOSUPPORT;

    // The zeroed block lets FSClose handle a half-built record: what was not reached is null and
    // skipped.
    HGLOBAL hFS = GlobalAlloc(GHND, sizeof(FS_RECORD));
    *lphFS = hFS;
    if (!hFS) return FSERR_NOMEM;
    // From here on a failure leaves the registered handle in *lphFS, and the caller has to pass it
    // to FSClose.
    volsw32::register_file_system(hFS);
    Locked<FS_RECORD> fs(hFS);
    if (!fs) return FSERR_NOMEM;

    const char* name = lpName ? lpName : "";
    fs->hName = volsw32::text_block(name);
    if (!fs->hName) return FSERR_NOMEM;

    HMODULE library = LoadLibraryA(driver.data());
    if (!library) return library_file_missing(GetLastError()) ? FSERR_NOPROTO : FSERR_NOMEM;
    // Stored before the open entry is looked up, so FSClose also unloads a library that lacks
    // ordinal 1.
    fs->hLibrary = library;
    auto open = reinterpret_cast<FS_OPEN_PROC>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCE(1))));
    if (!open) return FSERR_NOPROTO;
    // Entries, kind and system type are filled in before open runs, because the driver receives
    // the handle and can reach the record through it.
    bind_entries(library, *fs.get());
    fs->bKind = lpInfo->bKind;
    fs->bOSType = lpInfo->bOSType;
    return open(hFS, name, lpUser, lpPassword, lpAccount, lpInfo);
}

int WINAPI FSClose(HGLOBAL hFS) {
    int result = 0;
    {
        volsw32::LockedFileSystem fs(hFS);
        if (!fs) return FSERR_NXIO;
        // The driver's close has to come before FreeLibrary, since its code lives in that library.
        // Descriptors hold pointers into it too and must be closed earlier.
        if (fs->lpClose) result = fs->lpClose(fs.get());
        if (fs->hLibrary) FreeLibrary(fs->hLibrary);
        if (fs->hName) GlobalFree(fs->hName);
        fs->hLibrary = nullptr;
        fs->hName = nullptr;
    }
    // The record is released whatever the driver answered; result merely reports it.
    volsw32::forget_file_system(hFS);
    GlobalFree(hFS);
    return result;
}

} // extern "C"
