// The queue snapshot the command processor lists the queue from (a QUEUE_STATUS_INFO mapping of
// its own name), its end, and the wait of a removal for that end: the reader counts on the
// list the snapshot describes.
#include "worker_state.h"

#include "win/kernel.h"

#include <cstring>

namespace lpdprt32 {

LRESULT write_snapshot() {
    worker().snapshot_outstanding = true;
    if (worker().snapshot) CloseHandle(worker().snapshot);
    int count = int(worker().jobs.size());
    std::string name = own_mapping_name("status");
    worker().snapshot = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           queue_status_size(count), name.c_str());
    if (!worker().snapshot) return 0;
    auto* info = static_cast<QUEUE_STATUS_INFO*>(
        MapViewOfFile(worker().snapshot, FILE_MAP_WRITE, 0, 0, queue_status_size(count)));
    if (!info) return 0;
    info->job_count = count;
    int i = 0;
    for (const PRINT_CONTROL_BLOCK& job : worker().jobs)
        std::memcpy(&info->jobs[i++], &job, sizeof job);
    UnmapViewOfFile(info);
    ATOM atom = GlobalAddAtomA(name.c_str());
    // A paused queue says so, as the panel shows it; a job still in print is still printing.
    const DWORD state = worker().printer_state == 1 ? LPD_QUEUE_PRINTING
                        : worker().paused           ? LPD_QUEUE_PAUSED
                                                    : LPD_QUEUE_READY;
    return LRESULT((state << 16) | atom);
}

void end_snapshot() {
    worker().snapshot_outstanding = false;
    if (worker().snapshot) CloseHandle(worker().snapshot);
    worker().snapshot = nullptr;
}

// The snapshot is closed within one request of the command processor's, so a short wait is
// enough; its end arrives as a sent message, which is slept for.
void wait_for_snapshot_end() {
    constexpr DWORD limit_ms = 5000;
    const DWORD started = GetTickCount();
    while (worker().snapshot_outstanding && !worker().closing) {
        const DWORD waited = GetTickCount() - started;
        if (waited >= limit_ms) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, limit_ms - waited, QS_ALLINPUT);
        pump_waiting_messages();
    }
}

} // namespace lpdprt32
