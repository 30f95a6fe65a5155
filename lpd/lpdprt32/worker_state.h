// The print worker's state: its queue, settings, job list and flags, and the operations the
// window procedure, the main loop and the printing share.
#pragma once

#include "lpdcom32.h"
#include "win/user.h"

#include <array>
#include <atomic>
#include <functional>
#include <list>
#include <string>

namespace lpdprt32 {

struct QueueSettings {
    int limit_file = 0;
    int limit_directory = 0;
    int file_size_limit_kb = 20;
    int directory_size_limit_mb = 20;
    std::string spool_directory = "\\";
};

struct WorkerState {
    std::string queue;
    HWND window = nullptr;
    HWND panel = nullptr;
    QueueSettings settings;
    std::list<PRINT_CONTROL_BLOCK> jobs; // arrival order
    long spool_usage_kb = 0;
    bool closing = false;
    bool stopping = false;
    bool refusing = false;
    bool paused = false;
    // Started again by the panel after this queue's worker ended without being asked.
    bool restarting = false;
    // Set by the window procedure, read by the printing on its helper thread.
    std::atomic<bool> abort{false};
    bool snapshot_outstanding = false;
    HANDLE snapshot = nullptr;
    HANDLE facts = nullptr; // the QUEUE_FACTS mapping
    int printer_state = 0;
    int last_job_number = -1;
    // The QUEUE_FACTS number_ahead: the number taken for the command processor's next job.
    int number_ahead = -1;
    // Per server job number, the queued jobs whose client job number is the same: the spool
    // files a new number would take are theirs. Kept with the list, so that choosing a number
    // never looks at the spool directory, whatever the length of the queue.
    std::array<int, 1000> jobs_numbered_alike{};
    // Per server job number, the queued jobs that have it.
    std::array<int, 1000> jobs_with_server_number{};
};

WorkerState& worker();

// A name for a mapping this worker hands to another process ("[status 1234.5]"): each its own,
// so that the queue snapshot, the new-job notice and the command processor's hand-off block,
// which is named after the queue, never open one another. The brackets keep it from ever being
// a queue's name, and it fits the 29 characters the receivers read.
std::string own_mapping_name(const char* kind);

void read_settings();
bool refusing_requests();

// The QUEUE_FACTS block, made once the window is there; every change to the settings, the flags,
// the spool usage or the last job number is published before the next request is answered.
void create_facts();
void publish_facts();
// The facts as this worker has them now, which its own size check answers from too.
QUEUE_FACTS current_facts();

// Handles the messages that are waiting, without blocking; nothing on a helper thread, whose
// work the window's own thread answers for meanwhile.
void pump_waiting_messages();
// Runs `work` (the printing of a document: the printer's file is made, written out and made
// durable, which may take the disk a while) on a helper thread while this thread answers the
// command processor's and the panel's requests, so that receiving the next job never waits for
// it. Called on the helper thread itself, it simply runs `work`.
void answering_requests(const std::function<void()>& work);
bool on_helper_thread();

// Parses the job's control file into the block and queues it: true when queued. The panel is
// told of the job unless `announce` is false, when the caller tells it with announce_entered.
bool queue_job(PRINT_CONTROL_BLOCK job, bool announce = true);
void announce_entered(const PRINT_CONTROL_BLOCK& job);
bool parse_control_file(PRINT_CONTROL_BLOCK& job);
void remove_job(std::list<PRINT_CONTROL_BLOCK>::iterator job);
int next_job_number();
// Takes the next number for the command processor's next job, once it has handed one over.
void take_number_ahead();

std::string spool_file(const PRINT_CONTROL_BLOCK& job, char letter, const char* prefix);

void print_job(PRINT_CONTROL_BLOCK& job);

// The queue snapshot (LPD_QUEUE_STATUS): written, ended, and waited for before the list
// changes under it.
LRESULT write_snapshot();
void end_snapshot();
void wait_for_snapshot_end();

void startup_scan();
bool move_spool_directory();

HWND find_panel();
// Sends to the panel when it is there; -1 when it is not.
LRESULT send_to_panel(UINT message, WPARAM wParam, LPARAM lParam);
void post_to_panel(UINT message, WPARAM wParam, LPARAM lParam);

LRESULT CALLBACK worker_window(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace lpdprt32
