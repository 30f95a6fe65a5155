// The checks every common-dialog entry point makes before anything of its own, in the order a
// caller meets their errors: a record at all, a record of the size this library knows, and a
// hook wherever the flags ask for one.
#pragma once

#include "common_dialog.h"

namespace kvt::commdlg {

// Sets the extended error and answers false, for an entry point to turn into FALSE.
inline bool refuse(DWORD code) {
    set_extended_error(code);
    return false;
}

// `hook_missing` reads the record once it is known to be there; each dialog names its own
// hook flags.
template <class Record, class HookMissing>
bool record_usable(const Record* record, HookMissing hook_missing) {
    set_extended_error(0);
    if (!record) return refuse(CDERR_INITIALIZATION);
    if (record->lStructSize != sizeof(Record)) return refuse(CDERR_STRUCTSIZE);
    if (hook_missing(*record)) return refuse(CDERR_NOHOOK);
    return true;
}

} // namespace kvt::commdlg
