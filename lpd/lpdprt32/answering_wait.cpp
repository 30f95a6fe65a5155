// The printing of a document on a helper thread, with this thread answering requests meanwhile.
// Only the printer's DC, a copy of the job and its files' paths are used there; the job list and
// the flags stay with this thread (but for the abort flag), and a request to remove the job
// being printed is refused as at any time of printing.
#include "worker_state.h"

#include "win/kernel.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace lpdprt32 {

namespace {

thread_local bool on_helper = false;

// The helper thread, started for the first document and kept for the next ones: a thread made
// for every job would cost its start and its end each time, beside the printing itself. It
// runs one piece of work at a time and sets the caller's event when the piece is done.
class Helper {
  public:
    // False when the thread could not be started.
    bool run(const std::function<void()>& work, HANDLE done) {
        std::lock_guard lock(mutex_);
        if (!started_) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error&) {
                return false;
            }
            started_ = true;
        }
        work_ = &work;
        done_ = done;
        wake_.notify_one();
        return true;
    }

  private:
    [[noreturn]] void serve() {
        on_helper = true;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return work_ != nullptr; });
            const std::function<void()>* work = std::exchange(work_, nullptr);
            HANDLE done = done_;
            lock.unlock();
            (*work)();
            SetEvent(done);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* work_ = nullptr;
    HANDLE done_ = nullptr;
    bool started_ = false;
};

// Never destroyed: the thread waits on it until the process ends.
Helper& helper() {
    static auto* kept = new Helper;
    return *kept;
}

} // namespace

bool on_helper_thread() {
    return on_helper;
}

void answering_requests(const std::function<void()>& work) {
    if (on_helper) {
        work();
        return;
    }
    static const HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!done) {
        work();
        return;
    }
    ResetEvent(done);
    if (!helper().run(work, done)) {
        work();
        return;
    }
    while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        pump_waiting_messages();
}

} // namespace lpdprt32
