// The printing of a document on a helper thread, with this thread answering requests meanwhile.
// Only the printer's DC, a copy of the job and its files' paths are used there; the job list and
// the flags stay with this thread (but for the abort flag), and a request to remove the job
// being printed is refused as at any time of printing.
#include "worker_state.h"

#include "win/kernel.h"

#include <thread>

namespace lpdprt32 {

namespace {

thread_local bool on_helper = false;

} // namespace

bool on_helper_thread() {
    return on_helper;
}

void answering_requests(const std::function<void()>& work) {
    if (on_helper) {
        work();
        return;
    }
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!done) {
        work();
        return;
    }
    std::thread helper([&] {
        on_helper = true;
        work();
        SetEvent(done);
    });
    while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        pump_waiting_messages();
    helper.join();
    CloseHandle(done);
}

} // namespace lpdprt32
