// This process's id, looked at by every check whether a window, a named object or a lock is
// the process's own, and its start time, which names it beside the id even after the id is
// reused: both kept after the first look, and looked at again in a forked child.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace kvt {

pid_t own_pid();
uint64_t own_start_time();

} // namespace kvt
