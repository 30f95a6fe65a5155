// DDE instances: DdeInitialize and DdeUninitialize, the hand-over of incoming conversation
// packets from the desktop channel's receiver thread to the instance's own thread, the
// owner thread's waits, and the bookkeeping of conversations and the peers they depend on.
#include "dde_instance.h"

#include "dde_pieces.h"

#include "desktop_channel.h"
#include "service_registry.h"
#include "shared_region.h"
#include "win/kernel/atoms.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvt::dde {
namespace {

// A packet for an instance that no longer exists is answered here, so that the far end
// learns at once instead of waiting out a timeout.
void answer_for_missing_instance(const wire::Header& h, pid_t sender) {
    wire::Header reply{};
    // The addresses are swapped, so the answer goes back to the conversation the packet came from.
    // To the far end it looks as if the instance it addressed had replied.
    reply.to_instance = h.from_instance;
    reply.to_conv = h.from_conv;
    reply.from_instance = h.to_instance;
    if (h.op == uint32_t(wire::Op::Connect)) {
        reply.op = uint32_t(wire::Op::ConnectReply);
        reply.status = 0;
    } else if (h.op != uint32_t(wire::Op::Disconnect) && h.op != uint32_t(wire::Op::ConnectReply)) {
        reply.op = uint32_t(wire::Op::Disconnect);
    } else {
        // A Disconnect or ConnectReply gets no answer. Those are the two kinds sent from here, so
        // if both ends have lost their instance the exchange stops after one reply instead of
        // bouncing back and forth.
        return;
    }
    send_to(sender, reply);
}

// Hands one whole packet to its instance's thread.
void deliver(const wire::Header& header, std::vector<std::byte> tail, pid_t sender,
             uint64_t start) {
    std::shared_ptr<Instance> instance = find_instance(header.to_instance);
    if (!instance || !instance->alive) {
        answer_for_missing_instance(header, sender);
        return;
    }
    std::weak_ptr<Instance> weak = instance;
    run_on_owner(instance, [weak, header, tail = std::move(tail), sender, start] {
        auto instance = weak.lock();
        if (!instance) return;
        switch (wire::Op(header.op)) {
        case wire::Op::Connect:
        case wire::Op::Transaction:
        case wire::Op::AdviseAck:
            handle_server_packet(*instance, header, tail, sender, start);
            break;
        case wire::Op::ConnectReply:
        case wire::Op::TransactionReply:
        case wire::Op::AdviseBatch:
            handle_client_packet(*instance, header, tail, sender);
            break;
        case wire::Op::Disconnect: {
            // Not finding the conversation is normal: when both ends disconnect at once, each has
            // already erased its own entry by the time the other's Disconnect arrives.
            auto it = instance->conversations.find(header.to_conv);
            if (it == instance->conversations.end()) break;
            auto conv = it->second;
            // The handle alone is not enough. Process and far handle must both match, or a stale
            // packet could end a conversation that belongs to another peer.
            if (conv->peer_pid != sender || conv->peer_conv != header.from_conv) break;
            // The peer ended it, so it is not notified again, but this instance's callback still
            // hears of it.
            end_conversation(*instance, *conv, false, true);
            break;
        }
        case wire::Op::Piece:
            break; // pieces are put together before delivery
        }
    });
}

// The first four bytes are the op, which tells a piece from a whole packet before a full header is
// assumed. A payload too short for the op, or for the header of a whole packet, is dropped without
// an answer. The values are copied out with memcpy because the payload is raw bytes with no
// promised alignment.
void receive(const Packet& packet) {
    uint32_t op = 0;
    if (packet.payload.size() < sizeof op) return;
    std::memcpy(&op, packet.payload.data(), sizeof op);
    if (wire::Op(op) == wire::Op::Piece) {
        std::optional<AssembledPacket> whole =
            take_piece(packet.sender_pid, packet.sender_start, packet.payload);
        if (whole)
            deliver(whole->header, std::move(whole->tail), packet.sender_pid, packet.sender_start);
        return;
    }
    wire::Header header;
    if (packet.payload.size() < sizeof header) return;
    std::memcpy(&header, packet.payload.data(), sizeof header);
    deliver(header,
            std::vector<std::byte>(packet.payload.begin() + sizeof header, packet.payload.end()),
            packet.sender_pid, packet.sender_start);
}

// Runs on the owner thread. The matching conversations are collected first because
// end_conversation erases from the map walked here. The peer gets no Disconnect since its process
// is gone.
void peer_died(Instance& instance, pid_t pid) {
    forget_pieces_from(pid);
    std::vector<std::shared_ptr<Conversation>> ended;
    for (auto& [handle, conv] : instance.conversations)
        if (conv->peer_pid == pid) ended.push_back(conv);
    for (auto& conv : ended) end_conversation(instance, *conv, false, true);
}

// A peer's end is taken after everything it sent before it ended: an answer a server gave just
// before quitting is still the transaction's answer.
void end_after_last_packets(std::weak_ptr<Instance> weak, pid_t peer) {
    after_packets_received([weak, peer] {
        if (auto owner = weak.lock())
            run_on_owner(owner, [weak, peer] {
                if (auto i = weak.lock()) peer_died(*i, peer);
            });
    });
}

} // namespace

// The queued closure holds a strong reference, so the instance outlives its removal from the table
// until the work has been dealt with. The alive flag is tested when the work runs, not when it is
// queued, because DdeUninitialize may come in between; the work is then skipped.
void run_on_owner(const std::shared_ptr<Instance>& instance, std::function<void()> work) {
    auto sent = std::make_shared<user::SentMessage>();
    sent->wants_reply = false;
    sent->run = [instance, work = std::move(work)]() -> LRESULT {
        if (instance->alive) work();
        return 0;
    };
    user::queue_incoming_send(*instance->queue, std::move(sent));
}

// CBR_BLOCK has to be tested first: its bits are all ones and would pass the mask as acknowledged
// and busy together. Other results keep only the acknowledge, busy and application status bits, so
// 0x18005 becomes 0x8005, and a null result becomes 0, which is neither acknowledged nor busy.
uint32_t ack_of(HDDEDATA result) {
    if (result == CBR_BLOCK) return DDE_FBUSY;
    return uint32_t(reinterpret_cast<uintptr_t>(result)) & (DDE_FACK | DDE_FBUSY | DDE_FAPPSTATUS);
}

size_t max_transfer_size() {
    return size_t(max_data_size);
}

HandleTable<Instance>& instances() {
    static auto* table = new HandleTable<Instance>; // process lifetime
    return *table;
}

HandleTable<Conversation>& conversations() {
    static auto* table = new HandleTable<Conversation>;
    return *table;
}

std::shared_ptr<Instance> find_instance(DWORD id) {
    return id ? instances().get(id) : nullptr;
}

std::shared_ptr<Conversation> find_conversation(HCONV hconv) {
    return conversations().get(reinterpret_cast<uintptr_t>(hconv));
}

std::shared_ptr<Instance> owned_instance(DWORD id) {
    std::shared_ptr<Instance> instance = find_instance(id);
    if (!instance) return nullptr;
    if (instance->queue->thread_id != user::current_thread_id()) {
        instance->last_error = DMLERR_DLL_USAGE;
        return nullptr;
    }
    return instance;
}

// The handler is registered once per process, and the outcome of that first attempt is returned to
// each later caller.
bool start_delivery() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = set_packet_handler(PacketKind::Conversation, receive); });
    return started;
}

// Header and tail together must fit in one packet; anything larger goes out in pieces, which
// receive joins again at the far end.
bool send_to(pid_t pid, const wire::Header& header, std::span<const std::byte> tail) {
    if (sizeof header + tail.size() > max_packet_payload) return send_in_pieces(pid, header, tail);
    if (tail.empty()) {
        return send_packet(pid, PacketKind::Conversation, std::as_bytes(std::span(&header, 1))) ==
               SendResult::Sent;
    }
    std::vector<std::byte> packet = wire::build(header, tail);
    return send_packet(pid, PacketKind::Conversation, packet) == SendResult::Sent;
}

HDDEDATA call_back(Instance& instance, UINT type, UINT format, HCONV hconv, HSZ hsz1, HSZ hsz2,
                   HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2) {
    if (!instance.callback) return nullptr;
    return instance.callback(type, format, hconv, hsz1, hsz2, data, data1, data2);
}

std::shared_ptr<Conversation> add_conversation(Instance& instance, bool is_client, pid_t peer,
                                               uint64_t peer_start) {
    auto conv = std::make_shared<Conversation>();
    // The handle is the key in both the process-wide table and the instance's map, so it is needed
    // before anything else; 0 means that the table gave none.
    conv->handle = conversations().insert(conv);
    if (conv->handle == 0) return nullptr;
    conv->instance = find_instance(instance.id);
    conv->is_client = is_client;
    conv->peer_pid = peer;
    conv->peer_start = peer_start;
    instance.conversations[conv->handle] = conv;
    // A conversation within this process needs no watch, and so has no entry in peers.
    if (peer == ::getpid()) return conv;
    PeerWatch& watch = instance.peers[peer];
    // One watch serves all conversations with the same peer process: three of them share one
    // descriptor, closed when the third ends.
    ++watch.conversations;
    if (watch.fd >= 0) return conv;
    watch.fd = int(::syscall(SYS_pidfd_open, peer, 0));
    std::weak_ptr<Instance> weak = conv->instance;
    // Checked after the descriptor is opened, so a peer that dies later still shows up on it. The
    // start time goes along because a pid alone could by now belong to a different process.
    if (watch.fd < 0 || !process_alive(peer, peer_start)) {
        // Gone already: the conversation ends at the next dispatch.
        end_after_last_packets(weak, peer);
        return conv;
    }
    watch.token = instance.queue->reactor.watch(watch.fd, POLLIN, [weak, peer](int, short) {
        auto owner = weak.lock();
        if (!owner) return;
        auto it = owner->peers.find(peer);
        // A pidfd stays readable once its process has ended, so the watch is rearmed with no
        // events to keep it from waking the thread over and over.
        if (it != owner->peers.end()) owner->queue->reactor.rearm(it->second.token, 0);
        end_after_last_packets(weak, peer);
    });
    return conv;
}

void end_conversation(Instance& instance, Conversation& conv, bool notify, bool callback) {
    // A conversation already erased is left alone, so callers may work through a copied list even
    // if a callback has ended some of its entries.
    if (!instance.conversations.count(conv.handle)) return;
    // Holds the conversation until the function returns; the two removals below may drop the last
    // other references while conv is still in use.
    auto keep = instance.conversations[conv.handle];
    bool was_connected = conv.connected;
    // Cleared before the callback, so that a nested call sends no second Disconnect and makes no
    // second callback.
    conv.connected = false;
    if (notify && was_connected) {
        wire::Header h{};
        h.op = uint32_t(wire::Op::Disconnect);
        h.to_instance = conv.peer_instance;
        h.to_conv = conv.peer_conv;
        h.from_instance = instance.id;
        h.from_conv = conv.handle;
        send_to(conv.peer_pid, h);
    }
    if (callback && was_connected && !(instance.commands & CBF_SKIP_DISCONNECTS))
        call_back(instance, XTYP_DISCONNECT, 0, hconv_of(conv.handle), nullptr, nullptr, nullptr, 0,
                  conv.is_self);
    // Removed only after the callback, which can therefore still look up the handle it is given.
    instance.conversations.erase(conv.handle);
    conversations().remove(conv.handle);
    conv.server_links.clear();
    conv.transactions.clear();
    auto it = instance.peers.find(conv.peer_pid);
    if (it != instance.peers.end() && --it->second.conversations <= 0) {
        // The watch is taken off before the descriptor is closed, since the reactor must not poll
        // a number that may be reused.
        if (it->second.token) instance.queue->reactor.unwatch(it->second.token);
        if (it->second.fd >= 0) ::close(it->second.fd);
        instance.peers.erase(it);
    }
}

bool wait_step(Instance& instance, std::chrono::steady_clock::time_point deadline, bool bounded) {
    using namespace std::chrono;
    // Even an unbounded wait returns after about 250 ms, so the caller's loop tests its condition
    // again regularly.
    int wait = 250;
    if (bounded) {
        auto now = steady_clock::now();
        if (now >= deadline) return false;
        // The cast rounds down, so one millisecond is added: with 0.4 ms left the wait is 1 rather
        // than 0, which would spin until the deadline.
        wait =
            int(std::min<long long>(wait, duration_cast<milliseconds>(deadline - now).count() + 1));
    }
    instance.queue->last_look_ms = user::now_ms();
    instance.queue->reactor.wait_once(wait);
    return true;
}

} // namespace kvt::dde

using namespace kvt::dde;

extern "C" {

KVT_API UINT WINAPI DdeInitializeA(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd,
                                   DWORD ulRes) {
    if (!pidInst || ulRes != 0) return DMLERR_INVALIDPARAMETER;
    if (*pidInst != 0) {
        // Re-initialising an instance changes only its callback filters.
        auto instance = owned_instance(*pidInst);
        if (!instance) return DMLERR_INVALIDPARAMETER;
        // The APPCMD bits are fixed when the instance is created; a call that would change them is
        // refused and leaves the instance as it was.
        if ((afCmd & APPCMD_MASK) != (instance->commands & APPCMD_MASK)) return DMLERR_DLL_USAGE;
        instance->commands = afCmd;
        if (pfnCallback) instance->callback = pfnCallback;
        return DMLERR_NO_ERROR;
    }
    if (!pfnCallback) return DMLERR_INVALIDPARAMETER;
    if ((afCmd & APPCLASS_MASK) == APPCLASS_MONITOR) return DMLERR_DLL_USAGE;
    if (!start_delivery()) return DMLERR_SYS_ERROR;
    auto instance = std::make_shared<Instance>();
    instance->callback = pfnCallback;
    instance->commands = afCmd;
    instance->filter_inits = afCmd & APPCMD_FILTERINITS;
    // The calling thread becomes the owner. The queue must be set before the insert below, because
    // the receiver thread can find the instance and queue work on it from then on.
    instance->queue = kvt::user::current_queue_ptr();
    instance->id = instances().insert(instance);
    if (instance->id == 0) return DMLERR_SYS_ERROR;
    *pidInst = instance->id;
    return DMLERR_NO_ERROR;
}

// Peers are sent a Disconnect, but the instance's own callback is not called for the conversations
// closed here.
KVT_API BOOL WINAPI DdeUninitialize(DWORD idInst) {
    auto instance = find_instance(idInst);
    if (!instance) return FALSE;
    std::vector<std::shared_ptr<Conversation>> open;
    for (auto& [handle, conv] : instance->conversations) open.push_back(conv);
    for (auto& conv : open) end_conversation(*instance, *conv, true, false);
    for (HSZ service : instance->services) {
        unregister_service(atom_of(service), instance->id);
        GlobalDeleteAtom(ATOM(atom_of(service)));
    }
    instance->services.clear();
    // Work already queued holds its own reference and is skipped through this flag; packets that
    // arrive after the removal are answered as for a missing instance.
    instance->alive = false;
    instances().remove(idInst);
    return TRUE;
}

KVT_API UINT WINAPI DdeGetLastError(DWORD idInst) {
    auto instance = find_instance(idInst);
    if (!instance) return DMLERR_DLL_NOT_INITIALIZED;
    UINT error = instance->last_error;
    // Reading the error clears it, so a second call in a row returns DMLERR_NO_ERROR.
    instance->last_error = DMLERR_NO_ERROR;
    return error;
}

} // extern "C"
