// A private network namespace with the loopback interface brought up.
#include "net_namespace.h"

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace netutil_test {

std::string enter_private_network() {
    if (::unshare(CLONE_NEWNET) != 0)
        return std::string("network namespaces are not allowed here: ") + std::strerror(errno);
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

} // namespace netutil_test
