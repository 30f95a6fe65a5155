// Programs a test runs itself: found on PATH, started on a private display with a fresh root
// and desktop of their own, and ended by their pid.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kvt::testing {

// The program's path in a directory of PATH, empty when it is not installed.
std::string program_on_path(const std::string& name);

// Starts a program with its arguments (no shell) on the display, with KVT_ROOT and
// KVT_DESKTOP set to the given fresh directories; -1 when it could not start.
pid_t start_program(const std::string& path, const std::vector<std::string>& args,
                    const std::string& display_name, const std::string& root,
                    const std::string& desktop);

// In a child just forked by `parent`'s main thread: the child ends when the test process
// does, however it ends, so a test that dies leaves no server of its own running. From another
// thread (whose end would end the child too) it does nothing.
void end_with_test_process(pid_t parent, bool forked_on_main_thread);

// Ends a process this test started (SIGTERM, then SIGKILL after a bounded wait) and reaps it.
void stop_process(pid_t pid);

// A fresh empty directory (mode 0700) for a program's own root or desktop, removed with the
// object.
class FreshDirectory {
  public:
    explicit FreshDirectory(const std::string& name);
    ~FreshDirectory();
    FreshDirectory(const FreshDirectory&) = delete;
    FreshDirectory& operator=(const FreshDirectory&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

} // namespace kvt::testing
