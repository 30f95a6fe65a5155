// The display state of a window's display, locked for one use and unlocked when the use ends.
#pragma once

#include "display_values.h"

class DisplayStateLock {
  public:
    explicit DisplayStateLock(HWND w)
        : display_(DisplayWindowOf(w)), s_(LockDisplayState(display_)) {}
    ~DisplayStateLock() {
        if (s_) UnlockDisplayState(display_);
    }
    DisplayStateLock(const DisplayStateLock&) = delete;
    DisplayStateLock& operator=(const DisplayStateLock&) = delete;
    LPDISPLAY_STATE operator->() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }
    LPDISPLAY_STATE get() const { return s_; }
    HWND display() const { return display_; }

  private:
    HWND display_;
    LPDISPLAY_STATE s_;
};
