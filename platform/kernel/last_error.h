// The one table from errno values to Win32 error numbers.
#pragma once

#include "win/types.h"

namespace kvt {

DWORD win32_error_from_errno(int error);

// Sets the thread's last error from errno (or from the given errno value).
void set_last_error_from_errno();
void set_last_error_from_errno(int error);

} // namespace kvt
