// Jobs a second that LPRng's lpr gets through: 1,000 jobs of 10 KB submitted one after another
// on loopback to our command processor and print worker, and to LPRng's own lpd, in the same
// run. Both servers print what they receive (ours raw to the platform's file printer, LPRng's to
// /dev/null). Needs root for the private /etc of LPRng's programs.
#include "lprng_peer.h"

#include "lpdcom32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace {

int job_count() {
    const char* value = std::getenv("LPD_BENCH_JOBS");
    return value ? std::max(1, std::atoi(value)) : 1000;
}

int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

struct Bench {
    std::string dir;
    std::unique_ptr<lpdtest::Lprng> peer;
    std::string job_file;
    int our_port = 0, their_port = 0;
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
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    std::string line = command_line;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return false;
    CloseHandle(started.hThread);
    bench().processes.push_back(started.hProcess);
    return true;
}

// The submissions, timed inside the namespace so that only lpr's work is measured; seconds.
double submit_all(int port, const std::string& before = "", const std::string& after = "") {
    Bench& b = bench();
    std::string script = b.dir + "/submit.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                          << before << "start=$(date +%s%N)\n"
                          << "i=0; while [ $i -lt " << job_count() << " ]; do '"
                          << b.peer->bin("lpr") << "' -P lp@127.0.0.1%" << port << " '"
                          << b.job_file << "' || exit 1; i=$((i+1)); done\n"
                          << "end=$(date +%s%N)\necho ELAPSED $((end-start))\n"
                          << after;
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::string out = b.peer->run("'" + script + "'");
    size_t at = out.find("ELAPSED ");
    if (at == std::string::npos) {
        std::fprintf(stderr, "%s\n", out.substr(out.size() > 2000 ? out.size() - 2000 : 0).c_str());
        return -1;
    }
    return std::stod(out.substr(at + 8)) / 1e9;
}

void report(benchmark::State& state, double seconds) {
    if (seconds <= 0) {
        state.SkipWithError("the submissions failed");
        return;
    }
    state.SetIterationTime(seconds);
    state.counters["jobs_per_second"] = job_count() / seconds;
}

// LPRng's lpd prints to /dev/null; our printed jobs are taken away as they land, so that
// neither server pays for a printer's output piling up.
void BM_OurServer(benchmark::State& state) {
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        std::string printed = bench().dir + "/root/printed";
        while (!done) {
            std::error_code ignored;
            for (auto& entry : std::filesystem::directory_iterator(printed, ignored))
                std::filesystem::remove(entry.path(), ignored);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (auto _ : state) report(state, submit_all(bench().our_port));
    done = true;
    consumer.join();
}

void BM_LprngServer(benchmark::State& state) {
    Bench& b = bench();
    std::string start_lpd =
        "'" + b.peer->sbin("lpd") + "' -F </dev/null >/dev/null 2>&1 & LPD=$!\nsleep 1\n";
    for (auto _ : state) report(state, submit_all(b.their_port, start_lpd, "kill $LPD\n"));
}

BENCHMARK(BM_OurServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LprngServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

bool set_up(const char* program) {
    Bench& b = bench();
    char pattern[] = "/tmp/lpd-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    b.dir = pattern;
    ::setenv("KVT_ROOT", (b.dir + "/root").c_str(), 1);
    ::setenv("KVT_DESKTOP", (b.dir + "/desktop").c_str(), 1);
    ::setenv("KVT_DISPLAY", "headless", 1);
    std::filesystem::create_directories(b.dir + "/root/c/WINDOWS");
    std::filesystem::create_directories(b.dir + "/root/c/SPOOL/LP");
    std::filesystem::create_directories(b.dir + "/desktop");
    ::chmod((b.dir + "/desktop").c_str(), 0700);
    b.our_port = free_port();
    b.their_port = free_port();
    b.peer = std::make_unique<lpdtest::Lprng>(b.dir + "/lprng");
    if (!b.peer->why_not().empty()) {
        std::fprintf(stderr, "%s\n", b.peer->why_not().c_str());
        return false;
    }
    std::string spool = b.dir + "/lprng/spool";
    std::filesystem::create_directories(spool);
    std::filesystem::permissions(b.dir, std::filesystem::perms::all);
    std::filesystem::permissions(b.dir + "/lprng", std::filesystem::perms::all);
    std::filesystem::permissions(spool, std::filesystem::perms::all);
    b.peer->write("etc/lprng/lpd.conf",
                  "originate_port=\nlpd_listen_port=" + std::to_string(b.their_port) +
                      "\nlockfile=" + b.dir + "/lprng/lpd\nunix_socket_path=" + b.dir +
                      "/lprng/socket\n");
    b.peer->write("etc/printcap", "lp:sd=" + spool + ":lp=/dev/null:sh:mx=0\n");
    b.job_file = b.dir + "/job.txt";
    std::ofstream(b.job_file) << std::string(10 * 1024, 'x');

    std::ofstream(b.dir + "/root/c/WINDOWS/KVTPRO.INI")
        << "[LPD Print Server]\nPort=" << b.our_port
        << "\nAliases=lp\n[lp]\nSpoolDirectory=C:\\SPOOL\\LP\nPassThru=1\n"
        << "Printer=Default Printer,winspool, [file:printed:]\n";
    if (!launch("LPDPRT32.EXE lp") || !(b.worker = wait_for_window(LPD_WORKER_CLASS, "lp")))
        return false;
    if (!launch("LPDCMD32.EXE") || !(b.server = wait_for_window(LPD_SERVER_CLASS, nullptr)))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

void tear_down() {
    Bench& b = bench();
    if (b.server) SendMessageA(b.server, LPD_STOP, 1, 0);
    if (b.worker) SendMessageA(b.worker, LPD_STOP, 0, 0);
    for (HANDLE process : b.processes) {
        if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
        CloseHandle(process);
    }
    std::filesystem::remove_all(b.dir);
}

} // namespace

int main(int argc, char** argv) {
    if (!set_up(argv[0])) {
        std::fprintf(stderr, "lpd_submit_bench: the servers could not be set up\n");
        tear_down();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tear_down();
    return 0;
}
