// A disk that fills up, for tests of what a program does when a write fails: a tmpfs of a
// given size mounted on a directory inside a mount namespace of its own, which only the
// processes started here see; the system's mounts are not touched. Making the namespace
// needs the right to (root).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kvt::testing {

// Runs `body` in a child process (forked from the test) that has `directory` (made when
// missing) on a fresh tmpfs of `bytes` bytes; the child's exit status is body's result, which
// this returns. -1 with the reason in *why when the namespace or the disk could not be made.
int run_on_small_disk(const std::string& directory, std::size_t bytes,
                      const std::function<int()>& body, std::string* why);

// Starts a program as start_program does, with `directory` on a fresh tmpfs of `bytes`
// bytes that only it sees; -1 with the reason in *why when that could not be made. Its files
// there are read through /proc/<pid>/root while it runs.
pid_t start_program_on_small_disk(const std::string& path, const std::vector<std::string>& args,
                                  const std::string& display_name, const std::string& root,
                                  const std::string& desktop, const std::string& directory,
                                  std::size_t bytes, std::string* why);

// Where a file of a process started on a small disk shows from outside its namespace.
std::string seen_by(pid_t pid, const std::string& path);

// For a program that runs inside the test's own process: from its making, the calling thread
// (and the processes it starts) see `directory` on a fresh tmpfs of `bytes` bytes, until the
// object goes and the disk with it.
class SmallDiskHere {
  public:
    SmallDiskHere(std::string directory, std::size_t bytes);
    ~SmallDiskHere();
    SmallDiskHere(const SmallDiskHere&) = delete;
    SmallDiskHere& operator=(const SmallDiskHere&) = delete;
    bool ok() const { return why_.empty(); }
    // Why the disk could not be made.
    const std::string& why() const { return why_; }

  private:
    std::string directory_;
    std::string why_;
};

} // namespace kvt::testing
