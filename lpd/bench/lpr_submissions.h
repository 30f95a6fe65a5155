// The submissions both LPD benchmarks time: a shell script that runs lpr once a job and prints
// the nanoseconds the loop took, and a sweeper that takes our printed jobs away as they land so
// that a printer's output piling up is not part of the figure.
#pragma once

#include "bench_run.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace lpdbench {

inline int job_count() {
    const char* value = std::getenv("LPD_BENCH_JOBS");
    return value ? std::max(1, std::atoi(value)) : 1000;
}

// lpr run by root sends from reserved ports, runs out of them within a thousand jobs and then
// waits seconds for one, which would throttle both servers alike: it runs as `nobody`, from a
// copy in `dir` (the peers cache may lie in a home that only root may enter). The copy's path,
// or empty when it could not be made.
inline std::string lpr_for_ordinary_user(const std::string& lpr, const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code failed;
    fs::create_directories(dir, failed);
    const std::string copy = dir + "/lpr";
    fs::copy_file(lpr, copy, fs::copy_options::overwrite_existing, failed);
    if (failed) return {};
    fs::permissions(dir, fs::perms::all, failed);
    fs::permissions(copy,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    failed);
    return failed ? std::string() : copy;
}

// `before` and `after` run outside the timed loop; lpr runs as `nobody`.
inline std::string submit_script(const std::string& lpr, int port, const std::string& job_file,
                                 const std::string& before = "", const std::string& after = "") {
    return "#!/bin/sh\n" + before + "start=$(date +%s%N)\n" + "i=0; while [ $i -lt " +
           std::to_string(job_count()) +
           " ]; do setpriv --reuid=nobody --regid=nogroup --clear-groups '" + lpr +
           "' -P lp@127.0.0.1%" + std::to_string(port) + " '" + job_file +
           "' || exit 1; i=$((i+1)); done\n" + "end=$(date +%s%N)\necho ELAPSED $((end-start))\n" +
           after;
}

// The script's timed seconds, or -1 (with the end of its output on stderr) when it failed.
inline double elapsed_seconds(const std::string& out) {
    size_t at = out.find("ELAPSED ");
    if (at == std::string::npos) {
        std::fprintf(stderr, "%s\n", out.substr(out.size() > 2000 ? out.size() - 2000 : 0).c_str());
        return -1;
    }
    return std::stod(out.substr(at + 8)) / 1e9;
}

// The iteration's figures; false (the benchmark marked failed) when the submissions failed.
inline bool report(benchmark::State& state, double seconds) {
    if (seconds <= 0) {
        state.SkipWithError("the submissions failed");
        return false;
    }
    state.SetIterationTime(seconds);
    state.counters["jobs_per_second"] = job_count() / seconds;
    return true;
}

class PrintedJobsSweeper {
  public:
    explicit PrintedJobsSweeper(std::string printed)
        : thread_([this, printed = std::move(printed)] {
              while (!done_) {
                  std::error_code ignored;
                  for (auto& entry : std::filesystem::directory_iterator(printed, ignored))
                      std::filesystem::remove(entry.path(), ignored);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~PrintedJobsSweeper() {
        done_ = true;
        thread_.join();
    }
    PrintedJobsSweeper(const PrintedJobsSweeper&) = delete;
    PrintedJobsSweeper& operator=(const PrintedJobsSweeper&) = delete;

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace lpdbench
