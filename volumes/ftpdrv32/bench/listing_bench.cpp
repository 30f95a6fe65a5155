// Lines per second of a 100,000-line UNIX listing of the shape Debian's server sends (a time or
// a year, names with and without blanks, a total line): through the parser alone, and through
// the whole long-listing reader (DirOpen, WRead, WClose) from pyftpdlib serving that listing on
// loopback, and from vsftpd listing a real directory of 100,000 entries. The server may be the
// bound of a whole read: its CPU column is the reader's own time.
#include "../tests/pyftpdlib_peer.h"
#include "../tests/vsftpd_peer.h"

#include "listing/listing_line.h"

#include "volsw32.h"
#include "win/kernel.h"
#include "win/user.h"

#include "testing/private_root.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> make_listing(int lines) {
    std::vector<std::string> listing;
    listing.reserve(lines);
    listing.emplace_back("total 400000");
    char line[160];
    for (int i = 1; i < lines; ++i) {
        if (i % 3 == 0)
            std::snprintf(line, sizeof line,
                          "drwxr-xr-x    2 1000     1000         4096 Dec 18  2019 dir %06d", i);
        else
            std::snprintf(line, sizeof line,
                          "-rw-r--r--    1 1000     1000     %8d Dec 18 18:%02d file_%06d.dat",
                          i * 7, i % 60, i);
        listing.emplace_back(line);
    }
    return listing;
}

void UnixListingParse(benchmark::State& state) {
    const auto listing = make_listing(100000);
    for (auto _ : state) {
        ftpdrv::ListingContext context;
        context.filter = FSL_DIRS | FSL_FILES;
        int entries = 0;
        for (std::size_t i = 0; i < listing.size(); ++i) {
            context.line_count = static_cast<unsigned>(i + 1);
            const auto parsed = ftpdrv::parse_listing_line(FSOS_UNIX, listing[i], context);
            entries += parsed.is_entry();
            benchmark::DoNotOptimize(parsed.name.data());
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * listing.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(UnixListingParse)->Unit(benchmark::kMillisecond);

std::unique_ptr<ftp_test::PyftpdlibPeer> scripted_listing;
std::unique_ptr<ftp_test::VsftpdPeer> real_directory;

// The listing of path read to its end each iteration, every record freed as a caller does; with
// an owner window, the driver keeps it alive while it reads, as it does for the file manager.
void read_whole_listing(benchmark::State& state, std::uint16_t port, const std::string& path,
                        HWND owner = nullptr) {
    FS_OPEN_INFO info{};
    info.hOwner = owner;
    info.bKind = FS_KIND_FTP;
    info.bOSType = FSOS_UNIX;
    info.dwOptions = FTPOPT_SELECTPORT | FTPOPT_PARSEDIRS;
    info.wControlPort = port;
    HGLOBAL fs = nullptr;
    if (FSOpen(&fs, "127.0.0.1", "anonymous", "bench@", nullptr, &info) != 0) {
        state.SkipWithError("the volume did not open");
        return;
    }
    HGLOBAL path_block = GlobalAlloc(GMEM_MOVEABLE, path.size() + 1);
    std::memcpy(GlobalLock(path_block), path.c_str(), path.size() + 1);
    GlobalUnlock(path_block);
    std::vector<DIR_ENTRY> entries(64);
    std::int64_t lines = 0;
    for (auto _ : state) {
        HGLOBAL od = nullptr;
        if (DirOpen(&od, path_block, fs) != 0) {
            state.SkipWithError("DirOpen failed");
            break;
        }
        int n = 0;
        while ((n = WRead(od, entries.data(), static_cast<int>(entries.size()))) > 0) {
            lines += n;
            for (int i = 0; i < n; ++i) {
                GlobalFree(entries[i].hName);
                GlobalFree(entries[i].hDetail);
            }
        }
        WClose(od);
    }
    GlobalFree(path_block);
    FSClose(fs);
    state.counters["entries/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.counters["entries"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
}

void UnixListingThroughReader(benchmark::State& state) {
    if (!scripted_listing || !scripted_listing->available()) {
        state.SkipWithError("pyftpdlib is not available");
        return;
    }
    read_whole_listing(state, scripted_listing->port(), "");
}
BENCHMARK(UnixListingThroughReader)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnixListingThroughReaderWithOwner(benchmark::State& state) {
    if (!scripted_listing || !scripted_listing->available()) {
        state.SkipWithError("pyftpdlib is not available");
        return;
    }
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    read_whole_listing(state, scripted_listing->port(), "", owner);
    DestroyWindow(owner);
}
BENCHMARK(UnixListingThroughReaderWithOwner)->Unit(benchmark::kMillisecond)->UseRealTime();

// The directory vsftpd lists, made like the scripted listing: a third of it directories.
void make_directory(const std::string& root, int entries) {
    namespace fs = std::filesystem;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    const std::string big = root + "/big";
    fs::create_directories(big);
    char number[16];
    for (int i = 1; i < entries; ++i) {
        std::snprintf(number, sizeof number, "%06d", i);
        if (i % 3 == 0) {
            ::mkdir((big + "/dir " + number).c_str(), 0755);
        } else {
            const int fd =
                ::open((big + "/file_" + number + ".dat").c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
}

void VsftpdDirectoryThroughReader(benchmark::State& state) {
    if (!real_directory || !real_directory->available()) {
        state.SkipWithError("vsftpd is not available");
        return;
    }
    static bool made = false;
    if (!made) make_directory(real_directory->root(), 100000);
    made = true;
    // As root the server confines the login to its root; as anyone else it does not.
    read_whole_listing(state, real_directory->port(),
                       ::geteuid() == 0 ? "/big" : real_directory->root() + "/big");
}
BENCHMARK(VsftpdDirectoryThroughReader)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const kvt::testing::PrivateRoot root("ftpdrv32-listing");
    if (root.dir().empty()) return 1;
    const std::string& dir = root.dir();
    ftp_test::PyftpdlibSetup setup;
    for (const std::string& line : make_listing(100000)) setup.listing += line + "\r\n";
    scripted_listing = std::make_unique<ftp_test::PyftpdlibPeer>(dir, "server", setup);
    real_directory = std::make_unique<ftp_test::VsftpdPeer>(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scripted_listing.reset();
    real_directory.reset();
    return 0;
}
