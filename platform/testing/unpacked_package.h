// Debian packages that tests run as peers but that cannot be installed beside the suite's own
// (LPRng conflicts with CUPS): fetched from the mirror once and unpacked, never installed, into
// the peers cache that scripts/packages.sh fills. Header-only, so benchmarks can use it too.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kvt::testing {

// The peers cache: $KVT_PEERS_DIR, else $XDG_CACHE_HOME/kvt/peers, else ~/.cache/kvt/peers.
inline std::string peers_cache_dir() {
    if (const char* dir = std::getenv("KVT_PEERS_DIR")) return dir;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME")) return std::string(xdg) + "/kvt/peers";
    if (const char* home = std::getenv("HOME")) return std::string(home) + "/.cache/kvt/peers";
    return "/tmp/kvt-peers";
}

// The unpacked tree of `package`, in which `probe` (a path inside the tree) is executable; empty,
// with `why` set, when the package cannot be had. A tree is unpacked beside the cache and renamed
// into place, so that tests running at once never see half of one.
inline std::string unpacked_package(const std::string& package, const std::string& probe,
                                    std::string& why) {
    auto run = [](const std::string& command) {
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string cache = peers_cache_dir();
    const std::string root = cache + "/" + package;
    if (::access((root + "/" + probe).c_str(), X_OK) == 0) return root;
    run("mkdir -p '" + cache + "'");
    char work[] = "/tmp/kvt-peer-XXXXXX";
    if (!::mkdtemp(work)) {
        why = "no temporary directory to unpack " + package;
        return {};
    }
    const std::string w = work;
    const bool fetched =
        run("cd '" + w + "' && apt-get download " + package + " >/dev/null 2>&1") == 0 &&
        run("dpkg-deb -x '" + w + "'/" + package + "_*.deb '" + w + "/tree'") == 0;
    if (fetched) std::rename((w + "/tree").c_str(), root.c_str());
    run("rm -rf '" + w + "'");
    if (::access((root + "/" + probe).c_str(), X_OK) == 0) return root;
    why = package + "'s package could not be fetched from the mirror (apt-get download " + package +
          ")";
    return {};
}

} // namespace kvt::testing
