// ViewTimer: one window timer of the view whose ticks call back the view, killed when it stops
// or goes, so that no tick finds its view gone.
#pragma once

#include "win/user.h"

#include <functional>

namespace trmvue32 {

class ViewTimer {
  public:
    explicit ViewTimer(std::function<void()> tick) : tick_(std::move(tick)) {}
    ~ViewTimer() { stop(); }
    ViewTimer(const ViewTimer&) = delete;
    ViewTimer& operator=(const ViewTimer&) = delete;

    // Starts the timer on the window, or starts its period again while it runs; false when the
    // window has no timer to give.
    bool start(HWND window, UINT_PTR id, UINT period_ms);
    void stop();
    bool running() const { return window_ != nullptr; }

  private:
    static void CALLBACK Tick(HWND window, UINT message, UINT_PTR id, DWORD time);
    void link();
    void unlink();

    std::function<void()> tick_;
    HWND window_ = nullptr;
    UINT_PTR id_ = 0;
    // The running timers, which a tick searches by window and id.
    ViewTimer* next_running_ = nullptr;
};

} // namespace trmvue32
