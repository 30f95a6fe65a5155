// The hand-off of a complete job: the block is filled in a mapping named by the queue, the
// worker is told the name in an atom and copies the record before it answers.
#include "job_handoff.h"

#include "serving_threads.h"

#include "lpdcom32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace lpdcmd32 {

std::string incoming_path(const std::string& path) {
    const size_t name = path.find_last_of('\\') + 1;
    return path.substr(0, name) + LPD_INCOMING_MARK + path.substr(name);
}

bool hand_off_job(HWND worker, const PendingJob& job, const std::function<bool()>& ready) {
    // The other connections go on while the worker takes the job. Hand-offs go one at a time:
    // the block's mapping is named by the queue.
    LetGo waiting;
    static auto* one_at_a_time = new std::mutex;
    std::lock_guard hand_off(*one_at_a_time);
    if (!ready()) return false;
    std::array<char, 30> queue{};
    GetWindowTextA(worker, queue.data(), int(queue.size()));
    HANDLE block = GetPrintControlBlock(queue.data());
    if (!block) return false;
    auto* record = static_cast<PRINT_CONTROL_BLOCK*>(
        MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, sizeof(PRINT_CONTROL_BLOCK)));
    if (!record) {
        CloseHandle(block);
        return false;
    }
    record->data_file_count = int32_t(job.data_paths.size());
    record->server_job_number = job.server_job;
    record->client_job_number = job.client_job;
    if (job.data_paths.size() == 1) record->print_as_text = 1;
    record->next_job = 0;
    record->previous_job = 0;
    record->total_bytes = uint32_t(std::min<uint64_t>(job.total_bytes, UINT32_MAX));
    UnmapViewOfFile(record);
    ATOM name = GlobalAddAtomA(queue.data());
    LRESULT answer = name ? JobReadyToPrint(worker, block, name) : 0;
    if (name) GlobalDeleteAtom(name);
    CloseHandle(block);
    return answer == 1;
}

} // namespace lpdcmd32
