// How fast the print worker passes a raw job to its printer: a 100 MB job of printer data is
// received while printing is paused, then printing resumes and the time until the platform's
// file printer holds the whole job is taken. The file printer only writes to disk, so the figure
// is the worker's own pace.
#include "server_processes.h"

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

struct Bench {
    std::string dir;
    int port = 0;
    std::vector<HANDLE> processes;
    HWND worker = nullptr, server = nullptr;
};

Bench& bench() {
    static Bench b;
    return b;
}

HWND wait_for_window(const char* cls, const char* title) {
    for (int i = 0; i < 500; ++i) {
        if (HWND w = FindWindowA(cls, title)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

bool launch(const char* command_line) {
    const HANDLE process = lpdtest::start_process(command_line).handle;
    if (!process) return false;
    bench().processes.push_back(process);
    return true;
}

class Client {
  public:
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd_); }
    bool send(std::string_view bytes) const {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }
    bool acknowledged() const {
        char byte = 1;
        return ::recv(fd_, &byte, 1, 0) == 1 && byte == 0;
    }
    bool connected() const { return connected_; }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// One job of `job_bytes` printer data ("l" line), sent data file first.
bool submit_raw_job(int number) {
    Client client(bench().port);
    if (!client.connected() || !client.send("\x02lp\n") || !client.acknowledged()) return false;
    std::string df = "dfA" + std::to_string(number) + "bench";
    if (!client.send("\x03" + std::to_string(job_bytes) + " " + df + "\n") ||
        !client.acknowledged())
        return false;
    const std::string block(1 << 20, 'x');
    for (uint64_t sent = 0; sent < job_bytes; sent += block.size())
        if (!client.send(block)) return false;
    if (!client.send(std::string(1, '\0')) || !client.acknowledged()) return false;
    std::string control = "Hbench\nPbench\nl" + df + "\nNraw.bin\n";
    return client.send("\x02" + std::to_string(control.size()) + " cfA" + std::to_string(number) +
                       "bench\n") &&
           client.acknowledged() && client.send(control + std::string(1, '\0')) &&
           client.acknowledged();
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
    char pattern[] = "/tmp/lpd-raw-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    b.dir = pattern;
    ::setenv("KVT_ROOT", (b.dir + "/root").c_str(), 1);
    ::setenv("KVT_DESKTOP", (b.dir + "/desktop").c_str(), 1);
    ::setenv("KVT_DISPLAY", "headless", 1);
    std::filesystem::create_directories(b.dir + "/root/c/WINDOWS");
    std::filesystem::create_directories(b.dir + "/root/c/SPOOL/LP");
    std::filesystem::create_directories(b.dir + "/desktop");
    ::chmod((b.dir + "/desktop").c_str(), 0700);
    b.port = lpdtest::free_port();
    std::ofstream(b.dir + "/root/c/WINDOWS/KVTPRO.INI")
        << "[LPD Print Server]\nPort=" << b.port
        << "\nAliases=lp\n[lp]\nSpoolDirectory=C:\\SPOOL\\LP\nPassThru=1\n"
        << "Printer=Default Printer,winspool, [file:printed:]\n";
    if (!launch("LPDPRT32.EXE lp") || !(b.worker = wait_for_window(LPD_WORKER_CLASS, "lp")))
        return false;
    if (!launch("LPDCMD32.EXE") || !(b.server = wait_for_window(LPD_SERVER_CLASS, nullptr)))
        return false;
    for (int i = 0; i < 250; ++i) {
        // An unknown command ends the probe at once instead of leaving the server waiting.
        if (Client probe(b.port); probe.connected()) return probe.send("\x07");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void tear_down() {
    Bench& b = bench();
    if (b.server) SendMessageA(b.server, LPD_STOP, 1, 0);
    if (b.worker) SendMessageA(b.worker, LPD_STOP, 0, 0);
    for (HANDLE process : b.processes) {
        if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
        CloseHandle(process);
    }
    if (!b.dir.empty()) std::filesystem::remove_all(b.dir);
}

} // namespace

int main(int argc, char** argv) {
    if (!set_up()) {
        std::fprintf(stderr, "lpd_raw_print_bench: the server could not be set up\n");
        tear_down();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tear_down();
    return 0;
}
