// The first command of a connection and the checks every queue command passes: the queue name,
// a queue that is configured and has a running worker, and a client host the queue accepts.
#include "commands.h"

#include "serving_threads.h"

#include "kvtut32.h"
#include "lpdcom32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <array>
#include <optional>

namespace lpdcmd32 {
namespace {

constexpr size_t queue_name_limit = 128;
// How long a configured queue's worker is waited for: the panel notices a worker that ended
// within a second and starts it again, which a machine under load may take a few seconds more.
constexpr DWORD worker_return_limit_ms = 10000;
constexpr DWORD worker_look_interval_ms = 20;

enum Command : uint8_t {
    print_waiting = 1,
    receive = 2,
    short_state = 3,
    long_state = 4,
    remove = 5,
    list_queues = 6,
};

// A queue name also names an INI section and a window: control characters and brackets can
// name neither, so such a name is simply an unknown queue.
bool plausible_queue_name(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '[' || c == ']' || c == 0x7F) return false;
    return true;
}

// An open queue takes every host (IsClientNameOK answers 1 at once): the client's name, which
// costs a reverse look-up, is needed only for a queue that restricts hosts.
bool host_restricted(const std::string& queue) {
    return (GetProfileIntKVT(queue.c_str(), "HostRestriction", 0, 0, 0) & 0xFFFF) != 0;
}

// Reads the queue name and runs the checks; replies and returns nothing when one fails. A job
// for an unknown queue is also told to the panel's log.
std::optional<QueueTarget> checked_queue(Connection& connection, bool receiving) {
    Token name = connection.read_token(queue_name_limit);
    if (name.end == TokenEnd::too_long || !connection.continuing()) {
        connection.send_byte(1);
        return std::nullopt;
    }
    QueueTarget queue;
    queue.name = name.text;
    queue.line_ended = name.end == TokenEnd::line_end;
    std::array<char, 256> directory{};
    if (plausible_queue_name(queue.name)) {
        queue.worker = DoesQueueExists(queue.name.c_str(), directory.data());
        if (!queue.worker && directory[0]) {
            // A configured queue whose worker is being started again: its clients wait for
            // it, and are refused for now (not told the queue is unknown) if it does not come.
            queue.worker = queue_worker(queue.name);
            if (!queue.worker) {
                connection.send_byte(1);
                return std::nullopt;
            }
        }
    }
    if (!queue.worker) {
        if (receiving) report_refused_job(LPD_JOB_UNKNOWN_QUEUE, queue.name);
        connection.send_text(queue.name + " : printer unknown\n");
        return std::nullopt;
    }
    queue.spool_directory = directory.data();
    if (host_restricted(queue.name) &&
        !IsClientNameOK(queue.name.c_str(), connection.client_host().c_str(),
                        queue.spool_directory.c_str(), TRUE, 0)) {
        connection.send_byte(1);
        return std::nullopt;
    }
    return queue;
}

} // namespace

HWND queue_worker(const std::string& queue) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND worker = FindWindowA(LPD_WORKER_CLASS, queue.c_str())) return worker;
        std::array<char, 256> directory{};
        GetProfileStringKVT(queue.c_str(), "SpoolDirectory", "", directory.data(),
                            int(directory.size()), 0, 0);
        if (!directory[0] || server().stop || GetTickCount() - start >= worker_return_limit_ms)
            return nullptr;
        {
            LetGo waiting;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, worker_look_interval_ms, QS_ALLINPUT);
        }
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                server().stop = true;
                return nullptr;
            }
            DispatchMessageA(&message);
        }
    }
}

void serve_connection(Connection& connection) {
    while (connection.keep_going()) {
        uint8_t command = connection.read_byte();
        if (command == list_queues) {
            send_queue_list(connection);
            return;
        }
        if (command < print_waiting || command > remove) return;
        auto queue = checked_queue(connection, command == receive);
        if (!queue) return;
        switch (command) {
        case print_waiting:
            // The workers print whatever is waiting by themselves.
            if (!connection.send_byte(0)) return;
            continue;
        case receive:
            if (!connection.send_byte(0)) return;
            receive_job(connection, *queue);
            return;
        case short_state:
        case long_state:
            send_queue_state(connection, *queue, command == long_state);
            return;
        case remove:
            // A line that ends after the queue name names no agent to remove jobs for.
            if (queue->line_ended) return;
            remove_jobs(connection, *queue);
            return;
        }
    }
}

} // namespace lpdcmd32
