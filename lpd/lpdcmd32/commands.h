// The LPD commands a connection may carry, and what they share: the queue checks and the
// spool directory of the queue named.
#pragma once

#include "connection.h"

#include <string>

namespace lpdcmd32 {

struct QueueTarget {
    std::string name; // as the client sent it
    std::string spool_directory;
    HWND worker = nullptr;
    bool line_ended = false; // the command's line ended with the queue name
};

// The queue's worker; when there is none but the queue is configured (its worker is being
// started again, after it ended without being asked), waits a bounded time for the new one,
// handling the window's messages meanwhile. Null when none came.
HWND queue_worker(const std::string& queue);

// Serves one accepted connection to its end.
void serve_connection(Connection& connection);

void receive_job(Connection& connection, const QueueTarget& queue);
void send_queue_state(Connection& connection, const QueueTarget& queue, bool long_form);
void remove_jobs(Connection& connection, const QueueTarget& queue);
void send_queue_list(Connection& connection);

} // namespace lpdcmd32
