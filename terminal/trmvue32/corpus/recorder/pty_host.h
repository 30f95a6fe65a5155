// PtyHost: a program run under a pseudo-terminal of a given size, with its output read in
// chunks and keys written to it; the child is ended by its id when the host goes.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace trmvue32 {

class PtyHost {
  public:
    PtyHost() = default;
    ~PtyHost();
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    // Starts argv[0] (looked up on PATH) with TERM set; false when the pty or the child fails.
    bool start(const std::vector<std::string>& argv, std::string_view term, int rows, int columns);
    bool write_keys(std::string_view keys);
    // Reads until nothing has arrived for `idle` (once something arrived, or from the start
    // when `need_output` is false) or `limit` has passed; each chunk goes to `on_chunk` as it
    // comes. False once the child has closed its side.
    bool read_until_idle(std::chrono::milliseconds idle, std::chrono::milliseconds limit,
                         bool need_output, const std::function<void(std::string_view)>& on_chunk);
    void stop();

  private:
    int master_ = -1;
    pid_t child_ = -1;
};

} // namespace trmvue32
