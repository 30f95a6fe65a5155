// The command processor and the workers serve only the panel that started them: however the
// panel ends (closed, terminated, crashed), they end with it, so no server is left holding the
// LPD port for the next panel.
#pragma once

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

inline void end_with_parent_process() {
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have gone before the request was made: then no signal would come.
    if (getppid() != parent || parent == 1) raise(SIGTERM);
}
