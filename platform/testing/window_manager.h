// A real window manager (Debian's openbox) on a test's private X server, started by the test
// and ended by its pid.
#pragma once

#include <chrono>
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
    pid_t pid() const { return manager_; }

  private:
    pid_t manager_ = -1;
};

// Waits, bounded, until the manager running on the display frames a window mapped now: a
// manager owns its selection and names itself before it has finished starting, and may drop a
// window mapped meanwhile.
bool manager_frames_new_windows(const std::string& display_name, std::chrono::seconds limit);

} // namespace kvt::testing
