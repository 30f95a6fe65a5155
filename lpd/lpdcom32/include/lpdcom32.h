// The interface of LPDCOM32, the queue library every LPD process links: the job record that
// crosses between the panel, the command processor and the print workers, the queue snapshot,
// the LPD_* window messages and the exports that wrap the requests (imported by ordinal, see
// lpdcom32.def).
#pragma once

#include "win/types.h"

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <cstdio>

#define LPDCOM32_API __attribute__((visibility("default")))

// Windows that take the messages.
#define LPD_WORKER_CLASS "PRTSVRKVT"
#define LPD_SERVER_CLASS "LPDCMD32"
#define LPD_SERVER_TITLE "LPD - Client Processer"
#define LPD_PANEL_TITLE "LPD Print Server"
// The panel's frame is the framework's; its message boxes carry its title but not its class.
#define LPD_PANEL_CLASS "KvtAfxFrame"
#define LPD_PANEL_SECTION "LPD Print Server"
// The name that asks GetPrintControlBlock for a global memory block instead of a mapping.
#define LPD_UNNAMED_BLOCK "None"

// Messages between the LPD processes (WM_USER + 101 onwards).
#define LPD_IS_ACCEPTING 1125
#define LPD_SIZE_ALLOWED 1127
#define LPD_REMOVE_JOB_BY_NUMBER 1128
#define LPD_JOB_READY 1129
#define LPD_STOP 1130
#define LPD_NEXT_JOB_NUMBER 1131
#define LPD_JOB_REMOVED 1133
#define LPD_PRINTING_JOB 1134
#define LPD_SHOW_MESSAGE 1135
#define LPD_HOLD_JOB 1136
#define LPD_REMOVE_JOB 1137
#define LPD_PRINT_QUEUED 1138
#define LPD_STOP_ACCEPTING 1139
#define LPD_RESERVED_1140 1140
#define LPD_RESERVED_1141 1141
#define LPD_JOB_ENTERED 1142
#define LPD_REMOVE_JOBS_BY_NAME 1145
#define LPD_RELOAD_SETTINGS 1146
#define LPD_QUEUE_STATUS 1147
#define LPD_END_QUEUE_STATUS 1148
#define LPD_ABORT_PRINT 1149
#define LPD_SPOOL_MOVED 1150
#define LPD_RENAME_QUEUE 1151
#define LPD_LEFTOVER_JOBS 1152
#define LPD_SERVER_ERROR 1224
// Command processor, posted to the panel, which logs them: a job refused for a file over the
// queue's size limits (wParam the file's size in bytes) or for an unknown queue (wParam 0);
// lParam a global atom of the queue name as the client sent it (0 when it has none), which the
// panel deletes.
#define LPD_JOB_TOO_LARGE 1225
#define LPD_JOB_UNKNOWN_QUEUE 1226
// Worker, posted to the panel, which logs it: a job whose files were not all received (its
// command processor ended before it handed the job over) was left out and its files removed;
// wParam the server job number, lParam the worker window.
#define LPD_JOB_INCOMPLETE 1227

// The answer of LPD_STOP to the panel.
#define LPD_STOPPED 500

// Job states.
#define LPD_JOB_QUEUED 0
#define LPD_JOB_HELD 1
#define LPD_JOB_PRINTING 8
#define LPD_JOB_PRINTED 16

#define LPD_MAX_DATA_FILES 26
// A job's files are received under their spool names with this mark in front ("_cfa12.7"), and
// take their own names only when the whole job is handed over: a name without the mark is
// always a whole file of a job the command processor let go of.
#define LPD_INCOMING_MARK "_"

// After the queue name on a worker's command line: the panel starts again a worker that ended
// without being asked; it restores the queue's jobs without asking and starts paused.
#define LPD_WORKER_RESTART "/restart"

// Defaults of the server-wide settings of section LPD_PANEL_SECTION that the panel does not
// keep to itself.
inline constexpr int lpd_default_port = 515;
inline constexpr int lpd_default_client_timeout_s = 60;
// StartUp: 0 ask, 1 delete, 2 print left-over jobs.
inline constexpr int lpd_default_startup = 0;

// A queue's state in the high word of the LPD_QUEUE_STATUS answer.
#define LPD_QUEUE_READY 0
#define LPD_QUEUE_PRINTING 1
#define LPD_QUEUE_OUT_OF_PAPER 2
// Printing of queued jobs stopped from the panel, and no job in print.
#define LPD_QUEUE_PAUSED 3

// The job record, copied byte for byte between processes: little-endian 32-bit integers and
// NUL-terminated arrays at fixed offsets.
#pragma pack(push, 1)
typedef struct tagPRINT_CONTROL_BLOCK {
    int32_t reserved;
    int32_t data_file_count;
    int32_t server_job_number;
    int32_t client_job_number;
    int32_t state;
    int32_t copies;
    int32_t end_with_ctrl_d;
    int32_t print_as_text;
    int32_t banner;
    int32_t form_feed;
    int32_t page_header;
    uint32_t next_job; // the worker's list links: handles, 0 at the ends
    uint32_t previous_job;
    uint32_t total_bytes;
    char owner[64];
    char queue_name[128];
    char file_names[256];
    char block_name[128];
    char title[40];
} PRINT_CONTROL_BLOCK, *LPPRINT_CONTROL_BLOCK;
#pragma pack(pop)

static_assert(sizeof(PRINT_CONTROL_BLOCK) == 672);
static_assert(offsetof(PRINT_CONTROL_BLOCK, data_file_count) == 4);
static_assert(offsetof(PRINT_CONTROL_BLOCK, state) == 16);
static_assert(offsetof(PRINT_CONTROL_BLOCK, print_as_text) == 28);
static_assert(offsetof(PRINT_CONTROL_BLOCK, next_job) == 44);
static_assert(offsetof(PRINT_CONTROL_BLOCK, total_bytes) == 52);
static_assert(offsetof(PRINT_CONTROL_BLOCK, owner) == 56);
static_assert(offsetof(PRINT_CONTROL_BLOCK, queue_name) == 120);
static_assert(offsetof(PRINT_CONTROL_BLOCK, file_names) == 248);
static_assert(offsetof(PRINT_CONTROL_BLOCK, block_name) == 504);
static_assert(offsetof(PRINT_CONTROL_BLOCK, title) == 632);

// The snapshot of a worker's list: a job count, then that many records in list order.
#pragma pack(push, 1)
typedef struct tagQUEUE_STATUS_INFO {
    int32_t job_count;
    PRINT_CONTROL_BLOCK jobs[1];
} QUEUE_STATUS_INFO, *LPQUEUE_STATUS_INFO;
#pragma pack(pop)

static_assert(offsetof(QUEUE_STATUS_INFO, jobs) == 4);

inline constexpr DWORD queue_status_size(int job_count) {
    return DWORD(4 + sizeof(PRINT_CONTROL_BLOCK) * size_t(job_count));
}

// What a worker publishes for the command processor, so that it answers its size checks, and
// has the next job's number, without a request before each of its acks. The worker alone
// writes it (QueueFactsPublish), the command processor reads it as one snapshot
// (QueueFactsRead): the limits checked together, and the next number with the state it was
// taken in, are never a mix of a change half made.
#pragma pack(push, 1)
typedef struct tagQUEUE_FACTS {
    int32_t accepting;
    int32_t limit_file;
    int32_t file_size_limit_kb;
    int32_t limit_directory;
    int32_t directory_size_limit_mb;
    int32_t spool_usage_kb;
    int32_t last_job_number; // the number the worker handed out last
    // The number the worker took for the next job when it accepted a job from the command
    // processor, in the low 10 bits, above them a count of such numbers so that each is told
    // from the one before; -1 before the first. It may be used while it is still the last number
    // handed out.
    int32_t number_ahead;
    // Odd while the worker writes the block, one more once it is whole: a reader that sees it
    // odd, or changed while it read, reads again.
    uint32_t version;
} QUEUE_FACTS, *LPQUEUE_FACTS;
#pragma pack(pop)

// The fields in the order they are copied; the version is not among them.
inline constexpr size_t queue_facts_fields = offsetof(QUEUE_FACTS, version) / sizeof(int32_t);

// Writes the block (in the mapping `shared`) from `now`; the writer is the block's only one.
inline void QueueFactsPublish(QUEUE_FACTS& shared, const QUEUE_FACTS& now) {
    std::atomic_ref<uint32_t> version(shared.version);
    const uint32_t before = version.load(std::memory_order_relaxed);
    version.store(before + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    auto* to = reinterpret_cast<int32_t*>(&shared);
    const auto* from = reinterpret_cast<const int32_t*>(&now);
    for (size_t i = 0; i < queue_facts_fields; ++i)
        std::atomic_ref<int32_t>(to[i]).store(from[i], std::memory_order_relaxed);
    version.store(before + 2, std::memory_order_release);
}

// A whole snapshot of the block into `out`; false when the writer was busy at every one of a
// few tries (the caller then asks the worker itself).
inline bool QueueFactsRead(QUEUE_FACTS& shared, QUEUE_FACTS& out) {
    std::atomic_ref<uint32_t> version(shared.version);
    auto* from = reinterpret_cast<int32_t*>(&shared);
    auto* to = reinterpret_cast<int32_t*>(&out);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const uint32_t before = version.load(std::memory_order_acquire);
        if (before & 1) continue;
        for (size_t i = 0; i < queue_facts_fields; ++i)
            to[i] = std::atomic_ref<int32_t>(from[i]).load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (version.load(std::memory_order_relaxed) == before) {
            out.version = before;
            return true;
        }
    }
    return false;
}

inline constexpr int32_t queue_facts_number_bits = 10;

// The block's mapping name, from the worker's window: "[facts <window>]".
inline void QueueFactsName(HWND worker, char (&name)[32]) {
    std::snprintf(name, sizeof name, "[facts %llx]",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(worker)));
}

// The worker's size check (LPD_SIZE_ALLOWED) on the block's fields.
inline bool QueueFactsAllowSize(const QUEUE_FACTS& facts, long size_kb) {
    if (facts.limit_file && size_kb > facts.file_size_limit_kb) return false;
    if (facts.limit_directory &&
        long(facts.spool_usage_kb) + size_kb > long(facts.directory_size_limit_mb) * 1024)
        return false;
    return true;
}

extern "C" {

LPDCOM32_API HANDLE WINAPI GetPrintControlBlock(LPCSTR lpName);
LPDCOM32_API HWND WINAPI DoesQueueExists(LPCSTR lpQueue, LPSTR lpSpoolDirectory);
LPDCOM32_API int WINAPI AbortByClient(HWND hWorker, int nJob);
LPDCOM32_API int WINAPI GetQueueString(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault,
                                       LPSTR lpBuffer, int nSize);
LPDCOM32_API LRESULT WINAPI IsSizeAllowed(HWND hWorker, int nSizeKB);
LPDCOM32_API LRESULT WINAPI RemovePrintJobByNumber(HWND hWorker, LPCSTR lpUser, int nJob);
LPDCOM32_API LRESULT WINAPI JobReadyToPrint(HWND hWorker, HANDLE hBlock, ATOM aName);
LPDCOM32_API LRESULT WINAPI RemovePrintJobByName(HWND hWorker, LPCSTR lpUser);
LPDCOM32_API LRESULT WINAPI RemoveJobByInfo(HWND hWorker, LPCSTR lpUser, int nUnused);
LPDCOM32_API LRESULT WINAPI GetQueueStatusInfo(HWND hWorker);
LPDCOM32_API void WINAPI FillBlanks(LPSTR lpText, int n);
LPDCOM32_API void WINAPI PrintRank(LPSTR lpBuffer, int nRank);
LPDCOM32_API void WINAPI BuildShortMessage(LPSTR lpBuffer, int nRank,
                                           const PRINT_CONTROL_BLOCK* lpJob, BOOL bLong);
LPDCOM32_API LRESULT WINAPI GetJobNumberFromQueue(HWND hWorker);
LPDCOM32_API int WINAPI LstrbytelenKVT(LPCSTR lpText);
LPDCOM32_API LRESULT WINAPI EndQueueStatusInfo(HWND hWorker);
LPDCOM32_API int WINAPI IsClientNameOK(LPCSTR lpQueue, LPCSTR lpName, LPCSTR lpDirectory, int bHost,
                                       int nUnused);
// The output buffer holds MAX_PATH bytes.
LPDCOM32_API int WINAPI GetFileNameFromNumberKVT(LPCSTR lpDirectory, int nClientJob, int nServerJob,
                                                 int chLetter, LPSTR lpOut, LPCSTR lpPrefix);

} // extern "C"
