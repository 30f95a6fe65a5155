// Writes that create or replace a file: the data goes to a temporary file beside its name, which
// takes the name only at a close after a complete write, so that a failed copy (a full disk, a
// cancel, a lost server, the program killed) leaves the old file as it was, or nothing under a
// new file's name.
#pragma once

#include "volsw32.h"
#include "win/kernel.h"

#include <string>

namespace locdrv32 {

// Creates a file for writing: with `replace` an existing file (one that this open may rewrite,
// or a link, which is replaced as a link) gets a temporary file beside it, and `replaces_old`
// says so; with `new_beside` a free name gets one too; any other name is created directly, and
// so fails as a direct create does. The temporary's name is in `temporary` (empty when there is
// none); INVALID_HANDLE_VALUE with the last error set when nothing can be made.
HANDLE create_beside(const std::string& name, DWORD access, bool replace, bool new_beside,
                     std::string& temporary, bool& replaces_old);

// Keeps an open file's replacement until its close; `name` as it was opened (made absolute
// here, since another file system's work may move the process's directory before the close).
void remember_replacement(const LOCAL_FILE_RECORD* file, const std::string& name,
                          std::string temporary, bool replaces_old);
// Whether the file is written beside its name; a result below zero drops it at the close.
bool replaces(const LOCAL_FILE_RECORD* file);
void set_copy_result(const LOCAL_FILE_RECORD* file, int result);
// After the file's handle closed: the replacement takes the old file's place, or is removed
// when the write failed. 0, or -5 when the old file had to stay.
int finish_replacement(const LOCAL_FILE_RECORD* file);

} // namespace locdrv32
