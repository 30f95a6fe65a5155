// A display's listing read and sorted: a local directory of 100,000 files, and a 20,000-entry
// FTP listing from vsftpd on loopback. Both run through RefreshEntries as a display's refresh
// does: the bounded read, the index and the sort. The data lives in a temporary root of the
// benchmark's own and goes with it.
#include "display.h"
#include "listing_names.h"
#include "program_state.h"
#include "vsftpd_peer.h"

#include "testing/dialog_answer.h"
#include "testing/private_root.h"
#include "win/kernel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string base_dir;

HGLOBAL text_block(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
}

void make_files(const fs::path& dir, int count) {
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) std::ofstream(dir / zlkfmg32::listing_file_name(i, count));
}

void refresh_once(benchmark::State& state, HGLOBAL hFS, const std::string& path) {
    HGLOBAL hPath = text_block(path);
    for (auto _ : state) {
        DISPLAY_STATE display{};
        const int count = RefreshEntries(hFS, &display, hPath);
        if (count < 0) {
            state.SkipWithError("the listing could not be read");
            break;
        }
        benchmark::DoNotOptimize(display.entry_index);
        state.counters["entries_read"] = count;
        state.counters["entries_kept"] = EntryArrayCount(display.entries);
        FreeDisplayEntries(&display);
    }
    GlobalFree(hPath);
}

void BM_LocalDirectoryOf100000Files(benchmark::State& state) {
    static bool made = false;
    if (!made) {
        const char* files = std::getenv("ZLKFMG32_BENCH_FILES");
        make_files(fs::path(base_dir) / "root" / "c" / "many", files ? std::atoi(files) : 100000);
        made = true;
    }
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_LOCAL;
    info.bOSType = FSOS_WIN95;
    HGLOBAL hFS = nullptr;
    if (FSOpen(&hFS, "", "", "", "C:\\many", &info) < 0) {
        state.SkipWithError("the local drive could not be opened");
        return;
    }
    refresh_once(state, hFS, "C:\\many");
    FSClose(hFS);
}
BENCHMARK(BM_LocalDirectoryOf100000Files)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same directory read through the switch alone, every record freed: what the display's
// read costs beyond the driver.
void BM_LocalDriverReadOf100000Files(benchmark::State& state) {
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_LOCAL;
    info.bOSType = FSOS_WIN95;
    HGLOBAL hFS = nullptr;
    if (FSOpen(&hFS, "", "", "", "C:\\many", &info) < 0) {
        state.SkipWithError("the local drive could not be opened");
        return;
    }
    HGLOBAL hPath = text_block("C:\\many");
    for (auto _ : state) {
        HGLOBAL hOD = nullptr;
        if (DirOpen(&hOD, hPath, hFS) < 0) break;
        WIOCtl(hOD, FS_IOCTL_FILTER, 15);
        DIR_ENTRY records[50];
        int total = 0;
        for (int got; (got = WRead(hOD, records, 50)) > 0;) {
            total += got;
            for (int i = 0; i < got; ++i) {
                GlobalFree(records[i].hName);
                if (records[i].hDetail) GlobalFree(records[i].hDetail);
            }
        }
        WClose(hOD);
        state.counters["entries_read"] = total;
    }
    GlobalFree(hPath);
    FSClose(hFS);
}
BENCHMARK(BM_LocalDriverReadOf100000Files)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FtpListingOf20000Entries(benchmark::State& state) {
    ftp_test::VsftpdPeer peer(base_dir);
    if (!peer.available()) {
        state.SkipWithError(peer.why_unavailable().c_str());
        return;
    }
    fs::permissions(peer.root(), fs::perms::owner_all, fs::perm_options::add);
    make_files(fs::path(peer.root()) / "big", 20000);
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_FTP;
    info.bOSType = FSOS_UNIX;
    info.dwOptions = FTPOPT_PARSEDIRS | FTPOPT_SELECTPORT;
    info.wControlPort = peer.port();
    HGLOBAL hFS = nullptr;
    if (FSOpen(&hFS, "127.0.0.1", "anonymous", "guest@", nullptr, &info) < 0) {
        state.SkipWithError("the server could not be opened");
        return;
    }
    // As the test's own user the server does not confine the login to its root.
    refresh_once(state, hFS, ::geteuid() == 0 ? "/big" : peer.root() + "/big");
    FSClose(hFS);
}
BENCHMARK(BM_FtpListingOf20000Entries)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    int exit_code = 0;
    const std::optional<std::string> base =
        kvt::testing::enter_private_root("zlkfmg32-bench", argv, &exit_code);
    if (!base) return exit_code;
    base_dir = *base;
    Program().hResources = GetModuleHandleA(nullptr);
    Program().nBusyState = BUSY_IDLE;
    // The bound's message is part of every read of a directory this large.
    kvt::testing::answer_with_button("Windows out of resources. Could not display all files.",
                                     IDOK);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
