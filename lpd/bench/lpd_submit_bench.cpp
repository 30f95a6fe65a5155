// Jobs a second that LPRng's lpr gets through: 1,000 jobs of 10 KB submitted one after another
// on loopback to our command processor and print worker, and to LPRng's own lpd, in the same
// run. Both servers print what they receive (ours raw to the platform's file printer, whose
// files land in memory unless LPD_BENCH_PRINTED_ON_DISK is set; LPRng's to /dev/null). Then the
// same submissions to our server with printing paused and 0, 5,000 and 10,000 jobs already queued
// (filled by a scripted client), which shows whether receiving a job grows with the queue; and lpr
// to a server that does nothing, lpr's own limit. lpr runs as nobody; root is needed for the
// private /etc of LPRng's programs.
#include "lpr_submissions.h"
#include "lprng_peer.h"
#include "null_lpd_server.h"
#include "our_server.h"

#include "lpdcom32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace {

struct Bench : lpdbench::OurServer {
    std::unique_ptr<lpdtest::Lprng> peer;
    std::string job_file;
    std::string lpr; // a copy that nobody may run
    int our_port = 0, their_port = 0;
    int queued = 0; // jobs in our queue while printing is paused
};

Bench& bench() {
    static Bench b;
    return b;
}

// The submissions, timed inside the namespace so that only lpr's work is measured; seconds.
double submit_all(int port, const std::string& before = "", const std::string& after = "") {
    Bench& b = bench();
    std::string script = b.dir + "/submit.sh";
    std::ofstream(script) << lpdbench::submit_script(b.lpr, port, b.job_file, before, after);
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

// The same jobs in turns of 100, ours, then LPRng's, then a server that only acknowledges, so
// that all three meet the same load on a machine whose load moves within seconds: the rate of
// each over all its turns, what each server adds to a job over lpr's own time, and the ratio
// that lpr's own time allows at most.
void BM_ServersInTurns(benchmark::State& state) {
    Bench& b = bench();
    const lpdbench::NullLpdServer null_server;
    const int turns = std::max(1, lpdbench::job_count() / 100);
    auto batch = [&](const char* label, int port) {
        return "s=$(date +%s%N); j=0; while [ $j -lt 100 ]; do setpriv --reuid=nobody "
               "--regid=nogroup --clear-groups '" +
               b.lpr + "' -P lp@127.0.0.1%" + std::to_string(port) + " '" + b.job_file +
               "' || exit 1; j=$((j+1)); done; echo " + label + " $(( $(date +%s%N) - s ))\n";
    };
    std::string script = "#!/bin/sh\n'" + b.peer->sbin("lpd") +
                         "' -F </dev/null >/dev/null 2>&1 & LPD=$!\nsleep 1\nt=0; while [ $t -lt " +
                         std::to_string(turns) + " ]; do\n" + batch("OURS", b.our_port) +
                         batch("THEIRS", b.their_port) + batch("NULL", null_server.port()) +
                         "t=$((t+1)); done\nkill $LPD\n";
    const lpdbench::PrintedJobsSweeper sweeper(b.dir + "/root/printed");
    for (auto _ : state) {
        std::string path = b.dir + "/turns.sh";
        std::ofstream(path) << script;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        std::istringstream out(b.peer->run("'" + path + "'"));
        std::map<std::string, double> seconds;
        std::string label;
        double ns = 0;
        int batches = 0;
        while (out >> label) {
            if ((label == "OURS" || label == "THEIRS" || label == "NULL") && out >> ns) {
                seconds[label] += ns / 1e9;
                ++batches;
            }
        }
        const double ours = seconds["OURS"], theirs = seconds["THEIRS"], alone = seconds["NULL"];
        if (batches != 3 * turns || ours <= 0 || theirs <= 0 || alone <= 0) {
            state.SkipWithError("the submissions failed");
            return;
        }
        const double jobs = 100.0 * turns;
        state.SetIterationTime(ours + theirs);
        state.counters["ours_jobs_per_second"] = jobs / ours;
        state.counters["lprng_jobs_per_second"] = jobs / theirs;
        state.counters["ratio"] = theirs / ours;
        state.counters["ours_adds_ms"] = (ours - alone) / jobs * 1e3;
        state.counters["lprng_adds_ms"] = (theirs - alone) / jobs * 1e3;
        state.counters["lpr_alone_ms"] = alone / jobs * 1e3;
        // The ratio a server that cost nothing would reach against LPRng's: lpr's own time
        // bounds what any server can show through it.
        state.counters["ceiling"] = theirs / alone;
    }
}

// lpr against a server that costs nothing: lpr's own pace, which bounds both rows above.
void BM_NullServer(benchmark::State& state) {
    const lpdbench::NullLpdServer server;
    for (auto _ : state) lpdbench::report(state, submit_all(server.port()));
}

// The jobs in the worker's list, from its queue snapshot.
int queued_jobs() {
    HWND worker = bench().worker;
    LRESULT answer = SendMessageA(worker, LPD_QUEUE_STATUS, 0, 0);
    ATOM name = ATOM(answer & 0xFFFF);
    std::array<char, 64> mapping_name{};
    GlobalGetAtomNameA(name, mapping_name.data(), int(mapping_name.size()));
    int count = -1;
    if (HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, mapping_name.data())) {
        if (auto* view =
                static_cast<const int32_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4))) {
            count = *view;
            UnmapViewOfFile(view);
        }
        CloseHandle(mapping);
    }
    GlobalDeleteAtom(name);
    SendMessageA(worker, LPD_END_QUEUE_STATUS, 0, 0);
    return count;
}

int connect_loopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One 10 KB job as lpr sends it (control file first), by a scripted client that costs next to
// nothing, so that filling a queue takes no longer than the server needs.
bool submit_filler_job(int port, int number) {
    int fd = connect_loopback(port);
    if (fd < 0) return false;
    auto send_all = [fd](const std::string& bytes) {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    };
    auto acknowledged = [fd] {
        char byte = 1;
        return ::recv(fd, &byte, 1, 0) == 1 && byte == 0;
    };
    char client_job[8];
    std::snprintf(client_job, sizeof client_job, "%03d", number % 1000);
    const std::string df = std::string("dfA") + client_job + "filler";
    const std::string control = "Hfiller\nPfiller\nl" + df + "\nNjob.txt\n";
    const std::string data(10 * 1024, 'x');
    bool ok =
        send_all("\x02lp\n") && acknowledged() &&
        send_all("\x02" + std::to_string(control.size()) + " cfA" + client_job + "filler\n") &&
        acknowledged() && send_all(control + std::string(1, '\0')) && acknowledged() &&
        send_all("\x03" + std::to_string(data.size()) + " " + df + "\n") && acknowledged() &&
        send_all(data + std::string(1, '\0')) && acknowledged();
    ::close(fd);
    return ok;
}

// The same jobs from the scripted client, which costs next to nothing itself: our server's own
// pace, where lpr's own work bounds the figures above. (LPRng's lpd took about a second for
// each job from this client, a pace that says nothing of it with lpr, so it has no such row.)
double submit_scripted(int port) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < lpdbench::job_count(); ++i)
        if (!submit_filler_job(port, i)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OurServerScriptedClient(benchmark::State& state) {
    const lpdbench::PrintedJobsSweeper sweeper(bench().dir + "/root/printed");
    for (auto _ : state) lpdbench::report(state, submit_scripted(bench().our_port));
}

// The queue held at `target` jobs with printing paused: what printing left is waited for,
// then filler jobs are added.
bool hold_queue_at(int target) {
    Bench& b = bench();
    if (b.queued == 0) {
        for (int i = 0; i < 6000 && queued_jobs() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SendMessageA(b.worker, LPD_PRINT_QUEUED, 0, 0);
    }
    for (int i = b.queued; i < target; ++i) {
        if (!submit_filler_job(b.our_port, i)) {
            std::fprintf(stderr, "filler job %d was refused\n", i);
            return false;
        }
    }
    b.queued = std::max(b.queued, target);
    // The last job reaches the worker just after its client has its answer, and a snapshot
    // taken while a job is handed over fails: look again a little later.
    int listed = queued_jobs();
    for (int i = 0; i < 200 && listed != b.queued; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        listed = queued_jobs();
    }
    if (listed != b.queued) std::fprintf(stderr, "%d jobs listed, %d sent\n", listed, b.queued);
    return listed == b.queued;
}

void BM_OurServerWithQueuedJobs(benchmark::State& state) {
    for (auto _ : state) {
        if (!hold_queue_at(int(state.range(0)))) {
            state.SkipWithError("the queue could not be filled");
            return;
        }
        if (!lpdbench::report(state, submit_all(bench().our_port))) return;
        bench().queued += lpdbench::job_count();
        // The scripted client's figure at the same length, where lpr does not hide the server.
        double scripted = submit_scripted(bench().our_port);
        if (scripted > 0)
            state.counters["scripted_jobs_per_second"] = lpdbench::job_count() / scripted;
        bench().queued += lpdbench::job_count();
    }
}

BENCHMARK(BM_OurServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LprngServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NullServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServersInTurns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurServerScriptedClient)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurServerWithQueuedJobs)
    ->ArgName("queued")
    ->Arg(0)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool set_up(const char* program) {
    Bench& b = bench();
    if (!b.make_root("/tmp/lpd-bench-XXXXXX")) return false;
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
    b.lpr = lpdbench::lpr_for_ordinary_user(b.peer->bin("lpr"), b.dir + "/lpr-bin");
    if (b.lpr.empty()) return false;

    if (!b.start(b.our_port)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

void tear_down() {
    bench().stop();
}

} // namespace

int main(int argc, char** argv) {
    return lpdbench::run_benchmarks(set_up(argv[0]),
                                    "lpd_submit_bench: the servers could not be set up", argc, argv,
                                    tear_down);
}
