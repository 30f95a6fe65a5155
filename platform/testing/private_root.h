// A timed program's root and desktop of its own. The platform fixes both when the process
// starts, so the first run makes a temporary directory, runs the program again inside it and
// removes the directory once that run has ended.
#pragma once

#include <optional>
#include <string>

namespace kvt::testing {

// The same directory for a program whose platform has not started yet when main begins: made
// here, the platform pointed at it (root "root" with its drive C:, desktop "desktop"), removed
// when the object goes. dir() is empty when none could be made.
class PrivateRoot {
  public:
    explicit PrivateRoot(const char* name);
    PrivateRoot(const PrivateRoot&) = delete;
    PrivateRoot& operator=(const PrivateRoot&) = delete;
    ~PrivateRoot();

    const std::string& dir() const { return dir_; }
    std::string drive_c() const { return dir_ + "/root/c"; }

  private:
    std::string dir_;
};

// Inside the private root: its directory (the root is "root" below it, the desktop "desktop").
// Otherwise runs the program of argv again inside a new directory named from name, waits for
// it, removes the directory and gives no directory: main then returns *exit_code.
std::optional<std::string> enter_private_root(const char* name, char** argv, int* exit_code);

} // namespace kvt::testing
