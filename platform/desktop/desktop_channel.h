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
    Barrier = 3,       // a process's mark in its own socket (see `after_packets_received`)
    Conversation = 16, // reserved for conversations between programs
};

struct Packet {
    PacketKind kind{};
    pid_t sender_pid = 0;      // as the kernel names the sender, whatever the packet says
    uint64_t sender_start = 0; // the sender's start time, naming it even after pid reuse
    std::span<const std::byte> payload;
    // The sending thread's reply socket when the packet came from one (see
    // `own_thread_reply_socket`): the answer then goes there. Empty otherwise.
    std::string reply_address;
};

// Handlers run on the receiver thread: they must only hand work on (queue it, wake a
// thread), never wait for another process.
using PacketHandler = std::function<void(const Packet&)>;

// Registers (or replaces) the handler of a kind and makes sure the socket listens.
// False with the last error set when the desktop cannot be reached.
bool set_packet_handler(PacketKind kind, PacketHandler handler);

// Binds this process's socket and starts its receiver thread once; true when listening.
bool ensure_desktop_channel();

// Runs `work` on the receiver thread once every packet that was in this process's socket when
// it was called has been handed to its handler. Whatever a process sent before it ended is then
// dispatched before `work` learns of its end. Runs `work` at once when the mark cannot be sent.
void after_packets_received(std::function<void()> work);

// The largest payload one packet carries.
constexpr size_t max_packet_payload = 256 * 1024;

enum class SendResult { Sent, PeerGone, TooLarge, Failed };

// Sends one packet to the process `pid`; never blocks for long (a peer whose queue stays
// full for seconds counts as failed). PeerGone when no process listens under that pid.
// `from` is a socket of `own_thread_reply_socket`, so that the answer comes straight back to
// the sending thread, or -1 to send from the process's socket.
SendResult send_packet(pid_t pid, PacketKind kind, std::span<const std::byte> payload,
                       int from = -1);

// Sends one packet to the reply socket a received packet named (`Packet::reply_address`).
// PeerGone when that socket is closed.
SendResult send_packet_to(const std::string& reply_address, PacketKind kind,
                          std::span<const std::byte> payload);

// The calling thread's own socket for answers, made on the first call (renewed in a forked
// child); -1 when none can be made. A thread that waits for an answer watches it itself, so
// the answer wakes that thread and no other.
int own_thread_reply_socket();

// Hands every packet of the kind `only` waiting on a reply socket to its handler, on the
// calling thread; other packets are dropped. Never waits.
void receive_waiting_packets(int fd, PacketKind only);

} // namespace kvt
