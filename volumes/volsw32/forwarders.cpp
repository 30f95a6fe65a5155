// The thin forwarders: each locks the file-system record and its name or attribute blocks,
// calls the bound driver entry and passes its result on. An entry the driver does not export
// is answered with FSERR_OPNOTSUPP instead of being called.
#include "switch_state.h"
#include "win/resource.h"

using volsw32::Locked;
using volsw32::LockedFileSystem;

namespace {

// (name, FS) entries: change, make and remove directory, delete.
int forward_name(FS_NAME_PROC FS_RECORD::*entry, HGLOBAL hName, HGLOBAL hFS) {
    // The checks run in a fixed order that decides the error: a bad file system gives FSERR_NXIO,
    // then a bad name FSERR_INVAL, then a missing entry FSERR_OPNOTSUPP.
    LockedFileSystem fs(hFS);
    if (!fs) return FSERR_NXIO;
    Locked<const char> name(hName);
    if (!name) return FSERR_INVAL;
    FS_NAME_PROC proc = fs.get()->*entry;
    // Also the answer for a record whose FSOpen failed before the entries were bound, since its
    // block started out zeroed.
    if (!proc) return FSERR_OPNOTSUPP;
    return proc(name.get(), fs.get());
}

// The same checks for entries that take nothing but the record: options, status and abort.
int forward_fs(FS_PROC FS_RECORD::*entry, HGLOBAL hFS) {
    LockedFileSystem fs(hFS);
    if (!fs) return FSERR_NXIO;
    FS_PROC proc = fs.get()->*entry;
    if (!proc) return FSERR_OPNOTSUPP;
    return proc(fs.get());
}

int forward_attributes(FS_ATTR_PROC FS_RECORD::*entry, HGLOBAL hName, HGLOBAL hFS, HGLOBAL hAttr) {
    LockedFileSystem fs(hFS);
    if (!fs) return FSERR_NXIO;
    Locked<const char> name(hName);
    // The driver works directly on the caller's block, which therefore has to hold a whole
    // FS_ATTRIBUTES. For GetAttributes the answer is written there.
    Locked<FS_ATTRIBUTES> attributes(hAttr);
    if (!name || !attributes) return FSERR_INVAL;
    FS_ATTR_PROC proc = fs.get()->*entry;
    if (!proc) return FSERR_OPNOTSUPP;
    return proc(name.get(), fs.get(), attributes.get());
}

} // namespace

extern "C" {

int WINAPI ChDir(HGLOBAL hPath, HGLOBAL hFS) {
    return forward_name(&FS_RECORD::lpChdir, hPath, hFS);
}
int WINAPI MkDir(HGLOBAL hName, HGLOBAL hFS) {
    return forward_name(&FS_RECORD::lpMkdir, hName, hFS);
}
int WINAPI RmDir(HGLOBAL hName, HGLOBAL hFS) {
    return forward_name(&FS_RECORD::lpRmdir, hName, hFS);
}
int WINAPI Delete(HGLOBAL hName, HGLOBAL hFS) {
    return forward_name(&FS_RECORD::lpDelete, hName, hFS);
}

int WINAPI PWD(HGLOBAL hFS, HGLOBAL* lphDir) {
    LockedFileSystem fs(hFS);
    if (!fs) return FSERR_NXIO;
    if (!lphDir) return FSERR_INVAL;
    if (!fs->lpPwd) return FSERR_OPNOTSUPP;
    // The driver stores a handle in *lphDir. Releasing it is up to the caller, as DeleteEngine
    // does with the one it gets from lpPwd.
    return fs->lpPwd(fs.get(), lphDir);
}

int WINAPI Rename(HGLOBAL hOld, HGLOBAL hNew, HGLOBAL hFS) {
    LockedFileSystem fs(hFS);
    if (!fs) return FSERR_NXIO;
    // Both names stay locked until the driver returns, because it is given pointers into the two
    // blocks.
    Locked<const char> old_name(hOld);
    Locked<const char> new_name(hNew);
    if (!old_name || !new_name) return FSERR_INVAL;
    if (!fs->lpRename) return FSERR_OPNOTSUPP;
    return fs->lpRename(old_name.get(), new_name.get(), fs.get());
}

int WINAPI GetAttributes(HGLOBAL hName, HGLOBAL hFS, HGLOBAL hAttr) {
    return forward_attributes(&FS_RECORD::lpGetAttributes, hName, hFS, hAttr);
}
int WINAPI SetAttributes(HGLOBAL hName, HGLOBAL hFS, HGLOBAL hAttr) {
    return forward_attributes(&FS_RECORD::lpSetAttributes, hName, hFS, hAttr);
}

// The caller hands the record already locked.
int WINAPI GetFileInfo(HGLOBAL hList, LPFS_RECORD lpFS, FS_LINE_CALLBACK lpLine) {
    // Only the record pointer is tested here; hList and lpLine go to the driver as they came.
    if (!lpFS) return FSERR_NXIO;
    if (!lpFS->lpGetFileInfo) return FSERR_OPNOTSUPP;
    return lpFS->lpGetFileInfo(hList, lpFS, lpLine);
}

int WINAPI FSOption(HGLOBAL hFS) {
    return forward_fs(&FS_RECORD::lpOptions, hFS);
}
int WINAPI FSStatus(HGLOBAL hFS) {
    return forward_fs(&FS_RECORD::lpStatus, hFS);
}
int WINAPI Abort(HGLOBAL hFS) {
    return forward_fs(&FS_RECORD::lpAbort, hFS);
}

int WINAPI ShowFTPProtocolWnd(int bShow, HGLOBAL hFS) {
    LockedFileSystem fs(hFS);
    // Both window calls answer 0 instead of an error code when the file system or the entry is
    // missing, so callers cannot tell that apart from a driver's own 0.
    if (!fs || !fs->lpShowProtocolWnd) return 0;
    return fs->lpShowProtocolWnd(bShow, fs.get());
}

int WINAPI IsFTPProtocolWnd(HGLOBAL hFS) {
    LockedFileSystem fs(hFS);
    if (!fs || !fs->lpIsProtocolWnd) return 0;
    return fs->lpIsProtocolWnd(fs.get());
}

int WINAPI FSRefusalText(HGLOBAL hFS, LPSTR lpOut, int nSize) {
    if (!lpOut || nSize <= 0) return 0;
    // Emptied before the first lookup, so that the early returns below leave the caller a valid
    // empty string.
    lpOut[0] = 0;
    LockedFileSystem fs(hFS);
    // A failed FSOpen can still have a library in its record, so the text can be fetched until
    // FSClose releases it.
    if (!fs || !fs->hLibrary) return 0;
    // Looked up at each call; the record has no field for this entry.
    const auto proc = reinterpret_cast<FS_REFUSAL_PROC>(reinterpret_cast<void*>(
        GetProcAddress(fs->hLibrary, MAKEINTRESOURCE(FS_REFUSAL_TEXT_ORDINAL))));
    if (!proc) return 0;
    const int length = proc(fs.get(), lpOut, nSize);
    if (length > 0) return length;
    // The driver may have written part of a text before giving up, so the buffer is emptied again.
    lpOut[0] = 0;
    return 0;
}

} // extern "C"
