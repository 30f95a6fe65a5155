// RCopy local to local against cp in the same run: one 1 GiB file, and a tree of 20,000
// small files; and for the tree, the system calls RCopy makes made by a bare loop, which is
// the most any code making them could reach. The data lives in a temporary root of the
// benchmark's own and goes with it.
#include "bare_calls_copy.h"
#include "volsw32.h"
#include "win/kernel.h"

#include "testing/private_root.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t large_size = size_t(1) << 30;
constexpr int tree_directories = 20;
constexpr int files_per_directory = 1000;
constexpr size_t small_size = 1024;

std::string drive_c; // Linux path of drive C:

int WINAPI go_on(LPARAM, int, LPARAM, LPARAM) {
    return 0;
}

// The large file is made by the first benchmark that needs it.
void make_large_file() {
    static bool made = false;
    if (made) return;
    made = true;
    fs::create_directories(drive_c + "/big");
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 2654435761u >> 13);
    std::ofstream out(drive_c + "/big/large.bin", std::ios::binary);
    for (size_t written = 0; written < large_size; written += block.size()) {
        block[written / block.size() % block.size()] ^= 1; // no two blocks alike
        out.write(block.data(), std::streamsize(block.size()));
    }
}

void make_tree() {
    std::string small(small_size, 's');
    for (int d = 0; d < tree_directories; ++d) {
        std::string dir = drive_c + "/tree/small/d" + std::to_string(d);
        fs::create_directories(dir);
        for (int f = 0; f < files_per_directory; ++f)
            std::ofstream(dir + "/f" + std::to_string(f) + ".dat", std::ios::binary) << small;
    }
}

HGLOBAL open_local(const char* directory) {
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_LOCAL;
    info.bOSType = FSOS_WIN95;
    HGLOBAL volume = nullptr;
    if (FSOpen(&volume, "bench", "", "", "C:\\", &info) < 0) return nullptr;
    HGLOBAL path = GlobalAlloc(GMEM_MOVEABLE, std::strlen(directory) + 1);
    std::memcpy(GlobalLock(path), directory, std::strlen(directory) + 1);
    GlobalUnlock(path);
    ChDir(path, volume);
    GlobalFree(path);
    return volume;
}

// "\\big" as the Linux path below drive C:.
std::string source_linux(const char* dos) {
    std::string out(dos);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Processor time in user and system mode, in seconds.
struct ProcessorTime {
    double user = 0, system = 0;
};

double seconds_of(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

ProcessorTime thread_time() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return {seconds_of(usage.ru_utime), seconds_of(usage.ru_stime)};
}

// The processor time cp took.
ProcessorTime run_cp(const std::string& from, const std::string& to) {
    pid_t child = ::fork();
    if (child == 0) {
        ::execlp("cp", "cp", "-r", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return {seconds_of(usage.ru_utime), seconds_of(usage.ru_stime)};
}

void reset_destination() {
    fs::remove_all(drive_c + "/out");
    fs::create_directories(drive_c + "/out");
    ::sync();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration copies with cp and with ours one after the other, so that both see the
// same load on a shared machine; the counters give both rates and their ratio, and the
// median of the iterations' own ratios, which one iteration disturbed by a neighbour's burst
// of work does not move. ours returns false when its copy failed.
void compare_with_cp(benchmark::State& state, const std::string& cp_source, double units,
                     const char* unit, const std::function<bool()>& ours) {
    reset_destination();
    double cp_time = 0, ours_time = 0;
    ProcessorTime cp_processor, ours_processor;
    std::vector<double> ratios;
    for (auto _ : state) {
        state.PauseTiming();
        reset_destination();
        auto start = std::chrono::steady_clock::now();
        const ProcessorTime cp_used = run_cp(cp_source, drive_c + "/out/");
        const double cp_seconds = seconds_since(start);
        cp_processor.user += cp_used.user;
        cp_processor.system += cp_used.system;
        cp_time += cp_seconds;
        reset_destination();
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        const ProcessorTime before = thread_time();
        const bool copied = ours();
        const ProcessorTime after = thread_time();
        const double ours_seconds = seconds_since(start);
        ours_processor.user += after.user - before.user;
        ours_processor.system += after.system - before.system;
        ours_time += ours_seconds;
        ratios.push_back(cp_seconds / ours_seconds);
        if (!copied) {
            state.SkipWithError("the copy failed");
            break;
        }
    }
    double n = double(state.iterations());
    state.counters[std::string("rcopy_") + unit] = units * n / ours_time;
    state.counters[std::string("cp_") + unit] = units * n / cp_time;
    state.counters["rcopy_vs_cp"] = cp_time / ours_time;
    // Processor time a unit (a file, a megabyte), in microseconds: the own code's share is the
    // user time, the system's the rest.
    const double per_unit = 1e6 / (units * n);
    state.counters["rcopy_user_us"] = ours_processor.user * per_unit;
    state.counters["rcopy_system_us"] = ours_processor.system * per_unit;
    state.counters["cp_user_us"] = cp_processor.user * per_unit;
    state.counters["cp_system_us"] = cp_processor.system * per_unit;
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        state.counters["median_rcopy_vs_cp"] = ratios[ratios.size() / 2];
    }
}

void compare(benchmark::State& state, const char* source, const char* name, int flags, double units,
             const char* unit) {
    reset_destination(); // the destination volume opens in it
    HGLOBAL from = open_local(source);
    HGLOBAL to = open_local("\\out");
    HGLOBAL names = nullptr;
    AddNameToList(&names, name, flags ? FSNAME_DIRECTORY : FSNAME_FILE);
    compare_with_cp(state, drive_c + source_linux(source) + "/" + name, units, unit,
                    [&] { return RCopy(names, from, to, flags, 0, go_on) == 0; });
    DeleteNameList(names);
    FSClose(from);
    FSClose(to);
}

void LargeFile(benchmark::State& state) {
    make_large_file();
    compare(state, "\\big", "large.bin", 0, double(large_size) / 1e6, "MBps");
}
void SmallTree(benchmark::State& state) {
    compare(state, "\\tree", "small", RCOPY_RECURSIVE,
            double(tree_directories * files_per_directory), "files_per_s");
}

// The tree by a bare loop of RCopy's system calls: with the share-mode locks and the
// directory checks (arg 1), the most the layer's design allows; without them (arg 0), what
// is left of cp's own calls.
void SmallTreeBareCalls(benchmark::State& state) {
    const std::string source = drive_c + "/tree/small";
    const std::string table = drive_c + "/bare-calls-share-table";
    const bool share_and_checks = state.range(0) != 0;
    compare_with_cp(state, source, double(tree_directories * files_per_directory), "files_per_s",
                    [&] {
                        return volsw32_bench::bare_calls_copy(source, drive_c + "/out/small", table,
                                                              share_and_checks);
                    });
}

BENCHMARK(LargeFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(SmallTree)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(SmallTreeBareCalls)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // A root and desktop of the benchmark's own; the data goes with them.
    const kvt::testing::PrivateRoot root("volsw32-bench");
    if (root.dir().empty()) return 1;
    drive_c = root.drive_c();
    make_tree();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
