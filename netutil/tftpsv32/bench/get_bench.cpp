// A 100 MB get by Debian's tftp-hpa client from this server and from Debian's tftpd-hpa in
// the same run, on loopback, taking turns: the client and the file are the same, only the
// server differs.
#include "../tests/tftp_peer.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tftp_test;

namespace {

constexpr size_t file_size = 100u << 20;

struct Setup {
    std::string directory;
    std::string work;
    Setup() {
        char pattern[] = "/tmp/kvt-tftp-bench-XXXXXX";
        work = ::mkdtemp(pattern) ? pattern : "";
        ::setenv("KVT_ROOT", (work + "/root").c_str(), 1);
        ::setenv("KVT_DESKTOP", (work + "/desktop").c_str(), 1);
        ::setenv("KVT_DISPLAY", "headless", 1);
        directory = make_served_directory();
        write_file(directory + "/big", random_bytes(file_size, 11));
    }
    ~Setup() {
        std::filesystem::remove_all(directory);
        std::filesystem::remove_all(work);
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

bool get_once(uint16_t port) {
    const std::string target = setup().work + "/got";
    const bool ok = run_command("/usr/bin/tftp 127.0.0.1 " + std::to_string(port) +
                                    " -m binary -c get big " + target,
                                120) == 0 &&
                    std::filesystem::file_size(target) == file_size;
    std::filesystem::remove(target);
    return ok;
}

pid_t start_debian_server(uint16_t port) {
    pid_t daemon = ::fork();
    if (daemon == 0) {
        const std::string address = "127.0.0.1:" + std::to_string(port);
        ::execl("/usr/sbin/in.tftpd", "in.tftpd", "-L", "-s", setup().directory.c_str(), "-a",
                address.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return daemon;
}

double timed_get(uint16_t port, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = get_once(port) && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two servers take turns, one get each per iteration, so that a busy machine slows both
// alike; the counters give each one's throughput over all its gets.
void AlternatingGets(benchmark::State& state) {
    if (!tool_present("/usr/sbin/in.tftpd") || !tool_present("/usr/bin/tftp")) {
        state.SkipWithError("tftpd-hpa or tftp-hpa is not installed");
        return;
    }
    Server ours(setup().directory);
    const uint16_t debian_port = free_udp_port();
    const pid_t debian = start_debian_server(debian_port);
    double ours_seconds = 0, debian_seconds = 0;
    bool ok = true;
    for (auto _ : state) {
        if (!ours.wait_listening()) state.SkipWithError("the server does not listen");
        ours_seconds += timed_get(ours.port(), ok);
        debian_seconds += timed_get(debian_port, ok);
    }
    if (!ok) state.SkipWithError("a get failed");
    const double megabytes = double(state.iterations()) * double(file_size) / 1e6;
    state.counters["ours_MBps"] = megabytes / ours_seconds;
    state.counters["tftpd_hpa_MBps"] = megabytes / debian_seconds;
    state.counters["ratio"] = debian_seconds / ours_seconds;
    ::kill(debian, SIGTERM);
    ::waitpid(debian, nullptr, 0);
}

BENCHMARK(AlternatingGets)->Unit(benchmark::kSecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
