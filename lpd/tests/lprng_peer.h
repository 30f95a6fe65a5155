// LPRng's programs as test peers, unpacked from Debian's package into a private directory (they
// cannot be installed beside CUPS) and run in a mount namespace whose /etc is a private copy
// with LPRng's configuration, so the machine's own settings are neither read nor changed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/unpacked_package.h"

namespace lpdtest {

inline std::string run_shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char piece[4096];
        size_t n;
        while ((n = fread(piece, 1, sizeof piece, p)) > 0) out.append(piece, n);
        ::pclose(p);
    }
    return out;
}

class Lprng {
  public:
    // LPRng's unpacked package from the peers cache; empty `why_not` when usable.
    explicit Lprng(const std::string& private_dir) : private_(private_dir) {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) {
            why_not_ = "LPRng peers need root for a private /etc (mount namespace)";
            return;
        }
        root_ = kvt::testing::unpacked_package("lprng", "usr/bin/lpr", why_not_);
        if (root_.empty()) return;
        if (run_shell("unshare -m true; echo $?").find('0') != 0) {
            why_not_ = "mount namespaces are not available";
            return;
        }
        fs::create_directories(private_ + "/etc/lprng");
        for (const char* f : {"passwd", "group", "hosts", "nsswitch.conf", "services", "protocols",
                              "localtime", "host.conf", "resolv.conf"})
            if (fs::exists(std::string("/etc/") + f))
                fs::copy(std::string("/etc/") + f, private_ + "/etc/" + f,
                         fs::copy_options::overwrite_existing);
        write("etc/lprng/lpd.perms", "DEFAULT ACCEPT\n");
    }

    const std::string& why_not() const { return why_not_; }
    std::string bin(const char* name) const { return root_ + "/usr/bin/" + name; }
    std::string sbin(const char* name) const { return root_ + "/usr/sbin/" + name; }
    std::string private_dir() const { return private_; }

    void write(const std::string& relative, const std::string& text) const {
        std::ofstream(private_ + "/" + relative) << text;
    }

    // Runs a shell command with the private /etc in place.
    std::string run(const std::string& command) const {
        return run_shell("unshare -m sh -c \"mount --make-rprivate / && mount --bind '" + private_ +
                         "/etc' /etc && " + command + "\"");
    }

  private:
    std::string root_, private_;
    std::string why_not_;
};

} // namespace lpdtest
