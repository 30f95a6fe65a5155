// Debian's openbox as the window manager of a test's private X server: started by the test,
// ready once it announces itself on the root window, ended by its pid.
#pragma once

#include <string>
#include <sys/types.h>

namespace kvt::testing {

class WindowManager {
  public:
    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager() { stop(); }

    // The openbox program on PATH, empty when it is not installed.
    static std::string program();

    // Starts openbox on the display (":N") and waits, bounded, until it manages the screen;
    // false with the reason in *why.
    bool start(const std::string& display, std::string* why);
    void stop();

  private:
    pid_t pid_ = -1;
};

} // namespace kvt::testing
