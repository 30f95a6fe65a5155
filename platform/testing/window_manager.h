// A real window manager (Debian's openbox) on a test's private X server, started by the test
// and ended by its pid.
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

    // Starts the manager on the display and waits (bounded) until it has taken the screen:
    // it names itself on the root window; false with the reason in *why otherwise.
    bool start(const std::string& display_name, std::string* why);
    void stop();

  private:
    pid_t manager_ = -1;
};

} // namespace kvt::testing
