// The desktop channel: the per-process datagram socket in the desktop directory through which
// other processes of the desktop reach this one. Every packet carries a kind, so window
// messages, clipboard notices and conversations share the one socket; a receiver thread
// hands each packet to the handler registered for its kind. Only processes of the same user
// are heard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>

namespace kvt {

enum class PacketKind : uint16_t {
    WindowRequest = 1, // a send, post, notify or forwarded window operation
    WindowReply = 2,   // the answer to a WindowRequest
    Conversation = 16, // reserved for conversations between programs
};

struct Packet {
    PacketKind kind{};
    pid_t sender_pid = 0;      // as the kernel names the sender, whatever the packet says
    uint64_t sender_start = 0; // the sender's start time, naming it even after pid reuse
    std::span<const std::byte> payload;
};

// Handlers run on the receiver thread: they must only hand work on (queue it, wake a
// thread), never wait for another process.
using PacketHandler = std::function<void(const Packet&)>;

// Registers (or replaces) the handler of a kind and makes sure the socket listens.
// False with the last error set when the desktop cannot be reached.
bool set_packet_handler(PacketKind kind, PacketHandler handler);

// Binds this process's socket and starts its receiver thread once; true when listening.
bool ensure_desktop_channel();

// The largest payload one packet carries.
constexpr size_t max_packet_payload = 256 * 1024;

enum class SendResult { Sent, PeerGone, TooLarge, Failed };

// Sends one packet to the process `pid`; never blocks for long (a peer whose queue stays
// full for seconds counts as failed). PeerGone when no process listens under that pid.
SendResult send_packet(pid_t pid, PacketKind kind, std::span<const std::byte> payload);

} // namespace kvt
