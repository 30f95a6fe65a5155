// The end of a printed document on a helper thread, with this thread answering requests
// meanwhile. Only the printer's DC is used there; the job list and the flags stay with this
// thread, and a request to remove the job being printed is refused as at any time of printing.
#include "worker_state.h"

#include "win/kernel.h"

#include <thread>

namespace lpdprt32 {

void answering_requests(const std::function<void()>& work) {
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!done) {
        work();
        return;
    }
    std::thread helper([&] {
        work();
        SetEvent(done);
    });
    while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        pump_waiting_messages();
    helper.join();
    CloseHandle(done);
}

} // namespace lpdprt32
