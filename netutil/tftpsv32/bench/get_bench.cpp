// A 100 MB get by Debian's tftp-hpa client from this server and from Debian's tftpd-hpa in
// the same run, on loopback: the client and the file are the same, only the server differs.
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

void OurServer(benchmark::State& state) {
    Server server(setup().directory);
    for (auto _ : state) {
        state.PauseTiming();
        if (!server.wait_listening()) state.SkipWithError("the server does not listen");
        state.ResumeTiming();
        if (!get_once(server.port())) state.SkipWithError("the get failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_size));
}

void DebianTftpdHpa(benchmark::State& state) {
    if (!tool_present("/usr/sbin/in.tftpd")) {
        state.SkipWithError("tftpd-hpa is not installed");
        return;
    }
    const uint16_t port = free_udp_port();
    pid_t daemon = ::fork();
    if (daemon == 0) {
        const std::string address = "127.0.0.1:" + std::to_string(port);
        ::execl("/usr/sbin/in.tftpd", "in.tftpd", "-L", "-s", setup().directory.c_str(), "-a",
                address.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (auto _ : state)
        if (!get_once(port)) state.SkipWithError("the get failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_size));
    ::kill(daemon, SIGTERM);
    ::waitpid(daemon, nullptr, 0);
}

BENCHMARK(OurServer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(DebianTftpdHpa)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
