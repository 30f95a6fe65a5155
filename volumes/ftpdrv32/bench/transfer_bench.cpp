// A 1 GiB binary file downloaded from and uploaded to Debian's vsftpd on loopback through the
// FTP driver and the copy engine, against curl on the same server in the same run, both in
// active mode (the driver sends PORT; curl -P -) and both in passive mode (the driver's
// SupportPasv setting; curl's default). The data lives in a temporary root of the benchmark's
// own and goes with it.
#include "../tests/vsftpd_peer.h"

#include "volsw32.h"
#include "win/kernel.h"

#include "testing/private_root.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLargeSize = std::size_t(1) << 30;

std::string drive_c; // Linux path of drive C:
std::unique_ptr<ftp_test::VsftpdPeer> server;

int WINAPI go_on(LPARAM, int, LPARAM, LPARAM) {
    return 0;
}

void make_large_file(const std::string& path) {
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = char(i * 2654435761u >> 13);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < kLargeSize; written += block.size()) {
        block[written / block.size() % block.size()] ^= 1; // no two blocks alike
        out.write(block.data(), std::streamsize(block.size()));
    }
}

HGLOBAL text(const char* value) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(value) + 1);
    std::memcpy(GlobalLock(block), value, std::strlen(value) + 1);
    GlobalUnlock(block);
    return block;
}

void change_directory(HGLOBAL volume, const char* directory) {
    HGLOBAL path = text(directory);
    ChDir(path, volume);
    GlobalFree(path);
}

HGLOBAL open_local(const char* directory) {
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_LOCAL;
    info.bOSType = FSOS_WIN95;
    HGLOBAL volume = nullptr;
    if (FSOpen(&volume, "bench", "", "", "C:\\", &info) < 0) return nullptr;
    change_directory(volume, directory);
    return volume;
}

// The suite's settings file, which holds the driver's choice of passive mode.
void choose_passive(bool passive) {
    fs::create_directories(drive_c + "/WINDOWS");
    std::ofstream(drive_c + "/WINDOWS/KVTPRO.INI", std::ios::binary)
        << "[FTP_Protocol]\r\nSupportPasv=" << (passive ? 1 : 0) << "\r\n";
}

HGLOBAL open_ftp(const char* directory) {
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_FTP;
    info.bOSType = FSOS_AUTODETECT;
    info.dwOptions = FTPOPT_SELECTPORT | FTPOPT_PARSEDIRS;
    info.wControlPort = server->port();
    HGLOBAL volume = nullptr;
    if (FSOpen(&volume, "127.0.0.1", "anonymous", "bench@", nullptr, &info) != 0) return nullptr;
    change_directory(volume, directory);
    return volume;
}

bool run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string url(const std::string& path) {
    return "ftp://127.0.0.1:" + std::to_string(server->port()) + "/" + path;
}

void remove_outputs() {
    std::error_code ignored;
    fs::remove(drive_c + "/out/large.bin", ignored);
    fs::remove(drive_c + "/out/curl.bin", ignored);
    fs::remove(server->root() + "/incoming/large.bin", ignored);
    fs::remove(server->root() + "/incoming/curl.bin", ignored);
    ::sync();
}

// Each iteration moves the file with curl and with the copy engine one after the other, so
// that both see the same load on a shared machine; the counters give both rates and their
// ratio.
void compare(benchmark::State& state, bool download, bool passive) {
    if (!server || !server->available()) {
        state.SkipWithError("vsftpd is not available");
        return;
    }
    choose_passive(passive);
    HGLOBAL local = open_local(download ? "\\out" : "\\big");
    HGLOBAL remote = open_ftp(download ? "/" : "/incoming");
    if (!local || !remote) {
        state.SkipWithError("a volume did not open");
        return;
    }
    double curl_time = 0, driver_time = 0;
    for (auto _ : state) {
        state.PauseTiming();
        remove_outputs();
        auto start = std::chrono::steady_clock::now();
        std::vector<std::string> curl = {"curl", "-s"};
        if (!passive) curl.insert(curl.end(), {"-P", "-"});
        if (download)
            curl.insert(curl.end(), {"-o", drive_c + "/out/curl.bin", url("large.bin")});
        else
            curl.insert(curl.end(), {"-T", drive_c + "/big/large.bin", url("incoming/curl.bin")});
        const bool curl_ok = run(curl);
        curl_time += seconds_since(start);
        if (!curl_ok) {
            state.SkipWithError("curl failed");
            break;
        }
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        const int result = download
                               ? CopyOneFile(remote, local, "large.bin", "large.bin", 0, 0, go_on)
                               : CopyOneFile(local, remote, "large.bin", "large.bin", 0, 0, go_on);
        driver_time += seconds_since(start);
        if (result != 0) {
            state.SkipWithError("the copy failed");
            break;
        }
    }
    const double n = double(state.iterations());
    const double megabytes = double(kLargeSize) / 1e6;
    state.counters["driver_MBps"] = megabytes * n / driver_time;
    state.counters["curl_MBps"] = megabytes * n / curl_time;
    state.counters["driver_vs_curl"] = curl_time / driver_time;
    remove_outputs();
    FSClose(remote);
    FSClose(local);
}

void Download(benchmark::State& state) {
    compare(state, true, false);
}
void Upload(benchmark::State& state) {
    compare(state, false, false);
}
void PassiveDownload(benchmark::State& state) {
    compare(state, true, true);
}
void PassiveUpload(benchmark::State& state) {
    compare(state, false, true);
}

BENCHMARK(Download)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Upload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(PassiveDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(PassiveUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const kvt::testing::PrivateRoot root("ftpdrv32-bench");
    if (root.dir().empty()) return 1;
    const std::string& dir = root.dir();
    drive_c = root.drive_c();
    fs::create_directories(drive_c + "/big");
    fs::create_directories(drive_c + "/out");
    server = std::make_unique<ftp_test::VsftpdPeer>(dir);
    if (server->available()) {
        // One file serves both ways: the server's copy and the local source are one inode.
        const std::string served = server->root() + "/large.bin";
        make_large_file(served);
        ::chmod(served.c_str(), 0644);
        fs::create_hard_link(served, drive_c + "/big/large.bin");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.reset();
    return 0;
}
