// The view's window timers: a tick finds its timer among the running ones, which are linked
// through themselves, so that the list needs no storage that could go before the last view
// does at the process's end.
#include "view_timer.h"

namespace trmvue32 {
namespace {

ViewTimer* first_running = nullptr;

} // namespace

bool ViewTimer::start(HWND window, UINT_PTR id, UINT period_ms) {
    if (running() && (window != window_ || id != id_)) stop();
    if (SetTimer(window, id, period_ms, &ViewTimer::Tick) == 0) return false;
    if (!running()) {
        window_ = window;
        id_ = id;
        link();
    }
    return true;
}

void ViewTimer::stop() {
    if (!running()) return;
    KillTimer(window_, id_);
    unlink();
    window_ = nullptr;
}

void ViewTimer::link() {
    next_running_ = first_running;
    first_running = this;
}

void ViewTimer::unlink() {
    for (ViewTimer** at = &first_running; *at != nullptr; at = &(*at)->next_running_)
        if (*at == this) {
            *at = next_running_;
            break;
        }
    next_running_ = nullptr;
}

void CALLBACK ViewTimer::Tick(HWND window, UINT, UINT_PTR id, DWORD) {
    for (ViewTimer* timer = first_running; timer != nullptr; timer = timer->next_running_)
        if (timer->window_ == window && timer->id_ == id) {
            // The call may stop the timer: nothing of it is read afterwards.
            timer->tick_();
            return;
        }
}

} // namespace trmvue32
