// The client side of DDE conversations: connecting through the desktop's service table,
// disconnecting, synchronous and asynchronous transactions, advise data with its
// acknowledgements, what DdeQueryConvInfo reports, and the conversation lists of
// DdeConnectList.
#include "dde_instance.h"

#include "service_registry.h"
#include "win/user.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <unistd.h>

namespace kvt::dde {
namespace {

// How long DdeConnect waits for one server's answer.
constexpr DWORD connect_timeout_ms = 10000;

// Removes the two advise flags so that a type can be compared or switched on: 0x1034,
// XTYP_ADVSTART with XTYPF_NODATA, becomes 0x1030.
UINT base_type(UINT type) {
    return type & ~UINT(XTYPF_NODATA | XTYPF_ACKREQ);
}

// Gives the state DdeQueryConvInfo reports for a transaction that is sent and not yet answered.
UINT sent_state(UINT type) {
    switch (base_type(type)) {
    case XTYP_REQUEST:
        return XST_REQSENT;
    case XTYP_POKE:
        return XST_POKESENT;
    case XTYP_EXECUTE:
        return XST_EXECSENT;
    case XTYP_ADVSTART:
        return XST_ADVSENT;
    case XTYP_ADVSTOP:
        return XST_UNADVSENT;
    }
    return XST_CONNECTED;
}

// Gives the state once an answer is in. DdeClientTransaction sets it before looking at the status,
// so a busy or refused transaction reaches it too.
UINT answered_state(UINT type) {
    switch (base_type(type)) {
    case XTYP_REQUEST:
        return XST_DATARCVD;
    case XTYP_POKE:
        return XST_POKEACKRCVD;
    case XTYP_EXECUTE:
        return XST_EXECACKRCVD;
    case XTYP_ADVSTART:
        return XST_ADVACKRCVD;
    case XTYP_ADVSTOP:
        return XST_UNADVACKRCVD;
    }
    return XST_CONNECTED;
}

// The last return serves XTYP_ADVSTOP, the one type left, because DdeClientTransaction has turned
// unknown types away before it waits.
UINT timeout_error(UINT type) {
    switch (base_type(type)) {
    case XTYP_REQUEST:
        return DMLERR_DATAACKTIMEOUT;
    case XTYP_POKE:
        return DMLERR_POKEACKTIMEOUT;
    case XTYP_EXECUTE:
        return DMLERR_EXECACKTIMEOUT;
    case XTYP_ADVSTART:
        return DMLERR_ADVACKTIMEOUT;
    }
    return DMLERR_UNADVACKTIMEOUT;
}

// Keeps the client's record of its advise links in step with an accepted start or stop.
void note_link_answer(Conversation& conv, const Transaction& tx) {
    // A refused start or stop leaves the record as it was.
    if (!(tx.status & DDE_FACK)) return;
    UINT type = base_type(tx.type);
    // A link is identified by item and format together, so one item can have a link for each of
    // several formats. Starting the same pair again just replaces its flags and keeps its expected
    // sequence number.
    auto same = [&](const ClientLink& l) { return l.item == tx.item && l.format == tx.format; };
    if (type == XTYP_ADVSTART) {
        auto it = std::find_if(conv.client_links.begin(), conv.client_links.end(), same);
        if (it == conv.client_links.end())
            conv.client_links.push_back(
                {tx.item, tx.format, tx.type & (XTYPF_NODATA | XTYPF_ACKREQ), 0});
        else
            it->flags = tx.type & (XTYPF_NODATA | XTYPF_ACKREQ);
    } else if (type == XTYP_ADVSTOP) {
        std::erase_if(conv.client_links, same);
    }
}

// Ends an asynchronous transaction by calling back with XTYP_XACT_COMPLETE. The data argument is a
// real handle for an accepted request, 1 for other accepted types and null for a failure. Links
// are noted first, so the callback already sees them up to date.
void complete_async(Instance& instance, Conversation& conv, Transaction& tx) {
    note_link_answer(conv, tx);
    HDDEDATA data = nullptr;
    bool ok = (tx.status & DDE_FACK) != 0;
    if (ok && base_type(tx.type) == XTYP_REQUEST)
        data = make_data(instance.id, tx.bytes, tx.item, tx.format, false);
    else if (ok)
        data = reinterpret_cast<HDDEDATA>(uintptr_t(1));
    if (!ok) instance.last_error = (tx.status & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
    call_back(instance, XTYP_XACT_COMPLETE, tx.format, hconv_of(conv.handle), conv.topic, tx.item,
              data, tx.id, tx.status);
    // The value 1 is a mark of success, not a handle, and must not be freed. A real handle lasts
    // only for the callback, which has to copy what it wants to keep.
    if (data && data != reinterpret_cast<HDDEDATA>(uintptr_t(1))) DdeFreeDataHandle(data);
}

// The pointer leads into a vector, so adding or removing a link makes it invalid. Look the link up
// again after anything that may run application code.
ClientLink* find_link(Conversation& conv, HSZ item, UINT format) {
    for (ClientLink& link : conv.client_links)
        if (link.item == item && link.format == format) return &link;
    return nullptr;
}

// Reports on one sequence number. Without the busy flag it stands for the items taken up to that
// number; with it, it names the item the server has to send again.
void send_ack(Instance& instance, Conversation& conv, HSZ item, UINT format, uint32_t seq,
              bool busy) {
    wire::Header h{};
    h.op = uint32_t(wire::Op::AdviseAck);
    h.to_instance = conv.peer_instance;
    h.to_conv = conv.peer_conv;
    h.from_instance = instance.id;
    h.from_conv = conv.handle;
    h.format = format;
    h.hsz1 = atom_of(conv.topic);
    h.hsz2 = atom_of(item);
    h.id = seq;
    h.flags = busy ? wire::flag_busy : 0;
    send_to(conv.peer_pid, h);
}

// Delivers the items of one advise packet in order. An item the callback refuses as busy is
// reported to the server, and it and everything after it is dropped here: the server sends
// them again from that item.
void take_advise(Instance& instance, std::shared_ptr<Conversation> conv, const wire::Header& h,
                 std::span<const std::byte> tail) {
    HSZ item = hsz_of(h.hsz2);
    UINT format = h.format;
    // Data for a link not on record creates the record from the packet's own flags, so items that
    // come in before the start is noted are still delivered.
    if (!find_link(*conv, item, format))
        conv->client_links.push_back({item, format, h.type & (XTYPF_NODATA | XTYPF_ACKREQ), 0});
    uint32_t last_taken = 0;
    bool took_any = false;
    size_t offset = 0;
    // For an advise batch the status field carries the number of items. Each is a record followed
    // by its bytes.
    for (uint32_t n = 0; n < h.status; ++n) {
        wire::AdviseItem record;
        // The offset never passes the end of the packet, so this subtraction cannot wrap. A batch
        // cut short ends the loop, and the complete items before the cut are still acknowledged.
        if (tail.size() - offset < sizeof record) break;
        // The record is copied out because item data of any length may precede it, leaving it
        // unaligned.
        std::memcpy(&record, tail.data() + offset, sizeof record);
        offset += sizeof record;
        if (tail.size() - offset < record.size) break;
        auto bytes = tail.subspan(offset, record.size);
        offset += record.size;
        ClientLink* link = find_link(*conv, item, format);
        if (!link || !conv->connected) return;
        // Zero means that no number is expected yet and any item is taken. After item 7 was
        // refused as busy, 7 is expected, so 8 and 9 already on their way are skipped until 7
        // comes again.
        if (link->expected_seq != 0 && record.seq != link->expected_seq) continue;
        // An item without data, as on an XTYPF_NODATA link, reaches the callback with a null
        // handle.
        HDDEDATA data =
            record.has_data ? make_data(instance.id, bytes, item, format, false) : nullptr;
        uint32_t ack = ack_of(call_back(instance, XTYP_ADVDATA, format, hconv_of(conv->handle),
                                        conv->topic, item, data, 0, 0));
        if (data) DdeFreeDataHandle(data);
        // The callback may have stopped the link or ended the conversation, so the earlier pointer
        // can no longer be used.
        link = find_link(*conv, item, format);
        if (!link || !conv->connected) return;
        if (ack & DDE_FBUSY) {
            link->expected_seq = record.seq;
            // The items taken are acknowledged before the busy report. If a batch holds 5, 6 and 7
            // and the callback refuses 7, the server gets an acknowledgement for 6 and then busy
            // for 7.
            if (took_any) send_ack(instance, *conv, item, format, last_taken, false);
            send_ack(instance, *conv, item, format, record.seq, true);
            return;
        }
        link->expected_seq = record.seq + 1;
        last_taken = record.seq;
        took_any = true;
    }
    // One acknowledgement covers the whole batch, which saves a packet per item.
    if (took_any) send_ack(instance, *conv, item, format, last_taken, false);
}

// Tells a partner to drop a conversation that this end does not hold. The sender's own
// conversation field therefore stays 0.
void send_disconnect(Instance& instance, pid_t to, uint32_t to_instance, uint32_t to_conv) {
    wire::Header h{};
    h.op = uint32_t(wire::Op::Disconnect);
    h.to_instance = to_instance;
    h.to_conv = to_conv;
    h.from_instance = instance.id;
    send_to(to, h);
}

} // namespace

// Sorts what servers send: connect replies go to the waiting try_connect, advise batches to
// take_advise, and the rest are taken as answers to transactions.
void handle_client_packet(Instance& instance, const wire::Header& h,
                          std::span<const std::byte> tail, pid_t sender) {
    if (wire::Op(h.op) == wire::Op::ConnectReply) {
        // The slot exists only while try_connect is waiting; filling it is what ends that wait.
        auto it = instance.connect_replies.find(h.to_conv);
        if (it != instance.connect_replies.end())
            it->second = h;
        else if (h.status == 1) // accepted after this end gave up waiting
            send_disconnect(instance, sender, h.from_instance, h.from_conv);
        return;
    }
    // A packet must match a client conversation held here in both process and partner handle.
    // Otherwise its sender is told to disconnect, which clears up ends that outlived their
    // partner.
    auto it = instance.conversations.find(h.to_conv);
    if (it == instance.conversations.end() || !it->second->is_client ||
        it->second->peer_pid != sender || it->second->peer_conv != h.from_conv) {
        send_disconnect(instance, sender, h.from_instance, h.from_conv);
        return;
    }
    // This reference keeps the conversation alive while callbacks run, even if one of them
    // disconnects it.
    auto conv = it->second;
    if (wire::Op(h.op) == wire::Op::AdviseBatch) {
        take_advise(instance, conv, h, tail);
        return;
    }
    // A transaction's answer: the synchronous one being waited for, or an asynchronous one.
    std::shared_ptr<Transaction> tx;
    if (instance.sync && instance.sync->id == h.id) {
        tx = instance.sync;
    } else if (auto found = conv->transactions.find(h.id); found != conv->transactions.end()) {
        tx = found->second;
        // Taken off the list before the completion callback runs; tx keeps the transaction itself
        // alive.
        conv->transactions.erase(found);
    }
    // The answer to a transaction that has already timed out matches nothing and is dropped here.
    if (!tx || tx->done) return;
    tx->status = h.status;
    tx->has_data = h.flags & wire::flag_has_data;
    tx->bytes.assign(tail.begin(), tail.end());
    // Set after the status and bytes are in place, since this is what the waiting
    // DdeClientTransaction tests.
    tx->done = true;
    if (tx->async) complete_async(instance, *conv, *tx);
}

} // namespace kvt::dde

using namespace kvt::dde;

namespace {

// Asks one server for a conversation and waits for its reply. The conversation is created first
// because its handle is the address the reply comes back to; it counts as connected only once the
// server's details are filled in. Returns null on refusal, timeout or failure to send, with the
// unfinished conversation ended.
std::shared_ptr<Conversation> try_connect(Instance& instance, const ServiceEntry& entry,
                                          HSZ service, HSZ topic, const CONVCONTEXT& context) {
    auto conv = add_conversation(instance, true, entry.pid, entry.start_time);
    if (!conv) return nullptr;
    bool same = entry.pid == ::getpid() && entry.instance == instance.id;
    wire::Header h{};
    h.op = uint32_t(wire::Op::Connect);
    h.to_instance = entry.instance;
    h.from_instance = instance.id;
    h.from_conv = conv->handle;
    h.hsz1 = atom_of(topic);
    h.hsz2 = atom_of(service);
    h.flags = (!service || !topic ? wire::flag_wild : 0) | (same ? wire::flag_same_inst : 0);
    // The empty slot must exist before the packet goes out, or handle_client_packet would treat
    // the reply as one nobody waits for.
    instance.connect_replies[conv->handle] = std::nullopt;
    uint32_t handle = conv->handle;
    bool sent = send_to(entry.pid, h, std::as_bytes(std::span(&context, 1)));
    // The wait also ends when the conversation itself disappears, so that case does not use up the
    // full timeout.
    if (sent)
        wait_on_owner_thread(instance, connect_timeout_ms, [&] {
            return instance.connect_replies[handle].has_value() ||
                   !instance.conversations.count(handle);
        });
    std::optional<wire::Header> reply = instance.connect_replies[handle];
    instance.connect_replies.erase(handle);
    if (!reply || reply->status != 1 || !instance.conversations.count(handle)) {
        end_conversation(instance, *conv, false, false);
        return nullptr;
    }
    conv->peer_instance = reply->from_instance;
    conv->peer_conv = reply->from_conv;
    // Topic and service are taken from the reply, because a request with a null name leaves the
    // choice to the server. What the caller asked for is kept separately.
    conv->topic = hsz_of(reply->hsz1);
    conv->service = hsz_of(reply->hsz2);
    conv->service_requested = service;
    conv->context = context;
    conv->is_self = same;
    conv->connected = true;
    return conv;
}

// A window of the partner's process, which names it to GetWindowThreadProcessId; null when the
// partner shows none (or is gone).
HWND partner_window(pid_t pid) {
    // Carries the wanted process in and the window out through the one parameter EnumWindows
    // passes on. Returning FALSE stops the search at the first match.
    struct Search {
        DWORD pid;
        HWND found;
    } search{DWORD(pid), nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            if (GetWindowThreadProcessId(window, &owner) == 0 || owner != s.pid) return TRUE;
            s.found = window;
            return FALSE;
        },
        LPARAM(&search));
    return search.found;
}

// Supplies a zeroed ANSI context when the caller gives none. Callers check the size field of a
// given one beforehand.
CONVCONTEXT connect_context(const CONVCONTEXT* given) {
    CONVCONTEXT context{};
    context.cb = sizeof context;
    context.iCodePage = CP_WINANSI;
    if (given) context = *given;
    return context;
}

// The lists DdeConnectList made: their conversations in the order they were made.
struct ConversationList {
    DWORD instance = 0;
    // Handles are kept instead of pointers, so a list does not keep ended conversations alive;
    // each use looks them up again.
    std::vector<uint32_t> members;
};
// Guards the map and the counter below. It is not held while connecting, since that can wait for
// seconds on a server.
std::mutex lists_lock;
std::map<uintptr_t, ConversationList> conversation_lists;
// Starts at 1 because a null list handle means that a new list is wanted.
uintptr_t next_list = 1;

// Finds a conversation for a call that only its owning thread may make. It returns null for an
// unknown handle, an instance that is gone or a different thread. Despite the name it accepts
// server ends too, so a caller that needs a client must check that itself.
std::shared_ptr<Conversation> client_conversation(HCONV hconv, std::shared_ptr<Instance>& owner) {
    auto conv = find_conversation(hconv);
    if (!conv) return nullptr;
    owner = conv->instance.lock();
    if (!owner || owner->queue->thread_id != kvt::user::current_thread_id()) return nullptr;
    return conv;
}

} // namespace

extern "C" {

// Asks the matching servers one after another and returns the first conversation accepted. Each
// silent server can cost the full ten seconds, so three of them delay the answer by about thirty.
KVT_API HCONV WINAPI DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC) {
    auto instance = owned_instance(idInst);
    if (!instance) return nullptr;
    if (pCC && pCC->cb != sizeof(CONVCONTEXT))
        return fail(*instance, DMLERR_INVALIDPARAMETER, HCONV{});
    const CONVCONTEXT context = connect_context(pCC);
    std::set<std::pair<pid_t, uint32_t>> tried;
    for (const ServiceEntry& entry : find_services(atom_of(hszService))) {
        // An instance can appear under several entries; it is asked once.
        if (!tried.insert({entry.pid, entry.instance}).second) continue;
        if (auto conv = try_connect(*instance, entry, hszService, hszTopic, context))
            return hconv_of(conv->handle);
    }
    return fail(*instance, DMLERR_NO_CONV_ESTABLISHED, HCONV{});
}

// Every server of the service and topic, one conversation each; a list given again keeps its
// live conversations and gains those of servers it has none with.
KVT_API HCONVLIST WINAPI DdeConnectList(DWORD idInst, HSZ hszService, HSZ hszTopic,
                                        HCONVLIST hConvList, PCONVCONTEXT pCC) {
    auto instance = owned_instance(idInst);
    if (!instance) return nullptr;
    if (pCC && pCC->cb != sizeof(CONVCONTEXT))
        return fail(*instance, DMLERR_INVALIDPARAMETER, HCONVLIST{});
    const CONVCONTEXT context = connect_context(pCC);
    uintptr_t id = reinterpret_cast<uintptr_t>(hConvList);
    std::vector<uint32_t> members;
    {
        std::lock_guard lock(lists_lock);
        auto found = conversation_lists.find(id);
        // A given list must exist and belong to the same instance. A null handle passes this test
        // and gets a new number below.
        if (hConvList && (found == conversation_lists.end() || found->second.instance != idInst))
            return fail(*instance, DMLERR_INVALIDPARAMETER, HCONVLIST{});
        if (found != conversation_lists.end()) members = found->second.members;
        if (!hConvList) id = next_list++;
    }
    std::set<std::pair<pid_t, uint32_t>> tried;
    // Drops conversations that have ended and marks the partners of live ones as tried, so the
    // loop below connects only to servers the list does not have.
    std::erase_if(members, [&](uint32_t handle) {
        auto conv = find_conversation(hconv_of(handle));
        if (!conv || !conv->connected) return true;
        tried.insert({conv->peer_pid, conv->peer_instance});
        return false;
    });
    for (const ServiceEntry& entry : find_services(atom_of(hszService))) {
        if (!tried.insert({entry.pid, entry.instance}).second) continue;
        if (auto conv = try_connect(*instance, entry, hszService, hszTopic, context)) {
            // The list number was reserved before connecting so that it can be stored here for
            // DdeQueryConvInfo.
            conv->list = id;
            members.push_back(conv->handle);
        }
    }
    std::lock_guard lock(lists_lock);
    // An empty list is not kept: a list given again whose members have all ended is removed when
    // no server accepts.
    if (members.empty()) {
        conversation_lists.erase(id);
        return fail(*instance, DMLERR_NO_CONV_ESTABLISHED, HCONVLIST{});
    }
    conversation_lists[id] = {idInst, std::move(members)};
    return reinterpret_cast<HCONVLIST>(id);
}

// Steps through a list: a null previous handle starts at the front, and null comes back at the end
// or for a handle not in the list. A previous conversation that has ended still marks its place.
KVT_API HCONV WINAPI DdeQueryNextServer(HCONVLIST hConvList, HCONV hConvPrev) {
    std::vector<uint32_t> members;
    {
        std::lock_guard lock(lists_lock);
        auto found = conversation_lists.find(reinterpret_cast<uintptr_t>(hConvList));
        if (found == conversation_lists.end()) return nullptr;
        // Copied so that the lock is free during the lookups that follow.
        members = found->second.members;
    }
    auto it = members.begin();
    if (hConvPrev) {
        it = std::find(members.begin(), members.end(),
                       uint32_t(reinterpret_cast<uintptr_t>(hConvPrev)));
        if (it == members.end()) return nullptr;
        ++it;
    }
    // Conversations ended since the list was made are passed over.
    for (; it != members.end(); ++it)
        if (find_conversation(hconv_of(*it))) return hconv_of(*it);
    return nullptr;
}

KVT_API BOOL WINAPI DdeDisconnectList(HCONVLIST hConvList) {
    std::vector<uint32_t> members;
    {
        std::lock_guard lock(lists_lock);
        auto found = conversation_lists.find(reinterpret_cast<uintptr_t>(hConvList));
        if (found == conversation_lists.end()) return FALSE;
        // The list is taken out of the map before its conversations are ended, so its handle is
        // already invalid while they go and the lock is not held during DdeDisconnect.
        members = std::move(found->second.members);
        conversation_lists.erase(found);
    }
    for (uint32_t handle : members)
        if (auto conv = find_conversation(hconv_of(handle)); conv && conv->connected)
            DdeDisconnect(hconv_of(handle));
    return TRUE;
}

// Either end may call this, from the thread that owns the instance. A conversation that is known
// but no longer connected fails with an error instead of being ended twice.
KVT_API BOOL WINAPI DdeDisconnect(HCONV hConv) {
    std::shared_ptr<Instance> instance;
    auto conv = client_conversation(hConv, instance);
    if (!conv) return FALSE;
    if (!conv->connected) return fail(*instance, DMLERR_NO_CONV_ESTABLISHED, FALSE);
    end_conversation(*instance, *conv, true, false);
    return TRUE;
}

// Checks the request, copies its data, sends it and then either returns at once or waits for the
// answer. An accepted XTYP_REQUEST returns a data handle that the caller must free; other accepted
// types return 1. Failure returns null with the instance's last error set.
KVT_API HDDEDATA WINAPI DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem,
                                             UINT wFmt, UINT wType, DWORD dwTimeout,
                                             LPDWORD pdwResult) {
    std::shared_ptr<Instance> instance;
    auto conv = client_conversation(hConv, instance);
    if (!conv) return nullptr;
    if (!conv->is_client || !conv->connected)
        return fail(*instance, DMLERR_NO_CONV_ESTABLISHED, HDDEDATA{});
    UINT type = base_type(wType);
    bool flags_allowed = type == XTYP_ADVSTART;
    bool known = type == XTYP_REQUEST || type == XTYP_POKE || type == XTYP_EXECUTE ||
                 type == XTYP_ADVSTART || type == XTYP_ADVSTOP;
    bool carries_data = type == XTYP_POKE || type == XTYP_EXECUTE;
    // Only an advise start may carry the flag bits, and every type except execute needs an item.
    if (!known || (!flags_allowed && type != wType) || (type != XTYP_EXECUTE && !hszItem))
        return fail(*instance, DMLERR_INVALIDPARAMETER, HDDEDATA{});
    std::vector<std::byte> bytes;
    UINT format = type == XTYP_EXECUTE ? 0 : wFmt;
    // A length of -1 means that pData is really a data handle. Its bytes are copied before the
    // handle is released.
    if (carries_data && cbData == DWORD(-1)) {
        HDDEDATA handle = reinterpret_cast<HDDEDATA>(pData);
        auto data = find_data(handle);
        if (!data) return fail(*instance, DMLERR_INVALIDPARAMETER, HDDEDATA{});
        auto view = std::as_bytes(std::span(data->bytes));
        bytes.assign(view.begin(), view.end());
        // For a poke, the format stored with the handle wins over the caller's wFmt.
        if (type == XTYP_POKE && data->format) format = data->format;
        release_handed_data(handle);
    } else if (carries_data) {
        if (!pData && cbData) return fail(*instance, DMLERR_INVALIDPARAMETER, HDDEDATA{});
        if (cbData > max_transfer_size()) return fail(*instance, DMLERR_MEMORY_ERROR, HDDEDATA{});
        auto view = std::as_bytes(std::span(pData, cbData));
        bytes.assign(view.begin(), view.end());
    }
    // The plain buffer was measured before copying; this check catches data that came from a
    // handle.
    if (bytes.size() > max_transfer_size()) return fail(*instance, DMLERR_MEMORY_ERROR, HDDEDATA{});
    bool async = dwTimeout == TIMEOUT_ASYNC;
    // There is one slot for a synchronous transaction, so a second one started from a callback
    // during the wait is refused. Asynchronous ones are still allowed.
    if (!async && instance->in_sync_wait) return fail(*instance, DMLERR_REENTRANCY, HDDEDATA{});

    auto tx = std::make_shared<Transaction>();
    tx->id = instance->next_transaction++;
    // When the counter wraps after 0xFFFFFFFF, the next id is 1 and not 0.
    if (instance->next_transaction == 0) instance->next_transaction = 1;
    tx->type = wType;
    tx->format = format;
    tx->item = type == XTYP_EXECUTE ? nullptr : hszItem;
    tx->async = async;
    wire::Header h{};
    h.op = uint32_t(wire::Op::Transaction);
    h.to_instance = conv->peer_instance;
    h.to_conv = conv->peer_conv;
    h.from_instance = instance->id;
    h.from_conv = conv->handle;
    h.type = wType;
    h.format = format;
    h.hsz1 = atom_of(tx->item);
    h.id = tx->id;
    // The transaction is recorded before it is sent, so that its answer finds it. Only synchronous
    // ones touch the last_ fields, which DdeQueryConvInfo reports for QID_SYNC.
    if (!async) {
        conv->last_item = tx->item;
        conv->last_format = format;
        conv->last_type = wType;
        conv->last_state = sent_state(wType);
        instance->sync = tx;
    } else {
        conv->transactions[tx->id] = tx;
    }
    if (!send_to(conv->peer_pid, h, bytes)) {
        // Undoes the registration, as no answer can come for a packet that was not sent.
        if (!async) instance->sync = nullptr;
        conv->transactions.erase(tx->id);
        conv->last_error = DMLERR_POSTMSG_FAILED;
        return fail(*instance, DMLERR_POSTMSG_FAILED, HDDEDATA{});
    }
    if (async) {
        // The caller gets the id here to match it with the later XTYP_XACT_COMPLETE callback.
        if (pdwResult) *pdwResult = tx->id;
        return reinterpret_cast<HDDEDATA>(uintptr_t(1));
    }

    instance->in_sync_wait = true;
    // Ends on an answer, a disconnect or the timeout. Callbacks can run meanwhile; the shared
    // pointers keep the transaction and the conversation alive through them.
    wait_on_owner_thread(*instance, dwTimeout, [&] { return tx->done || !conv->connected; });
    instance->in_sync_wait = false;
    instance->sync = nullptr;
    // Tests the answer before the connection, so an answer that arrived just ahead of a disconnect
    // is still returned.
    if (!tx->done) {
        UINT error = conv->connected ? timeout_error(wType) : DMLERR_SERVER_DIED;
        conv->last_error = error;
        return fail(*instance, error, HDDEDATA{});
    }
    // Stored before the status is judged, so a caller can read the flags of a busy or refused
    // answer as well.
    if (pdwResult) *pdwResult = tx->status & 0xFFFF;
    conv->last_state = answered_state(wType);
    note_link_answer(*conv, *tx);
    // Busy is tested first, so it is reported as DMLERR_BUSY and not as a plain refusal.
    if (tx->status & DDE_FBUSY) {
        conv->last_error = DMLERR_BUSY;
        return fail(*instance, DMLERR_BUSY, HDDEDATA{});
    }
    if (!(tx->status & DDE_FACK)) {
        conv->last_error = DMLERR_NOTPROCESSED;
        return fail(*instance, DMLERR_NOTPROCESSED, HDDEDATA{});
    }
    conv->last_error = DMLERR_NO_ERROR;
    if (type == XTYP_REQUEST) {
        HDDEDATA data = make_data(instance->id, tx->bytes, hszItem, format, false);
        if (!data) return fail(*instance, DMLERR_MEMORY_ERROR, HDDEDATA{});
        return data;
    }
    return reinterpret_cast<HDDEDATA>(uintptr_t(1));
}

// Fills in what is known of a conversation and returns the number of bytes written, or 0 on
// failure. Unlike the transaction calls it does not ask for the owning thread.
KVT_API UINT WINAPI DdeQueryConvInfo(HCONV hConv, DWORD idTransaction, PCONVINFO pConvInfo) {
    auto conv = find_conversation(hConv);
    if (!conv) return 0;
    auto instance = conv->instance.lock();
    if (!instance) return 0;
    if (!pConvInfo || pConvInfo->cb == 0) return fail(*instance, DMLERR_INVALIDPARAMETER, UINT(0));
    CONVINFO info{};
    info.cb = sizeof info;
    info.hUser = conv->user;
    // The partner's handle means something only in its own process, so it is given when both ends
    // are in this one.
    if (conv->peer_pid == ::getpid()) info.hConvPartner = hconv_of(conv->peer_conv);
    info.hszSvcPartner = conv->service;
    info.hszServiceReq = conv->is_client ? conv->service_requested : conv->service;
    info.hszTopic = conv->topic;
    if (idTransaction == QID_SYNC) {
        info.hszItem = conv->last_item;
        info.wFmt = conv->last_format;
        info.wType = conv->last_type;
        info.wConvst = conv->connected ? conv->last_state : XST_NULL;
    } else {
        // Asynchronous transactions are found only until their answer arrives, which is why the
        // state given is always the sent one.
        auto it = conv->transactions.find(idTransaction);
        if (it == conv->transactions.end())
            return fail(*instance, DMLERR_UNFOUND_QUEUE_ID, UINT(0));
        info.hszItem = it->second->item;
        info.wFmt = it->second->format;
        info.wType = it->second->type;
        info.wConvst = sent_state(it->second->type);
    }
    bool advising = conv->is_client ? !conv->client_links.empty() : !conv->server_links.empty();
    info.wStatus = (conv->connected ? ST_CONNECTED : ST_TERMINATED) |
                   (conv->is_client ? ST_CLIENT : 0) | (advising ? ST_ADVISE : 0) |
                   (conv->peer_pid == ::getpid() ? ST_ISLOCAL : 0) |
                   (conv->is_self ? ST_ISSELF : 0);
    info.wLastError = conv->last_error;
    info.ConvCtxt = conv->context;
    info.hConvList = reinterpret_cast<HCONVLIST>(conv->list);
    info.hwndPartner = partner_window(conv->peer_pid);
    // A caller with a smaller structure gets just the leading part that fits. With cb of 40, 40
    // bytes are copied; the copy also overwrites cb with the full size, so the line after it puts
    // 40 back.
    UINT size = std::min<UINT>(pConvInfo->cb, sizeof info);
    std::memcpy(pConvInfo, &info, size);
    pConvInfo->cb = size;
    return size;
}

} // extern "C"
