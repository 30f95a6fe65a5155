// Writes that replace an existing file: the data goes to a temporary file beside it, which takes
// the file's place only at a close after a complete write, so that a failed copy (a full disk, a
// cancel, a lost server) leaves the old file as it was.
#pragma once

#include "volsw32.h"
#include "win/kernel.h"

#include <string>

namespace locdrv32 {

// Creates a file for writing under a name that may already exist: a new name is created
// directly; an existing file (one that this open may rewrite, or a link, which is replaced as a
// link) gets a temporary file beside it, named in `temporary`. INVALID_HANDLE_VALUE with the
// last error set when neither can be made.
HANDLE create_replacing(const std::string& name, DWORD access, std::string& temporary);

// Keeps an open file's replacement until its close; `name` as it was opened (made absolute
// here, since another file system's work may move the process's directory before the close).
void remember_replacement(const LOCAL_FILE_RECORD* file, const std::string& name,
                          std::string temporary);
// Whether the file writes a replacement; a result below zero drops it at the close.
bool replaces(const LOCAL_FILE_RECORD* file);
void set_copy_result(const LOCAL_FILE_RECORD* file, int result);
// After the file's handle closed: the replacement takes the old file's place, or is removed
// when the write failed. 0, or -5 when the old file had to stay.
int finish_replacement(const LOCAL_FILE_RECORD* file);

} // namespace locdrv32
