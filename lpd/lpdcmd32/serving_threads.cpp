// The threads that serve connections, kept for the next connection once theirs has ended, and
// the serving lock they share with the listen loop.
#include "serving_threads.h"

#include "server_state.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>

namespace lpdcmd32 {
namespace {

thread_local bool holding = false;

// Threads kept waiting for a connection once theirs has ended: a thread made for every job
// would cost its start and its end each time.
constexpr int idle_threads_kept = 8;
constexpr auto idle_thread_life = std::chrono::seconds(30);
constexpr auto end_wait = std::chrono::seconds(5);

struct Threads {
    std::condition_variable work_waiting;
    std::condition_variable connection_ended;
    std::deque<ArrivedConnection> work;
    int idle = 0;
    size_t in_service = 0;
};

// Never destroyed: threads may still wait on it as the process ends.
Threads& threads() {
    static auto* kept = new Threads;
    return *kept;
}

void thread_main() {
    Threads& t = threads();
    std::unique_lock lock(serving_lock());
    holding = true;
    for (;;) {
        ++t.idle;
        const bool woken = t.work_waiting.wait_for(lock, idle_thread_life, [&] {
            return !t.work.empty() || server().stop;
        });
        --t.idle;
        if (!woken || t.work.empty()) {
            if (server().stop || t.idle >= idle_threads_kept || !woken) break;
            continue;
        }
        ArrivedConnection arrived = std::move(t.work.front());
        t.work.pop_front();
        serve_client(std::move(arrived));
        --t.in_service;
        t.connection_ended.notify_all();
    }
    holding = false;
}

} // namespace

std::mutex& serving_lock() {
    static auto* lock = new std::mutex;
    return *lock;
}

Serving::Serving() {
    serving_lock().lock();
    holding = true;
}

Serving::~Serving() {
    holding = false;
    serving_lock().unlock();
}

LetGo::LetGo() : held_(holding) {
    if (!held_) return;
    holding = false;
    serving_lock().unlock();
}

LetGo::~LetGo() {
    if (!held_) return;
    serving_lock().lock();
    holding = true;
}

void serve_side_by_side(ArrivedConnection arrived) {
    Threads& t = threads();
    ++t.in_service;
    if (t.idle <= int(t.work.size())) {
        try {
            std::thread(thread_main).detach();
        } catch (const std::system_error&) {
            // Served here, the connection would hold every other one for as long as its client
            // takes: it is refused, as one past the bound is.
            if (t.idle <= int(t.work.size())) {
                closesocket(arrived.socket);
                --t.in_service;
                return;
            }
        }
    }
    t.work.push_back(std::move(arrived));
    t.work_waiting.notify_one();
}

size_t connections_in_service() {
    return threads().in_service;
}

void wait_for_connections_to_end() {
    Threads& t = threads();
    t.work_waiting.notify_all();
    std::unique_lock lock(serving_lock(), std::adopt_lock);
    t.connection_ended.wait_for(lock, end_wait, [&] { return t.in_service == 0; });
    lock.release();
}

} // namespace lpdcmd32
