// What the command processor knows of a queue's worker without asking it: the worker's facts
// block (its limits, spool usage, whether it accepts jobs, and the number it took for the next
// job), so that receiving a job makes no request of the worker before its acks, and handing
// one over makes a single request; each request costs a wake-up of the worker behind
// whatever it is doing.
#pragma once

#include "win/types.h"

namespace lpdcmd32 {

// The worker's size check, from its facts block (asked of the worker when there is none).
bool size_allowed(HWND worker, long size_kb);

// The next server job number: the one the worker took ahead when it accepted the last job
// handed over, while the worker still accepts jobs and has handed out no number since (so the
// numbers stay in the order the worker gives them, and a number handed to someone else
// meanwhile is never doubled) and it has not been used; otherwise asked of the worker.
// Negative when the worker refuses.
long next_job_number(HWND worker);

} // namespace lpdcmd32
