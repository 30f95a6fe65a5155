// 1,000 jobs of 10 KB to LPRng's lpd on loopback: printed through the spooler on a port that
// the network provider connected (the print provider spools and sends each as an LPD job),
// against LPRng's own lpr sending the same file as often, in the same run and namespace. Each
// side has a queue of its own, so that neither scans the other's jobs.
#include "lprng_peer.h"

#include "win/kernel.h"
#include "win/spool.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// LPR_BENCH_JOBS shortens a run (for profiling); the figures are for 1,000.
const int jobs = getenv("LPR_BENCH_JOBS") ? atoi(getenv("LPR_BENCH_JOBS")) : 1000;
constexpr size_t job_size = 10 * 1024;

lpr_testing::LprngPeer* lpd = nullptr;
std::string job_file;

std::string document() {
    std::string data(job_size, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 95 + 32);
    return data;
}

void PrintProvider(benchmark::State& state) {
    std::string data = document();
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>("LPT1"), &printer, nullptr)) {
        state.SkipWithError("LPT1 does not open through the print provider");
        return;
    }
    int failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < jobs; ++i) {
            DOC_INFO_1A doc{const_cast<LPSTR>("bench"), nullptr, const_cast<LPSTR>("RAW")};
            StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
            DWORD written = 0;
            WritePrinter(printer, data.data(), DWORD(data.size()), &written);
            EndDocPrinter(printer);
            if (GetLastError() != 0) ++failed;
        }
    }
    ClosePrinter(printer);
    state.SetItemsProcessed(state.iterations() * jobs);
    state.counters["failed"] = failed;
}

void LprngLpr(benchmark::State& state) {
    for (auto _ : state) {
        std::string loop = "i=0; while [ $i -lt " + std::to_string(jobs) +
                           " ]; do $LPRNG/usr/bin/lpr -Plpr@localhost -Jbench " + job_file +
                           " || exit 1; i=$((i+1)); done";
        if (lpd->run_shell(loop) != 0) state.SkipWithError("lpr failed");
    }
    state.SetItemsProcessed(state.iterations() * jobs);
}

BENCHMARK(PrintProvider)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(LprngLpr)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

bool private_network() {
    if (unshare(CLONE_NEWNET) != 0) return false;
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    close(s);
    return up;
}

void set_value(const char* path, const char* name, const char* value) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   DWORD(strlen(value) + 1));
    RegCloseKey(key);
}

} // namespace

int main(int argc, char** argv) {
    std::string why;
    std::string root = lpr_testing::find_lprng(why);
    if (root.empty() || geteuid() != 0 || !private_network()) {
        fprintf(stderr, "skipped: %s\n",
                root.empty() ? why.c_str() : "needs root and a network namespace of its own");
        return 0;
    }
    char pattern[] = "/tmp/lpr-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/root/c/WINDOWS");
    std::filesystem::create_directories(dir + "/desktop");
    setenv("KVT_ROOT", (dir + "/root").c_str(), 1);
    setenv("KVT_DESKTOP", (dir + "/desktop").c_str(), 1);
    setenv("KVT_DISPLAY", "headless", 1);
    std::ofstream(dir + "/root/c/WINDOWS/KVTPRO.INI")
        << "[KVTNetwork]\r\nLPT1:=\\\\localhost\\raw\r\n[Host-localhost]\r\nPrinters=raw lpr\r\n";
    job_file = dir + "/job.txt";
    std::ofstream(job_file, std::ios::binary) << document();
    chmod(dir.c_str(), 0755);

    // LPRng's lpr takes a reserved port per job without address reuse: after about 510 jobs
    // within a minute every port from 512 to 1023 waits out its last connection and lpr stops.
    // It sends from unprivileged ports here; the print provider keeps to 721-1023.
    lpr_testing::LprngPeer peer(root, {"lpr"}, "originate_port=1024 65535\n");
    if (!peer.running()) {
        fprintf(stderr, "LPRng's lpd did not start\n");
        return 1;
    }
    lpd = &peer;
    set_value("System\\CurrentControlSet\\Control\\NetworkProvider\\Order", "ProviderOrder",
              "KVTLPR");
    set_value("System\\CurrentControlSet\\Services\\KVTLPR\\NetworkProvider", "ProviderPath",
              "KVTLPR.DLL");
    HMODULE np = LoadLibraryA("KVTLPR.DLL");
    auto caps = reinterpret_cast<DWORD(WINAPI*)(DWORD)>(GetProcAddress(np, MAKEINTRESOURCEA(13)));
    if (!caps || caps(3) != 0x00060000) return 1;
    SetCurrentDirectoryA("C:\\");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fprintf(stderr, "jobs waiting: %zu from the print provider, %zu from lpr\n",
            peer.spool_files("df", "raw").size(), peer.spool_files("df", "lpr").size());
    lpd = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
