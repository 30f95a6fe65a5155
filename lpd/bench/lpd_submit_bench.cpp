// Jobs a second that LPRng's lpr gets through: 1,000 jobs of 10 KB submitted one after another
// on loopback to our command processor and print worker, and to LPRng's own lpd, in the same
// run. Both servers print what they receive (ours raw to the platform's file printer, LPRng's to
// /dev/null). Needs root for the private /etc of LPRng's programs.
#include "lpr_submissions.h"
#include "lprng_peer.h"
#include "server_processes.h"

#include "lpdcom32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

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
    const HANDLE process = lpdtest::start_process(command_line).handle;
    if (!process) return false;
    bench().processes.push_back(process);
    return true;
}

// The submissions, timed inside the namespace so that only lpr's work is measured; seconds.
double submit_all(int port, const std::string& before = "", const std::string& after = "") {
    Bench& b = bench();
    std::string script = b.dir + "/submit.sh";
    std::ofstream(script) << lpdbench::submit_script(b.peer->bin("lpr"), port, b.job_file, before,
                                                     after);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::string out = b.peer->run("'" + script + "'");
    return lpdbench::elapsed_seconds(out);
}

// LPRng's lpd prints to /dev/null; our printed jobs are taken away as they land, so that
// neither server pays for a printer's output piling up.
void BM_OurServer(benchmark::State& state) {
    const lpdbench::PrintedJobsSweeper sweeper(bench().dir + "/root/printed");
    for (auto _ : state) lpdbench::report(state, submit_all(bench().our_port));
}

void BM_LprngServer(benchmark::State& state) {
    Bench& b = bench();
    std::string start_lpd =
        "'" + b.peer->sbin("lpd") + "' -F </dev/null >/dev/null 2>&1 & LPD=$!\nsleep 1\n";
    for (auto _ : state)
        lpdbench::report(state, submit_all(b.their_port, start_lpd, "kill $LPD\n"));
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
    b.our_port = lpdtest::free_port();
    b.their_port = lpdtest::free_port();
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
    return lpdbench::run_benchmarks(set_up(argv[0]),
                                    "lpd_submit_bench: the servers could not be set up", argc, argv,
                                    tear_down);
}
