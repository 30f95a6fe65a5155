// What the command processor knows of a queue's worker without asking it: the worker's facts
// block (its limits, spool usage, whether it accepts jobs) and a job number taken ahead, so that
// receiving a job makes no request of the worker before its acks; each request would cost a
// wake-up of the worker behind whatever it is doing.
#pragma once

#include "win/types.h"

namespace lpdcmd32 {

// The worker's size check, from its facts block (asked of the worker when there is none).
bool size_allowed(HWND worker, long size_kb);

// The next server job number: the one taken ahead when the worker still accepts jobs and has
// handed out no number since (so the numbers stay in the order the worker gives them, and a
// number handed to someone else meanwhile is never doubled); otherwise asked of the worker.
// Negative when the worker refuses.
long next_job_number(HWND worker);

// Takes the next number ahead, for the next job; called where no client waits for an answer.
void take_job_number_ahead(HWND worker);

} // namespace lpdcmd32
