// Private network namespaces with the loopback brought up, and hosts of the test's own joined
// by a veth pair (configured with iproute2's `ip`, from inside the test's namespaces only).
#include "net_namespace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace netutil_test {

namespace {

std::string bring_loopback_up() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up ? std::string()
              : std::string("cannot bring the loopback up: ") + std::strerror(errno);
}

std::string why_not(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

std::filesystem::path network_of(const std::string& process) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + process + "/ns/net", error);
}

} // namespace

std::string enter_private_network() {
    if (::unshare(CLONE_NEWNET) != 0)
        return std::string("network namespaces are not allowed here: ") + std::strerror(errno);
    return bring_loopback_up();
}

std::string become_host(const std::string& name, const std::string& hosts) {
    if (::unshare(CLONE_NEWNET | CLONE_NEWUTS | CLONE_NEWNS) != 0)
        return why_not("namespaces are not allowed here");
    if (::sethostname(name.data(), name.size()) != 0) return why_not("cannot name the host");
    // The bind mount below stays in this mount namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return why_not("cannot make the mounts private");
    // Beside the test's own directories, which go with the test: the file stays while mounted
    // (a process started here mounts its own over it, which needs its name).
    const char* test_dir = std::getenv("KVT_TEST_DIR");
    const std::filesystem::path file =
        std::filesystem::path(test_dir ? test_dir : std::filesystem::temp_directory_path()) /
        ("hosts-" + name + "-" + std::to_string(::getpid()));
    std::ofstream(file) << hosts;
    const bool mounted = ::mount(file.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    const std::string error = mounted ? std::string() : why_not("cannot bind the hosts file");
    return error.empty() ? bring_loopback_up() : error;
}

std::string join_by_veth(pid_t peer, const std::string& address, const std::string& peer_address) {
    const std::string pid = std::to_string(peer);
    // The peer unshares after it started: wait until it has its own network.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (network_of(pid).empty() || network_of(pid) == network_of("self")) {
        if (std::chrono::steady_clock::now() > deadline)
            return "the peer has no network of its own";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string commands[] = {
        "ip link add veth0 type veth peer name veth1 netns " + pid,
        "ip addr add " + address + "/24 dev veth0",
        "ip link set veth0 up",
        "nsenter -t " + pid + " -n ip addr add " + peer_address + "/24 dev veth1",
        "nsenter -t " + pid + " -n ip link set veth1 up",
    };
    for (const std::string& command : commands)
        if (std::system(("timeout 10 " + command).c_str()) != 0) return "failed: " + command;
    return {};
}

bool wait_for_veth(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool up = false;
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) == 0) {
            for (ifaddrs* at = list; at; at = at->ifa_next)
                up = up || (at->ifa_addr && at->ifa_addr->sa_family == AF_INET &&
                            !(at->ifa_flags & IFF_LOOPBACK) && (at->ifa_flags & IFF_UP));
            ::freeifaddrs(list);
        }
        if (up) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace netutil_test
