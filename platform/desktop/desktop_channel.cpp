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
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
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
    // The work waiting for its mark to come round the socket, by the mark's number.
    std::map<uint64_t, std::function<void()>> after_marks;
    uint64_t next_mark = 1;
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

// The work waiting for the mark, taken from the waiting; empty when none waits (any more).
std::function<void()> take_marked_work(uint64_t mark) {
    std::lock_guard lock(channel().mutex);
    auto found = channel().after_marks.find(mark);
    if (found == channel().after_marks.end()) return {};
    std::function<void()> work = std::move(found->second);
    channel().after_marks.erase(found);
    return work;
}

// `sender` is what the kernel says sent the datagram, never what the datagram claims.
void dispatch(std::span<const std::byte> datagram, pid_t sender, std::string reply_address,
              std::optional<PacketKind> only = std::nullopt) {
    if (datagram.size() < sizeof(PacketHeader)) return;
    PacketHeader header;
    std::memcpy(&header, datagram.data(), sizeof header);
    // A packet that does not describe itself correctly is dropped, never half-read.
    if (header.magic != packet_magic || header.payload_size != datagram.size() - sizeof header)
        return;
    if (header.kind >= channel().handlers.size()) return;
    if (only && header.kind != uint16_t(*only)) return;
    if (header.kind == uint16_t(PacketKind::Barrier)) {
        uint64_t mark = 0;
        if (sender != kvt::own_pid() || header.payload_size != sizeof mark) return;
        std::memcpy(&mark, datagram.data() + sizeof header, sizeof mark);
        if (auto work = take_marked_work(mark)) work();
        return;
    }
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
    packet.reply_address = std::move(reply_address);
    handler(packet);
}

// The user this process had when it joined the desktop: the desktop's own user. A process
// that gives up root later (a server that serves as an ordinary user) still belongs to the
// desktop that started it, and its user's closes and messages must still reach it.
std::atomic<int64_t> desktop_user{-1};

uid_t user_of_desktop() {
    int64_t user = desktop_user.load();
    if (user < 0) {
        int64_t unset = -1;
        user = int64_t(::geteuid());
        if (!desktop_user.compare_exchange_strong(unset, user)) user = unset;
    }
    return uid_t(user);
}

// The sending process of a datagram received with SO_PASSCRED; nothing when it came from
// another user (or without credentials), so that only the desktop's own user, or this process
// itself, reaches us.
std::optional<pid_t> sender_of(msghdr& message) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_CREDENTIALS ||
            c->cmsg_len < CMSG_LEN(sizeof(ucred)))
            continue;
        ucred credentials;
        std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
        if (credentials.pid <= 0) return std::nullopt;
        if (credentials.uid != user_of_desktop() && credentials.pid != kvt::own_pid())
            return std::nullopt;
        return credentials.pid;
    }
    return std::nullopt;
}

// A thread's reply socket has a name the kernel gave it, in the abstract namespace (a NUL, then
// the name); a process's socket has a file. Only the former is answered at its address.
std::string reply_address_of(const sockaddr_un& from, socklen_t length) {
    size_t name_offset = offsetof(sockaddr_un, sun_path);
    if (length <= name_offset + 1 || length > sizeof from || from.sun_path[0] != '\0') return {};
    return std::string(from.sun_path, length - name_offset);
}

// Reads one datagram into `buffer`; its size, or -1 with errno set.
ssize_t read_datagram(int fd, std::vector<std::byte>& buffer, int flags, pid_t& sender,
                      std::string& reply_address) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    sockaddr_un from{};
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC | flags);
    if (n < 0) return n;
    auto credentials = sender_of(message);
    sender = credentials.value_or(0);
    reply_address = credentials ? reply_address_of(from, message.msg_namelen) : std::string();
    return n;
}

size_t datagram_capacity() {
    return sizeof(PacketHeader) + max_packet_payload + 1;
}

void receive_loop(int fd) {
    std::vector<std::byte> buffer(datagram_capacity());
    for (;;) {
        pid_t sender = 0;
        std::string reply_address;
        ssize_t n = read_datagram(fd, buffer, 0, sender, reply_address);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        if (sender > 0)
            dispatch(std::span<const std::byte>(buffer.data(), size_t(n)), sender,
                     std::move(reply_address));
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
    user_of_desktop();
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

namespace {

std::vector<std::byte> frame(PacketKind kind, std::span<const std::byte> payload) {
    PacketHeader header{
        packet_magic,    uint16_t(kind), 0, uint32_t(kvt::own_pid()), uint32_t(payload.size()),
        own_start_time()};
    std::vector<std::byte> datagram(sizeof header + payload.size());
    std::memcpy(datagram.data(), &header, sizeof header);
    if (!payload.empty())
        std::memcpy(datagram.data() + sizeof header, payload.data(), payload.size());
    return datagram;
}

SendResult send_datagram(int fd, const std::vector<std::byte>& datagram, const sockaddr_un& address,
                         socklen_t length) {
    auto deadline = std::chrono::steady_clock::now() + full_queue_patience;
    for (;;) {
        ssize_t n = ::sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&address), length);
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

// A thread's reply socket, closed when the thread ends.
struct ThreadReplySocket {
    int fd = -1;
    pid_t owner = 0; // a forked child has the parent's descriptor, never its own socket
    ~ThreadReplySocket() {
        if (fd >= 0) ::close(fd);
    }
};

int make_reply_socket() {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int pass_credentials = 1;
    int buffer_size = int(4 * max_packet_payload);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Binding with no name asks the kernel for a fresh one in the abstract namespace: no file
    // to leave behind, and no other socket can have it.
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &pass_credentials, sizeof pass_credentials) !=
            0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(sa_family_t)) != 0) {
        ::close(fd);
        return -1;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof buffer_size);
    return fd;
}

} // namespace

SendResult send_packet(pid_t pid, PacketKind kind, std::span<const std::byte> payload, int from) {
    if (payload.size() > max_packet_payload) return SendResult::TooLarge;
    if (!ensure_desktop_channel()) return SendResult::Failed;
    Channel& c = channel();
    sockaddr_un address;
    socklen_t length;
    if (!socket_address(c, pid, address, length)) return SendResult::Failed;
    return send_datagram(from >= 0 ? from : c.fd, frame(kind, payload), address, length);
}

SendResult send_packet_to(const std::string& reply_address, PacketKind kind,
                          std::span<const std::byte> payload) {
    if (payload.size() > max_packet_payload) return SendResult::TooLarge;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (reply_address.empty() || reply_address.size() > sizeof address.sun_path)
        return SendResult::Failed;
    if (!ensure_desktop_channel()) return SendResult::Failed;
    std::memcpy(address.sun_path, reply_address.data(), reply_address.size());
    auto length = socklen_t(offsetof(sockaddr_un, sun_path) + reply_address.size());
    return send_datagram(channel().fd, frame(kind, payload), address, length);
}

void after_packets_received(std::function<void()> work) {
    Channel& c = channel();
    uint64_t mark = 0;
    {
        std::lock_guard lock(c.mutex);
        if (c.started) {
            mark = c.next_mark++;
            c.after_marks[mark] = std::move(work);
        }
    }
    // Without the socket nothing can have arrived.
    if (!mark) {
        work();
        return;
    }
    // Datagrams of a socket are read in the order they arrived: the mark sent to ourselves
    // comes round after everything already waiting.
    if (send_packet(kvt::own_pid(), PacketKind::Barrier, std::as_bytes(std::span(&mark, 1))) ==
        SendResult::Sent)
        return;
    if (auto unsent = take_marked_work(mark)) unsent();
}

int own_thread_reply_socket() {
    thread_local ThreadReplySocket socket;
    if (socket.fd >= 0 && socket.owner != kvt::own_pid()) {
        ::close(socket.fd);
        socket.fd = -1;
    }
    if (socket.fd < 0) {
        socket.fd = make_reply_socket();
        socket.owner = kvt::own_pid();
    }
    return socket.fd;
}

void receive_waiting_packets(int fd, PacketKind only) {
    thread_local std::vector<std::byte> buffer;
    if (buffer.empty()) buffer.resize(datagram_capacity());
    for (;;) {
        pid_t sender = 0;
        std::string reply_address;
        ssize_t n = read_datagram(fd, buffer, MSG_DONTWAIT, sender, reply_address);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // EAGAIN: nothing more waits
        }
        if (sender > 0)
            dispatch(std::span<const std::byte>(buffer.data(), size_t(n)), sender,
                     std::move(reply_address), only);
    }
}

} // namespace kvt
