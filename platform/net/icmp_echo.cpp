// ICMP echo on Linux ICMP sockets: an unprivileged datagram socket where ping_group_range
// allows it, a raw socket otherwise (root). Replies are matched to their request by sequence
// number, identifier (raw sockets only: the kernel rewrites it on datagram sockets) and
// payload; the echo request itself, which a raw socket on loopback also receives, never counts.
#include "kernel_object.h"
#include "win/icmp.h"
#include "win/kernel/handles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <span>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Sends one ICMP echo request at a time and waits for its answer, filling in a Win32 reply record.
// IcmpCreateFile opens the socket and wraps it in an IcmpPort behind a handle; IcmpSendEcho builds
// the packet, sends it and polls until a message matches or the time is up. Messages are read by
// receive_one and judged by match_message, while receive_error takes ICMP errors from a datagram
// socket's error queue. All of these return an Answer, and one that is not matched simply lets the
// wait go on.
constexpr uint8_t echo_reply = 0;
constexpr uint8_t destination_unreachable = 3;
constexpr uint8_t source_quench = 4;
constexpr uint8_t echo_request = 8;
constexpr uint8_t time_exceeded = 11;
constexpr uint8_t parameter_problem = 12;
constexpr size_t icmp_header_size = 8;
// Room Win32 asks for beyond the reply and the data: an ICMP error's own header.
constexpr size_t reply_slack = 8;

// Owns the socket and closes it with the last reference. IcmpSendEcho holds a shared_ptr during
// its wait, so closing the handle meanwhile does not close the descriptor under it.
class IcmpPort : public kvt::KernelObject {
  public:
    IcmpPort(int fd, bool raw, uint16_t id) : fd(fd), raw(raw), id(id) {}
    ~IcmpPort() override { ::close(fd); }
    kvt::ObjectKind kind() const override { return kvt::ObjectKind::Other; }

    const int fd;
    const bool raw;
    const uint16_t id;
    // Goes up with each request on this port, so a late reply to an earlier, timed-out request is
    // not taken for the current one. It wraps from 65535 to 0.
    uint16_t next_sequence = 1;
};

std::shared_ptr<IcmpPort> port_from_handle(HANDLE handle) {
    // The cast also turns away valid handles of other kinds of object.
    auto port = std::dynamic_pointer_cast<IcmpPort>(kvt::object_from_handle(handle));
    if (!port) SetLastError(ERROR_INVALID_HANDLE);
    return port;
}

// The Internet checksum: adds the data as big-endian 16-bit words, folds the carries back in and
// inverts. For the header 08 00 00 00 00 01 00 01 the sum is 0x0802 and the result 0xF7FD. The
// checksum field itself must be zero during the count.
uint16_t checksum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2) sum += uint32_t(data[i] << 8 | data[i + 1]);
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (size & 1) sum += uint32_t(data[size - 1] << 8);
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

uint16_t read16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

ULONG status_of_error(uint8_t type, uint8_t code) {
    switch (type) {
    case destination_unreachable:
        switch (code) {
        case 0:
            return IP_DEST_NET_UNREACHABLE;
        case 1:
            return IP_DEST_HOST_UNREACHABLE;
        case 2:
            return IP_DEST_PROT_UNREACHABLE;
        case 3:
            return IP_DEST_PORT_UNREACHABLE;
        case 4:
            return IP_PACKET_TOO_BIG;
        case 5:
            return IP_BAD_ROUTE;
        // Codes without a case of their own still mean that the destination was not reached.
        default:
            return IP_DEST_HOST_UNREACHABLE;
        }
    case time_exceeded:
        return code == 0 ? IP_TTL_EXPIRED_TRANSIT : IP_TTL_EXPIRED_REASSEM;
    case parameter_problem:
        return IP_PARAM_PROBLEM;
    case source_quench:
        return IP_SOURCE_QUENCH;
    default:
        return IP_GENERAL_FAILURE;
    }
}

// For failures this machine reports itself, where there is no ICMP type and code to translate.
ULONG status_of_errno(int error) {
    switch (error) {
    case ENETUNREACH:
        return IP_DEST_NET_UNREACHABLE;
    case EHOSTUNREACH:
        return IP_DEST_HOST_UNREACHABLE;
    case EMSGSIZE:
        return IP_PACKET_TOO_BIG;
    case ENOBUFS:
    case ENOMEM:
        return IP_NO_RESOURCES;
    default:
        return IP_GENERAL_FAILURE;
    }
}

// What one received message turned out to be.
struct Answer {
    // The other fields count only when this is true; receive_one fills in some of them for a
    // rejected message too.
    bool matched = false;
    ULONG status = IP_SUCCESS;
    IPAddr from = 0;
    UCHAR ttl = 0;
    UCHAR tos = 0;
    std::vector<uint8_t> payload;
};

// Checks an ICMP message (header first) against our request.
Answer match_message(const IcmpPort& port, const uint8_t* icmp, size_t size, uint16_t sequence,
                     std::span<const uint8_t> sent) {
    Answer answer;
    // The type, identifier and sequence read below all lie in these 8 bytes.
    if (size < icmp_header_size) return answer;
    const uint8_t type = icmp[0];
    if (type == echo_reply) {
        if (read16(icmp + 6) != sequence) return answer;
        if (port.raw && read16(icmp + 4) != port.id) return answer;
        std::span<const uint8_t> payload(icmp + icmp_header_size, size - icmp_header_size);
        // The sizes are compared first, since std::equal reads as many bytes from sent as payload
        // has.
        if (payload.size() != sent.size() ||
            !std::equal(payload.begin(), payload.end(), sent.begin()))
            return answer;
        answer.matched = true;
        answer.payload.assign(payload.begin(), payload.end());
        return answer;
    }
    if (type == echo_request) return answer; // our own request, seen by a raw socket on loopback
    if (!port.raw) return answer;            // errors reach datagram sockets on the error queue
    // An error quotes the offending IP header and the first 8 bytes of our request.
    const uint8_t* quoted = icmp + icmp_header_size;
    size_t quoted_size = size - icmp_header_size;
    if (quoted_size < 20) return answer;
    // The low four bits give the header length in 32-bit words: 0x45 means 5 words, so 20 bytes,
    // and options make it longer.
    size_t inner_header = size_t(quoted[0] & 0x0f) * 4;
    if (quoted_size < inner_header + icmp_header_size || quoted[9] != IPPROTO_ICMP) return answer;
    const uint8_t* original = quoted + inner_header;
    // The quoted request must carry our identifier and sequence, because a raw socket also sees
    // errors caused by other programs' pings.
    if (original[0] != echo_request || read16(original + 4) != port.id ||
        read16(original + 6) != sequence)
        return answer;
    answer.matched = true;
    answer.status = status_of_error(type, icmp[1]);
    return answer;
}

// Reads one message from the socket; raw sockets see the IP header first.
Answer receive_one(const IcmpPort& port, uint16_t sequence, std::span<const uint8_t> sent) {
    // Holds the largest IPv4 packet, 65535 bytes with its header, so no reply is cut and then
    // fails the payload comparison.
    uint8_t buffer[65536];
    sockaddr_in from{};
    char control[256];
    iovec io{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t got = ::recvmsg(port.fd, &msg, MSG_DONTWAIT);
    // With MSG_DONTWAIT an empty socket ends up here too; the unmatched answer sends the caller
    // back to poll.
    if (got <= 0) return {};
    Answer answer;
    UCHAR ttl = 0;
    UCHAR tos = 0;
    const uint8_t* icmp = buffer;
    size_t size = size_t(got);
    if (port.raw) {
        if (size < 20) return {};
        size_t header = size_t(buffer[0] & 0x0f) * 4;
        if (size < header) return {};
        // Bytes 1 and 8 of the IPv4 header are the type of service and the time to live. A
        // datagram socket does not deliver this header, so there the TTL comes from a control
        // message and tos stays 0.
        tos = buffer[1];
        ttl = buffer[8];
        icmp += header;
        size -= header;
    } else {
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                int value = 0;
                std::memcpy(&value, CMSG_DATA(c), sizeof value);
                ttl = UCHAR(value);
            }
        }
    }
    // Assigned before the three fields below, as it replaces the whole answer.
    answer = match_message(port, icmp, size, sequence, sent);
    answer.from = from.sin_addr.s_addr;
    answer.ttl = ttl;
    answer.tos = tos;
    return answer;
}

// A datagram socket learns of ICMP errors on its error queue, with our request quoted.
Answer receive_error(const IcmpPort& port, uint16_t sequence) {
    uint8_t buffer[2048];
    char control[512];
    sockaddr_in target{};
    iovec io{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_name = &target;
    msg.msg_namelen = sizeof target;
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t got = ::recvmsg(port.fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (got < ssize_t(icmp_header_size)) return {};
    // The queue returns the request as it was sent, ICMP header first, so bytes 6 and 7 are its
    // sequence number. An error for an earlier request is taken off the queue and dropped.
    if (read16(buffer + 6) != sequence) return {};
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
        sock_extended_err error;
        std::memcpy(&error, CMSG_DATA(c), sizeof error);
        Answer answer;
        answer.matched = true;
        // An ICMP error names the router or host that sent it, whose address follows the error
        // structure in the control data. An error raised locally has no such sender, so from stays
        // 0 and the status is derived from errno.
        if (error.ee_origin == SO_EE_ORIGIN_ICMP) {
            answer.status = status_of_error(error.ee_type, error.ee_code);
            sockaddr_in offender;
            std::memcpy(&offender,
                        SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(c))),
                        sizeof offender);
            answer.from = offender.sin_addr.s_addr;
        } else {
            answer.status = status_of_errno(int(error.ee_errno));
        }
        return answer;
    }
    return {};
}

// Sets all three options before each request, since they stay on the socket and would otherwise
// carry over from the previous call.
void apply_options(const IcmpPort& port, const IP_OPTION_INFORMATION* options) {
    // Without options, or with a Ttl of 0, the request goes out with 128.
    int ttl = options && options->Ttl ? options->Ttl : 128;
    ::setsockopt(port.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    int tos = options ? options->Tos : 0;
    ::setsockopt(port.fd, IPPROTO_IP, IP_TOS, &tos, sizeof tos);
    // The don't-fragment flag makes the kernel refuse a packet too large for the path, which
    // reaches the caller as IP_PACKET_TOO_BIG.
    int discovery = options && (options->Flags & IP_FLAG_DF) ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    ::setsockopt(port.fd, IPPROTO_IP, IP_MTU_DISCOVER, &discovery, sizeof discovery);
}

void write_status(ICMP_ECHO_REPLY* reply, IPAddr address, ULONG status) {
    *reply = ICMP_ECHO_REPLY{};
    reply->Address = address;
    reply->Status = status;
}

} // namespace

extern "C" {

KVT_API HANDLE WINAPI IcmpCreateFile(void) {
    bool raw = false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int on = 1;
    // A raw socket gets ICMP errors and the TTL within the packets it reads, so only a datagram
    // socket needs these.
    if (!raw) {
        ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    }
    static std::atomic<uint16_t> next_id{0};
    // The counter keeps ports of one process apart and the process id those of different
    // processes. Process 70000 gives 4464 in 16 bits, and its first port 4464 ^ 1 = 4465.
    const uint16_t id = uint16_t((::getpid() & 0xffff) ^ ++next_id);
    HANDLE handle = kvt::insert_handle(std::make_shared<IcmpPort>(fd, raw, id));
    // Callers test for INVALID_HANDLE_VALUE, so a null handle is converted to it.
    return handle ? handle : INVALID_HANDLE_VALUE;
}

KVT_API BOOL WINAPI IcmpCloseHandle(HANDLE IcmpHandle) {
    // Checks the kind first, so that this call cannot close a file or another object.
    if (!port_from_handle(IcmpHandle)) return FALSE;
    return CloseHandle(IcmpHandle);
}

KVT_API DWORD WINAPI IcmpSendEcho(HANDLE IcmpHandle, IPAddr DestinationAddress, LPVOID RequestData,
                                  WORD RequestSize, PIP_OPTION_INFORMATION RequestOptions,
                                  LPVOID ReplyBuffer, DWORD ReplySize, DWORD Timeout) {
    auto port = port_from_handle(IcmpHandle);
    if (!port) return 0;
    if ((!RequestData && RequestSize > 0) || !ReplyBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // For 32 bytes of data the buffer must hold the reply record and 40 bytes more. This also
    // guarantees room for the echoed data, as a matching reply is as long as the request.
    if (ReplySize < sizeof(ICMP_ECHO_REPLY) + RequestSize + reply_slack) {
        SetLastError(IP_BUF_TOO_SMALL);
        return 0;
    }
    auto* reply = static_cast<ICMP_ECHO_REPLY*>(ReplyBuffer);
    std::span<const uint8_t> data(static_cast<const uint8_t*>(RequestData), RequestSize);

    const uint16_t sequence = port->next_sequence++;
    // Starts out as zeros, which leaves the code 0 and the checksum field clear until the sum is
    // taken.
    std::vector<uint8_t> packet(icmp_header_size + data.size());
    packet[0] = echo_request;
    packet[4] = uint8_t(port->id >> 8);
    packet[5] = uint8_t(port->id);
    packet[6] = uint8_t(sequence >> 8);
    packet[7] = uint8_t(sequence);
    std::copy(data.begin(), data.end(), packet.begin() + icmp_header_size);
    // Taken last, once the identifier, sequence and data are in place, because it covers them all.
    const uint16_t sum = checksum(packet.data(), packet.size());
    packet[2] = uint8_t(sum >> 8);
    packet[3] = uint8_t(sum);

    apply_options(*port, RequestOptions);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = DestinationAddress;
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    if (::sendto(port->fd, packet.data(), packet.size(), MSG_NOSIGNAL,
                 reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        ULONG status = status_of_errno(errno);
        write_status(reply, DestinationAddress, status);
        // The IP status doubles as the last error, so the caller finds it both there and in the
        // reply.
        SetLastError(status);
        return 0;
    }

    const auto deadline = start + std::chrono::milliseconds(Timeout);
    for (;;) {
        // Rounds towards zero, so with a Timeout of 0 the first pass normally still has 0 ms left
        // and polls once for a reply already there.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() < 0) break;
        pollfd p{port->fd, POLLIN, 0};
        // A timeout of days is waited for in slices that fit poll's int.
        const int slice = int(std::min<long long>(left.count(), 60'000));
        if (::poll(&p, 1, slice) <= 0) {
            // Reached when a slice runs out or poll fails, for instance when a signal interrupts
            // it; only the deadline ends the wait.
            if (clock::now() >= deadline) break;
            continue;
        }
        Answer answer;
        // The error queue is tried first; if it holds nothing for this request, a waiting message
        // is still read in the same pass.
        if (p.revents & POLLERR) answer = receive_error(*port, sequence);
        if (!answer.matched && (p.revents & POLLIN)) answer = receive_one(*port, sequence, data);
        // Someone else's or an outdated message does not restart the clock, as the time left is
        // worked out from the fixed deadline.
        if (!answer.matched) continue;

        write_status(reply, answer.from, answer.status);
        reply->RoundTripTime = ULONG(
            std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count());
        reply->Options.Ttl = answer.ttl;
        reply->Options.Tos = answer.tos;
        // The data goes directly behind the record in the caller's buffer, and Data points there,
        // so the reply is valid only as long as that buffer.
        auto* reply_data = reinterpret_cast<uint8_t*>(reply + 1);
        const size_t room = ReplySize - sizeof(ICMP_ECHO_REPLY);
        // Empty for an ICMP error, which then reports a DataSize of 0.
        const size_t copied = std::min(answer.payload.size(), room);
        std::copy_n(answer.payload.begin(), copied, reply_data);
        reply->DataSize = USHORT(copied);
        reply->Data = reply_data;
        // Counts replies, and an ICMP error is one too: the caller has to look at Status to tell
        // an echo from an unreachable host.
        return 1;
    }
    // Nobody answered, so the reply names the address that was asked.
    write_status(reply, DestinationAddress, IP_REQ_TIMED_OUT);
    SetLastError(IP_REQ_TIMED_OUT);
    return 0;
}

} // extern "C"
