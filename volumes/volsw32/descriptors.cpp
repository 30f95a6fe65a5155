// Open descriptors: allocating them, binding a driver's listing or file entries into them,
// and the W* calls that reach those entries for any kind and any driver.
#include "descriptors.h"
#include "switch_state.h"

using volsw32::Locked;
using volsw32::LockedFileSystem;

namespace volsw32 {

// Looks the entry up by number, not by name. An ordinal the library does not export leaves entry
// null, which the W* calls test before calling.
template <typename Proc> static void bind(HMODULE library, int ordinal, Proc& entry) {
    entry = reinterpret_cast<Proc>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCE(ordinal))));
}

// The order of the four is fixed: with first_ordinal 20, Read is 20, Write 21, Ioctl 22 and Close
// 23.
void bind_descriptor(HMODULE library, int first_ordinal, OD& od) {
    bind(library, first_ordinal, od.Read);
    bind(library, first_ordinal + 1, od.Write);
    bind(library, first_ordinal + 2, od.Ioctl);
    bind(library, first_ordinal + 3, od.Close);
}

} // namespace volsw32

namespace {

// DirOpen and GlobOpen: a descriptor with the listing entries from first_ordinal on.
int open_listing(HGLOBAL* lphOD, HGLOBAL hPath, HGLOBAL hFS, int first_ordinal,
                 FS_LISTOPEN_PROC FS_RECORD::*entry) {
    LockedFileSystem fs(hFS);
    if (!fs) return FSERR_NXIO;
    if (!lphOD) return FSERR_INVAL;
    // The member pointer picks the open entry, so DirOpen and GlobOpen share this path and differ
    // in entry and ordinals.
    FS_LISTOPEN_PROC open = fs.get()->*entry;
    if (!open) return FSERR_OPNOTSUPP;
    HGLOBAL hOD = GetOD();
    *lphOD = hOD;
    // The handle is already stored in *lphOD. When a later step fails, the descriptor stays with
    // the caller, who has to release it with FreeOD.
    if (!hOD) return FSERR_NOMEM;
    {
        // Bound in a block of its own so that this lock is gone before the driver's open runs; the
        // driver receives the handle, not a pointer.
        Locked<OD> od(hOD);
        if (!od) return FSERR_NOMEM;
        volsw32::bind_descriptor(fs->hLibrary, first_ordinal, *od.get());
    }
    return open(hOD, hPath, hFS);
}

} // namespace

extern "C" {

HGLOBAL WINAPI GetOD(void) {
    // GHND zeroes the block, so an entry reads as null until it is bound.
    HGLOBAL hOD = GlobalAlloc(GHND, sizeof(OD));
    if (hOD) volsw32::register_descriptor(hOD);
    return hOD;
}

void WINAPI FreeOD(HGLOBAL hOD) {
    if (!volsw32::is_descriptor(hOD)) return;
    // Forgotten before it is freed, because Windows may give the same handle value to a later
    // allocation.
    volsw32::forget_descriptor(hOD);
    GlobalFree(hOD);
}

int WINAPI DirOpen(HGLOBAL* lphOD, HGLOBAL hPath, HGLOBAL hFS) {
    return open_listing(lphOD, hPath, hFS, 20, &FS_RECORD::lpDirOpen);
}

int WINAPI GlobOpen(HGLOBAL* lphOD, HGLOBAL hPattern, HGLOBAL hFS) {
    return open_listing(lphOD, hPattern, hFS, 40, &FS_RECORD::lpGlobOpen);
}

int WINAPI FileOpen(HGLOBAL* lphOD, HGLOBAL hName, HGLOBAL hFS, int nMode, HGLOBAL hExtra) {
    LockedFileSystem fs(hFS);
    if (!fs) return FSERR_NXIO;
    Locked<void> extra(hExtra);
    Locked<const char> name(hName);
    if (!extra || !name || !lphOD) return FSERR_INVAL;
    if (!fs->lpFileOpen) return FSERR_OPNOTSUPP;
    HGLOBAL hOD = GetOD();
    *lphOD = hOD;
    if (!hOD) return FSERR_NOMEM;
    // Unlike in open_listing, the lock is held across the call, since lpFileOpen takes the OD by
    // pointer.
    Locked<OD> od(hOD);
    if (!od) return FSERR_NOMEM;
    volsw32::bind_descriptor(fs->hLibrary, 30, *od.get());
    return fs->lpFileOpen(od.get(), name.get(), fs.get(), nMode, extra.get());
}

int WINAPI WRead(HGLOBAL hOD, LPVOID lpBuffer, int nCount) {
    // The register is asked first, so a handle that GetOD did not hand out is never locked as an
    // OD.
    if (!volsw32::is_descriptor(hOD)) return FSERR_NOENT;
    Locked<OD> od(hOD);
    if (!od) return FSERR_NOENT;
    if (!od->Read) return FSERR_OPNOTSUPP;
    // The driver's result passes through unchanged; list_names_by_kind reads it as a count, with 0
    // as the end and a negative value as an error.
    return od->Read(od.get(), lpBuffer, nCount);
}

int WINAPI WWrite(HGLOBAL hOD, LPCVOID lpBuffer, int nCount) {
    if (!volsw32::is_descriptor(hOD)) return FSERR_NOENT;
    Locked<OD> od(hOD);
    if (!od) return FSERR_NOENT;
    if (!od->Write) return FSERR_OPNOTSUPP;
    return od->Write(od.get(), lpBuffer, nCount);
}

int WINAPI WIOCtl(HGLOBAL hOD, int nCode, LPARAM lValue) {
    if (!volsw32::is_descriptor(hOD)) return FSERR_NOENT;
    Locked<OD> od(hOD);
    if (!od) return FSERR_NOENT;
    if (!od->Ioctl) return FSERR_OPNOTSUPP;
    return od->Ioctl(od.get(), nCode, lValue);
}

int WINAPI WClose(HGLOBAL hOD) {
    if (!volsw32::is_descriptor(hOD)) return FSERR_NOENT;
    int result = 0;
    {
        // The lock must end with this block, before FreeOD releases the memory.
        Locked<OD> od(hOD);
        if (!od) return FSERR_NOENT;
        if (od->Close) result = od->Close(od.get());
    }
    // The descriptor goes even when Close reported an error, so the caller must not use or free
    // the handle after this.
    FreeOD(hOD);
    return result;
}

} // extern "C"
