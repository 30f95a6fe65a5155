// The desktop socket of this process: binding it under the process's id, framing packets
// with a header that names their kind and sender, and the receiver thread that dispatches
// them by kind.
#include "desktop_channel.h"

#include "own_process.h"
#include "last_error.h"
#include "root.h"
#include "shared_region.h"
#include "win/kernel/errors.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kvt {
namespace {

constexpr uint32_t packet_magic = 0x4B504B54; // "KPKT"

// Fixed-width, little-endian on every platform the layer runs on.
struct PacketHeader {
    uint32_t magic;
    uint16_t kind;
    uint16_t reserved;
    uint32_t sender_pid;
    uint32_t payload_size;
    uint64_t sender_start;
};
static_assert(sizeof(PacketHeader) == 24);

// How long a sender keeps retrying a peer whose receive queue is full.
constexpr auto full_queue_patience = std::chrono::seconds(3);

struct Channel {
    std::mutex mutex;
    int fd = -1;
    int dir_fd = -1; // the desktop directory, for socket paths too long for sun_path
    bool started = false;
    std::array<PacketHandler, 64> handlers;
};

Channel& channel() {
    static auto* c = new Channel; // the receiver thread uses it until the process ends
    return *c;
}

std::string socket_name(pid_t pid) {
    char name[32];
    std::snprintf(name, sizeof name, "msg-%d", int(pid));
    return name;
}

// The address of a process's socket; false when even the short form does not fit.
bool socket_address(Channel& c, pid_t pid, sockaddr_un& address, socklen_t& length) {
    address = {};
    address.sun_family = AF_UNIX;
    std::string path = desktop_dir() + "/" + socket_name(pid);
    if (path.size() >= sizeof address.sun_path) {
        // The directory's descriptor stands in for its long name.
        if (c.dir_fd < 0) return false;
        char fd_path[64];
        std::snprintf(fd_path, sizeof fd_path, "/proc/self/fd/%d/%s", c.dir_fd,
                      socket_name(pid).c_str());
        path = fd_path;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

// `sender` is what the kernel says sent the datagram, never what the datagram claims.
void dispatch(std::span<const std::byte> datagram, pid_t sender) {
    if (datagram.size() < sizeof(PacketHeader)) return;
    PacketHeader header;
    std::memcpy(&header, datagram.data(), sizeof header);
    // A packet that does not describe itself correctly is dropped, never half-read.
    if (header.magic != packet_magic || header.payload_size != datagram.size() - sizeof header)
        return;
    if (header.kind >= channel().handlers.size()) return;
    PacketHandler handler;
    {
        std::lock_guard lock(channel().mutex);
        handler = channel().handlers[header.kind];
    }
    if (!handler) return;
    Packet packet;
    packet.kind = PacketKind(header.kind);
    packet.sender_pid = sender;
    packet.sender_start = header.sender_start;
    packet.payload = datagram.subspan(sizeof header);
    handler(packet);
}

// The sending process of a datagram received with SO_PASSCRED; nothing when it came from
// another user (or without credentials), so that only the desktop's own user reaches us.
std::optional<pid_t> sender_of(msghdr& message) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_CREDENTIALS ||
            c->cmsg_len < CMSG_LEN(sizeof(ucred)))
            continue;
        ucred credentials;
        std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
        if (credentials.uid != ::geteuid() || credentials.pid <= 0) return std::nullopt;
        return credentials.pid;
    }
    return std::nullopt;
}

void receive_loop(int fd) {
    std::vector<std::byte> buffer(sizeof(PacketHeader) + max_packet_payload + 1);
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    for (;;) {
        iovec part{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        if (auto sender = sender_of(message))
            dispatch(std::span<const std::byte>(buffer.data(), size_t(n)), *sender);
    }
}

void remove_own_socket() {
    Channel& c = channel();
    sockaddr_un address;
    socklen_t length;
    if (socket_address(c, kvt::own_pid(), address, length)) ::unlink(address.sun_path);
}

bool start_locked(Channel& c) {
    if (c.started) return true;
    if (c.dir_fd < 0) c.dir_fd = ::open(desktop_dir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_last_error_from_errno();
        return false;
    }
    // The kernel then names the sender of every datagram.
    int pass_credentials = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &pass_credentials, sizeof pass_credentials) !=
        0) {
        set_last_error_from_errno();
        ::close(fd);
        return false;
    }
    int buffer_size = int(4 * max_packet_payload);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof buffer_size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof buffer_size);
    sockaddr_un address;
    socklen_t length;
    if (!socket_address(c, kvt::own_pid(), address, length)) {
        ::close(fd);
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // A socket left under our pid belongs to a process that is gone.
    ::unlink(address.sun_path);
    // The socket's file follows the umask; only this user may send to it, whatever the umask.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::chmod(address.sun_path, 0600) != 0) {
        set_last_error_from_errno();
        ::unlink(address.sun_path);
        ::close(fd);
        return false;
    }
    c.fd = fd;
    c.started = true;
    std::atexit(remove_own_socket);
    std::thread(receive_loop, fd).detach();
    return true;
}

} // namespace

bool ensure_desktop_channel() {
    Channel& c = channel();
    std::lock_guard lock(c.mutex);
    return start_locked(c);
}

bool set_packet_handler(PacketKind kind, PacketHandler handler) {
    Channel& c = channel();
    if (size_t(kind) >= c.handlers.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard lock(c.mutex);
    c.handlers[size_t(kind)] = std::move(handler);
    return start_locked(c);
}

SendResult send_packet(pid_t pid, PacketKind kind, std::span<const std::byte> payload) {
    if (payload.size() > max_packet_payload) return SendResult::TooLarge;
    if (!ensure_desktop_channel()) return SendResult::Failed;
    Channel& c = channel();
    sockaddr_un address;
    socklen_t length;
    if (!socket_address(c, pid, address, length)) return SendResult::Failed;
    PacketHeader header{
        packet_magic,    uint16_t(kind), 0, uint32_t(kvt::own_pid()), uint32_t(payload.size()),
        own_start_time()};
    std::vector<std::byte> datagram(sizeof header + payload.size());
    std::memcpy(datagram.data(), &header, sizeof header);
    if (!payload.empty())
        std::memcpy(datagram.data() + sizeof header, payload.data(), payload.size());
    auto deadline = std::chrono::steady_clock::now() + full_queue_patience;
    for (;;) {
        ssize_t n = ::sendto(c.fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&address), length);
        if (n == ssize_t(datagram.size())) return SendResult::Sent;
        if (n < 0 && errno == EINTR) continue;
        // Nobody listens there (any more). The file is left alone: a new process under the
        // same pid may be about to bind it, and it removes the litter itself.
        if (n < 0 && (errno == ECONNREFUSED || errno == ENOENT)) return SendResult::PeerGone;
        if (n < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        set_last_error_from_errno();
        return SendResult::Failed;
    }
}

} // namespace kvt
