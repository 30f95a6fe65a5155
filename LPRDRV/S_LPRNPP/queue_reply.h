// A host's answer to the short queue-status request, read as the spooler's job records.
#pragma once

#include "win/spool.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvt::lpr {

struct RemoteJob {
    DWORD id = 0;
    std::string owner; // empty when the line has none
    std::string document;
    DWORD position = 0;
    DWORD status = 0; // 3 for the active job
    DWORD size = 0;
};

inline constexpr DWORD active_job_status = 3;

// The job lines after the first line beginning with "Rank"; nothing for a reply that says
// "no entries", has no rank heading, or begins with "host:" (the host's own complaint).
std::vector<RemoteJob> read_queue_reply(std::string_view reply, std::string_view host,
                                        size_t max_jobs);

// One job line; position and status come in as the previous line's and go out as this one's.
// `class_column`: the listing has a priority/class field between owner and job number.
bool GetJobInfo(std::string_view line, bool class_column, RemoteJob& job);

// The spooler's level-2 records: the bytes they need, and writing them (records from the
// buffer's start, their strings packed down from its end).
DWORD CalculateQueueSize(const std::vector<RemoteJob>& jobs, std::string_view host,
                         std::string_view queue);
void EnumPrintJobs(const std::vector<RemoteJob>& jobs, std::string_view host,
                   std::string_view queue, LPBYTE buffer, DWORD size);

} // namespace kvt::lpr
