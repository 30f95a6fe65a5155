// How fast the print worker passes a raw job to its printer: a 100 MB job of printer data is
// received while printing is paused, then printing resumes and the time until the platform's
// file printer holds the whole job is taken. The file printer only writes to disk, so the figure
// is the worker's own pace.
#include "bench_run.h"
#include "lpd_client.h"
#include "our_server.h"

#include "lpdcom32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr uint64_t job_bytes = 100ull << 20;

struct Bench : lpdbench::OurServer {
    int port = 0;
};

Bench& bench() {
    static Bench b;
    return b;
}

using lpdtest::Client;

// One job of `job_bytes` printer data ("l" line), sent data file first.
bool submit_raw_job(int number) {
    Client client(bench().port, 0);
    if (!client.connected() || !client.send("\x02lp\n") || !client.acknowledged(30000))
        return false;
    std::string df = "dfA" + std::to_string(number) + "bench";
    if (!client.send("\x03" + std::to_string(job_bytes) + " " + df + "\n") ||
        !client.acknowledged(30000))
        return false;
    const std::string block(1 << 20, 'x');
    for (uint64_t sent = 0; sent < job_bytes; sent += block.size())
        if (!client.send(block)) return false;
    if (!client.send(std::string(1, '\0')) || !client.acknowledged(30000)) return false;
    std::string control = "Hbench\nPbench\nl" + df + "\nNraw.bin\n";
    return client.send("\x02" + std::to_string(control.size()) + " cfA" + std::to_string(number) +
                       "bench\n") &&
           client.acknowledged(30000) && client.send(control + std::string(1, '\0')) &&
           client.acknowledged(30000);
}

// Whether the printer's directory holds the whole job (a Ctrl-D may follow the data).
bool printed_whole_job(const std::string& printed) {
    std::error_code ignored;
    for (auto& entry : std::filesystem::directory_iterator(printed, ignored))
        if (entry.file_size(ignored) >= job_bytes) return true;
    return false;
}

void BM_RawJobToFilePrinter(benchmark::State& state) {
    Bench& b = bench();
    const std::string printed = b.dir + "/root/printed";
    int number = 1;
    for (auto _ : state) {
        std::filesystem::remove_all(printed);
        std::filesystem::create_directories(printed);
        SendMessageA(b.worker, LPD_PRINT_QUEUED, 0, 0);
        if (!submit_raw_job(number++)) {
            state.SkipWithError("the job was not accepted");
            return;
        }
        auto start = std::chrono::steady_clock::now();
        SendMessageA(b.worker, LPD_PRINT_QUEUED, 1, 0);
        PostMessageA(b.worker, WM_NULL, 0, 0);
        // A bounded wait: two minutes is 0.8 MB/s, far below any sound figure.
        while (!printed_whole_job(printed)) {
            if (std::chrono::steady_clock::now() - start > std::chrono::minutes(2)) {
                state.SkipWithError("the job was not printed within two minutes");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        state.counters["MB_per_second"] = double(job_bytes) / (1 << 20) / took.count();
    }
}

BENCHMARK(BM_RawJobToFilePrinter)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

bool set_up() {
    Bench& b = bench();
    if (!b.make_root("/tmp/lpd-raw-bench-XXXXXX")) return false;
    b.port = lpdtest::free_port();
    if (!b.start(b.port)) return false;
    for (int i = 0; i < 250; ++i) {
        // An unknown command ends the probe at once instead of leaving the server waiting.
        if (Client probe(b.port, 0); probe.connected()) return probe.send("\x07");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void tear_down() {
    bench().stop();
}

} // namespace

int main(int argc, char** argv) {
    return lpdbench::run_benchmarks(set_up(), "lpd_raw_print_bench: the server could not be set up",
                                    argc, argv, tear_down);
}
