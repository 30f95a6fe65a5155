// Steps a test runs one after the other from a timer inside the program's own loop, so that
// each step sees the program as its messages left it. A step returns true when it is done.
#pragma once

#include "app_state.h"

#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace trmvue32_test {

class ProgramSteps {
  public:
    // How long all the steps together may take before the test fails and the program is ended.
    explicit ProgramSteps(DWORD limit_ms) : limit_ms_(limit_ms) {}

    void add(std::function<bool()> step) { steps_.push_back(std::move(step)); }
    void start() {
        instance_ = this;
        deadline_ = GetTickCount() + limit_ms_;
        SetTimer(nullptr, 0, 20, &ProgramSteps::tick);
    }
    bool finished() const { return next_ == steps_.size(); }

  private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        ProgramSteps& s = *instance_;
        if (!s.finished() && GetTickCount() > s.deadline_ &&
            trmvue32::app().main_window != nullptr) {
            // A step that never comes true must not hold the test for ever.
            ADD_FAILURE() << "step " << s.next_ << " never done";
            s.next_ = s.steps_.size();
            trmvue32::DestroyMainWindow();
            return;
        }
        // A step that runs a modal loop sees the timer again inside it: not run it twice.
        if (s.running_ || s.finished()) return;
        s.running_ = true;
        if (s.steps_[s.next_]()) ++s.next_;
        s.running_ = false;
    }
    static inline ProgramSteps* instance_ = nullptr;
    DWORD limit_ms_;
    DWORD deadline_ = 0;
    std::vector<std::function<bool()>> steps_;
    std::size_t next_ = 0;
    bool running_ = false;
};

} // namespace trmvue32_test
