// Handing a complete job to the queue's worker: its record goes through a mapping named by the
// queue, the worker answers whether it took the job.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lpdcmd32 {

struct PendingJob {
    int client_job = -1;
    int server_job = -1;
    bool control_pending = false;
    std::string control_path;
    std::vector<std::string> data_paths; // in letter order, as stored
    uint64_t total_bytes = 0;
    // The files have their own names (they were received under incoming ones).
    bool published = false;
};

// The name a spool file is received under until its job is handed over.
std::string incoming_path(const std::string& path);

// True when the worker took the job; the files are then the worker's. `ready` makes the job's
// files ready for the worker, at the last moment before it is told; false gives the hand-off up.
bool hand_off_job(HWND worker, const PendingJob& job, const std::function<bool()>& ready);

} // namespace lpdcmd32
