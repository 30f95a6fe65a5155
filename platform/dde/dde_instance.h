// The state of the DDE instances of this process: instances, their conversations and advise
// links, data handles, and the delivery of packets to the thread that owns an instance, so
// that every callback runs inside that thread's dispatch or one of its synchronous waits.
#pragma once

#include "dde_wire.h"
#include "handle_table.h"
#include "message_queue.h"
#include "win/dde.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kvt::dde {

struct Instance;

// A data handle: process-local bytes with the format and item they were made for.
struct DataObject {
    std::vector<BYTE> bytes;
    UINT format = 0;
    HSZ item = nullptr;
    DWORD instance = 0;
    bool app_owned = false;
};

HandleTable<DataObject>& data_handles();
HDDEDATA make_data(DWORD instance, std::span<const std::byte> bytes, HSZ item, UINT format,
                   bool app_owned);
std::shared_ptr<DataObject> find_data(HDDEDATA data);
// Frees a handle that the layer owns after a hand-over (not one the application owns).
void release_handed_data(HDDEDATA data);

// One item waiting on the server side of an advise link until the client has taken it.
struct PendingAdvise {
    uint32_t seq = 0;
    bool has_data = false;
    std::vector<std::byte> bytes;
};

// An advise link as the server keeps it: what the client asked for, and the items that the
// client has not yet acknowledged (sent or still to send), oldest first.
struct ServerLink {
    HSZ item = nullptr;
    UINT format = 0;
    UINT flags = 0; // XTYPF_NODATA, XTYPF_ACKREQ
    uint32_t next_seq = 1;
    uint32_t next_to_send = 1; // sequence number of the first item not yet sent
    std::deque<PendingAdvise> unacked;
    bool waiting_after_busy = false;
};

// An advise link as the client keeps it: the next item it expects, so that items the server
// sent after one the client refused as busy are dropped until that item comes again.
struct ClientLink {
    HSZ item = nullptr;
    UINT format = 0;
    UINT flags = 0;
    uint32_t expected_seq = 0; // 0: take whatever comes first
};

struct Transaction {
    uint32_t id = 0;
    UINT type = 0;
    UINT format = 0;
    HSZ item = nullptr;
    bool async = false;
    bool done = false;
    uint32_t status = 0;
    std::vector<std::byte> bytes;
    bool has_data = false;
};

struct Conversation {
    uint32_t handle = 0;
    std::weak_ptr<Instance> instance;
    bool is_client = false;
    bool connected = false;
    bool is_self = false;
    pid_t peer_pid = 0;
    uint64_t peer_start = 0;
    uint32_t peer_instance = 0;
    uint32_t peer_conv = 0;
    HSZ service = nullptr;
    HSZ service_requested = nullptr;
    HSZ topic = nullptr;
    CONVCONTEXT context{};
    DWORD_PTR user = 0;
    uintptr_t list = 0; // the DdeConnectList list it belongs to (0: none)
    // The last synchronous transaction, for QID_SYNC.
    HSZ last_item = nullptr;
    UINT last_format = 0;
    UINT last_type = 0;
    UINT last_state = XST_CONNECTED;
    UINT last_error = 0;
    std::vector<ServerLink> server_links;
    std::vector<ClientLink> client_links;
    std::map<uint32_t, std::shared_ptr<Transaction>> transactions; // async ones in flight
};

struct PeerWatch {
    int fd = -1;
    int token = 0;
    int conversations = 0;
};

struct Instance {
    DWORD id = 0;
    PFNCALLBACK callback = nullptr;
    DWORD commands = 0; // APPCMD_* and CBF_* flags
    bool filter_inits = false;
    bool alive = true;
    std::shared_ptr<user::ThreadQueue> queue; // the owner thread's queue
    UINT last_error = 0;
    std::vector<HSZ> services;
    std::map<uint32_t, std::shared_ptr<Conversation>> conversations;
    std::map<pid_t, PeerWatch> peers;
    uint32_t next_transaction = 1;
    bool in_sync_wait = false;
    // A connect this instance is waiting for, by the client conversation's handle.
    std::map<uint32_t, std::optional<wire::Header>> connect_replies;
    std::shared_ptr<Transaction> sync; // the synchronous transaction being waited for
};

HandleTable<Instance>& instances();
HandleTable<Conversation>& conversations();
std::shared_ptr<Instance> find_instance(DWORD id);
std::shared_ptr<Conversation> find_conversation(HCONV hconv);

inline HSZ hsz_of(uint32_t atom) {
    return reinterpret_cast<HSZ>(uintptr_t(atom));
}
inline uint32_t atom_of(HSZ hsz) {
    return uint32_t(reinterpret_cast<uintptr_t>(hsz));
}
inline HCONV hconv_of(uint32_t handle) {
    return reinterpret_cast<HCONV>(uintptr_t(handle));
}

// Sets the instance's last error and returns the value the failing call returns.
template <typename T> T fail(Instance& instance, UINT error, T result) {
    instance.last_error = error;
    return result;
}

// Makes sure this process's conversation packets reach their instances; false when the
// desktop cannot be reached.
bool start_delivery();

// Sends a packet to another (or this) process; false when the peer is gone or unreachable.
bool send_to(pid_t pid, const wire::Header& header, std::span<const std::byte> tail = {});

// Runs the instance's callback (the only way the layer calls it).
HDDEDATA call_back(Instance& instance, UINT type, UINT format, HCONV hconv, HSZ hsz1, HSZ hsz2,
                   HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

// Adds a conversation to its instance, watching its peer process so that its death ends it.
std::shared_ptr<Conversation> add_conversation(Instance& instance, bool is_client, pid_t peer,
                                               uint64_t peer_start);
// Forgets a conversation; `notify` sends its peer a Disconnect, `callback` tells this
// instance with XTYP_DISCONNECT (unless its filters skip it).
void end_conversation(Instance& instance, Conversation& conv, bool notify, bool callback);

// Waits on the owner thread, serving incoming work, until `done` or the timeout passes
// (INFINITE: no limit); false on timeout.
template <typename Done> bool wait_on_owner_thread(Instance& instance, DWORD timeout, Done done);
// Sleeps in the owner thread's reactor for a while, never past the deadline; false once the
// deadline has passed.
bool wait_step(Instance& instance, std::chrono::steady_clock::time_point deadline, bool bounded);

template <typename Done> bool wait_on_owner_thread(Instance& instance, DWORD timeout, Done done) {
    bool bounded = timeout != INFINITE;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(bounded ? timeout : 0);
    for (;;) {
        user::serve_incoming_sends(*instance.queue);
        if (done()) return true;
        if (!wait_step(instance, deadline, bounded)) return false;
    }
}

// The instance named by id when the calling thread owns it; null (with the error set on the
// instance when there is one) otherwise.
std::shared_ptr<Instance> owned_instance(DWORD id);

// Handles one packet on the owner thread (server side and client side).
void handle_server_packet(Instance& instance, const wire::Header& header,
                          std::span<const std::byte> tail, pid_t sender, uint64_t sender_start);
void handle_client_packet(Instance& instance, const wire::Header& header,
                          std::span<const std::byte> tail, pid_t sender);

// Queues work for the instance's thread; it runs at that thread's next dispatch or wait.
void run_on_owner(const std::shared_ptr<Instance>& instance, std::function<void()> work);

// The acknowledgement word a callback's result stands for.
uint32_t ack_of(HDDEDATA result);

// The largest data handle, and so the largest data one item or transaction carries across the
// desktop (in pieces, see dde_pieces.h).
inline constexpr uint64_t max_data_size = 64u << 20;
size_t max_transfer_size();

// Sends what an advise link may send now (server side); false when the client is gone.
// `new_item`: called for an item just posted rather than for an acknowledgement.
bool pump_link(Instance& instance, Conversation& conv, ServerLink& link, bool new_item);

} // namespace kvt::dde
