// This process's id, looked at by every check whether a window, a named object or a lock is
// the process's own: kept after the first look, and looked at again in a forked child.
#pragma once

#include <sys/types.h>

namespace kvt {

pid_t own_pid();

} // namespace kvt
