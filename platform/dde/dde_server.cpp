// The server side of DDE conversations: service names, accepting connections (plain and
// wildcard), answering transactions through the callback, and advise links whose items are
// sent in order, in batches, and sent again from the first one a busy client refused.
#include "dde_instance.h"

#include "service_registry.h"
#include "win/kernel/atoms.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace kvt::dde {
namespace {

// How many advise items may be on their way to a client before it acknowledges some.
constexpr uint32_t advise_window = 8192;
// How many items, and about how many bytes, one advise packet carries.
constexpr size_t batch_items = 1024;
// The limit is tested only from a packet's second item on, so a single item larger than this still
// travels, alone in its packet.
constexpr size_t batch_bytes = 60 * 1024;
// How long a server waits before offering a busy client the refused item again.
constexpr auto busy_retry_delay = std::chrono::milliseconds(20);

std::vector<std::byte> to_bytes(const std::vector<BYTE>& bytes) {
    auto view = std::as_bytes(std::span(bytes));
    return {view.begin(), view.end()};
}

// The two ends swap places: the sender's instance and conversation become the target. Fields not
// set here stay zero, so a ConnectReply sent as it comes from here has status 0 and no
// conversation, which is a refusal.
wire::Header reply_to(const Instance& instance, const wire::Header& h, wire::Op op) {
    wire::Header r{};
    r.op = uint32_t(op);
    r.to_instance = h.from_instance;
    r.to_conv = h.from_conv;
    r.from_instance = instance.id;
    return r;
}

// Comparing handles is enough to compare names, because a string handle stands for a global atom
// and equal names share one atom.
bool serves_name(const Instance& instance, HSZ service) {
    return std::find(instance.services.begin(), instance.services.end(), service) !=
           instance.services.end();
}

// The first usable pair of a wildcard answer; the data handle is the layer's afterwards.
std::optional<HSZPAIR> first_pair(HDDEDATA answer) {
    std::optional<HSZPAIR> pair;
    if (auto data = find_data(answer)) {
        // The division rounds down, so an incomplete pair at the end of the data is left out.
        size_t count = data->bytes.size() / sizeof(HSZPAIR);
        for (size_t i = 0; i < count && !pair; ++i) {
            HSZPAIR p;
            std::memcpy(&p, data->bytes.data() + i * sizeof p, sizeof p);
            // A pair of two null handles ends the list, while a pair with just one null is passed
            // over. For (S, null), (S, T), (null, null) the result is (S, T).
            if (!p.hszSvc && !p.hszTopic) break;
            if (p.hszSvc && p.hszTopic) pair = p;
        }
    }
    // The pair was copied out above, so nothing refers to the answer's bytes once it is released.
    release_handed_data(answer);
    return pair;
}

void accept_connect(Instance& instance, const wire::Header& h, std::span<const std::byte> tail,
                    pid_t sender, uint64_t sender_start) {
    wire::Header reply = reply_to(instance, h, wire::Op::ConnectReply);
    // The client's flag alone does not decide this: the packet must also come from this process
    // and name this very instance.
    bool same =
        (h.flags & wire::flag_same_inst) && sender == ::getpid() && h.from_instance == instance.id;
    HSZ topic = hsz_of(h.hsz1);
    HSZ service = hsz_of(h.hsz2);
    // The name filter applies only when a service is named; a wildcard service gets past it and is
    // left to the callback.
    bool refused = (instance.commands & APPCMD_CLIENTONLY) ||
                   (instance.commands & CBF_FAIL_CONNECTIONS) ||
                   (same && (instance.commands & CBF_FAIL_SELFCONNECTIONS)) ||
                   (instance.filter_inits && service && !serves_name(instance, service));
    CONVCONTEXT context{};
    context.cb = sizeof context;
    context.iCodePage = CP_WINANSI;
    // A tail of any other size is ignored, and the callback then sees the default context set up
    // just above.
    if (tail.size() == sizeof context) std::memcpy(&context, tail.data(), sizeof context);
    if (!refused) {
        if (!service || !topic) {
            // One null name is enough to make this a wildcard connect. The pair chosen by the
            // callback replaces both names, and the conversation and the reply use that pair from
            // here on.
            HDDEDATA answer = call_back(instance, XTYP_WILDCONNECT, 0, nullptr, topic, service,
                                        nullptr, ULONG_PTR(&context), same);
            if (auto pair = first_pair(answer)) {
                service = pair->hszSvc;
                topic = pair->hszTopic;
            } else {
                refused = true;
            }
        } else {
            refused = !call_back(instance, XTYP_CONNECT, 0, nullptr, topic, service, nullptr,
                                 ULONG_PTR(&context), same);
        }
    }
    if (refused) {
        send_to(sender, reply);
        return;
    }
    // The conversation is made only after the callback has agreed, so a refused connect leaves
    // nothing to take down.
    auto conv = add_conversation(instance, false, sender, sender_start);
    if (!conv) {
        send_to(sender, reply);
        return;
    }
    conv->peer_instance = h.from_instance;
    conv->peer_conv = h.from_conv;
    conv->service = service;
    conv->service_requested = service;
    conv->topic = topic;
    conv->context = context;
    conv->is_self = same;
    conv->connected = true;
    reply.status = 1;
    reply.from_conv = conv->handle;
    // The names go back in the reply because after a wildcard connect they can differ from what
    // the client sent.
    reply.hsz1 = atom_of(topic);
    reply.hsz2 = atom_of(service);
    // The confirm callback comes after this send, so a server is not told of a connection whose
    // reply could not go out.
    if (!send_to(sender, reply)) {
        end_conversation(instance, *conv, false, false);
        return;
    }
    if (!(instance.commands & CBF_SKIP_CONNECT_CONFIRMS))
        call_back(instance, XTYP_CONNECT_CONFIRM, 0, hconv_of(conv->handle), topic, service,
                  nullptr, 0, same);
}

// An item and a format together identify a link, so one item may have several links in different
// formats. The pointer leads into the conversation's own list: look the link up again after a
// callback or a change to that list.
ServerLink* find_link(Conversation& conv, HSZ item, UINT format) {
    for (ServerLink& link : conv.server_links)
        if (link.item == item && link.format == format) return &link;
    return nullptr;
}

void answer_transaction(Instance& instance, Conversation& conv, const wire::Header& h,
                        std::span<const std::byte> tail) {
    HCONV hconv = hconv_of(conv.handle);
    UINT flags = h.type & (XTYPF_NODATA | XTYPF_ACKREQ);
    // The flags share one word with the transaction type. XTYP_ADVSTART | XTYPF_NODATA, for
    // instance, splits into type XTYP_ADVSTART and flags XTYPF_NODATA, and the flags are then kept
    // in the link.
    UINT type = h.type & ~UINT(XTYPF_NODATA | XTYPF_ACKREQ);
    HSZ item = hsz_of(h.hsz1);
    HSZ topic = conv.topic;
    UINT format = h.format;
    // This is the answer unless a case below changes it, so a transaction blocked by a CBF_FAIL
    // flag or of an unknown type still gets a reply.
    uint32_t status = DDE_FNOTPROCESSED;
    std::vector<std::byte> answer;
    bool has_data = false;
    switch (type) {
    case XTYP_REQUEST:
        if (instance.commands & CBF_FAIL_REQUESTS) break;
        if (HDDEDATA result =
                call_back(instance, XTYP_REQUEST, format, hconv, topic, item, nullptr, 0, 0)) {
            // CBR_BLOCK is a special return value, not a handle to data, so it is tested before
            // the lookup.
            if (result == CBR_BLOCK) {
                status = DDE_FBUSY;
            } else if (auto data = find_data(result)) {
                answer = to_bytes(data->bytes);
                has_data = true;
                status = DDE_FACK;
            }
            release_handed_data(result);
        }
        break;
    case XTYP_POKE:
    case XTYP_EXECUTE: {
        if (instance.commands & (type == XTYP_POKE ? CBF_FAIL_POKES : CBF_FAIL_EXECUTES)) break;
        bool poke = type == XTYP_POKE;
        // The handle exists only for the length of the callback and is freed right after it. An
        // execute has neither item nor format, so both are passed as null and zero.
        HDDEDATA data =
            make_data(instance.id, tail, poke ? item : nullptr, poke ? format : 0, false);
        status = ack_of(call_back(instance, type, poke ? format : 0, hconv, topic,
                                  poke ? item : nullptr, data, 0, 0));
        DdeFreeDataHandle(data);
        break;
    }
    case XTYP_ADVSTART: {
        if (instance.commands & CBF_FAIL_ADVISES) break;
        // The link is in place before the server hears of the start: a server that posts the
        // item from inside its callback (its current value, at once) reaches the new client.
        // A refused start takes the link back out, or gives an earlier one its flags again.
        const ServerLink* earlier = find_link(conv, item, format);
        const bool was_linked = earlier != nullptr;
        // The old flags are copied out now because they are overwritten below, before the server
        // has decided.
        const UINT earlier_flags = was_linked ? earlier->flags : 0;
        if (ServerLink* link = find_link(conv, item, format)) {
            // Starting a link that already exists changes its flags only; its queue and sequence
            // numbers carry on.
            link->flags = flags;
        } else {
            ServerLink added;
            added.item = item;
            added.format = format;
            added.flags = flags;
            conv.server_links.push_back(std::move(added));
        }
        const bool accepted = call_back(instance, XTYP_ADVSTART, format, hconv, topic, item,
                                        nullptr, 0, 0) != nullptr;
        // The callback may have ended the conversation, and then there is neither a link to settle
        // nor a client to answer.
        if (!instance.conversations.count(conv.handle)) return;
        if (accepted) {
            status = DDE_FACK;
        } else if (ServerLink* link = find_link(conv, item, format); link && was_linked) {
            link->flags = earlier_flags;
        } else if (link) {
            std::erase_if(conv.server_links, [&](const ServerLink& l) {
                return l.item == item && l.format == format;
            });
        }
        break;
    }
    case XTYP_ADVSTOP:
        if (find_link(conv, item, format)) {
            // The link goes before the callback runs, so an item posted from inside the callback
            // no longer reaches it. A stop for a link that does not exist is answered as not
            // processed, without a callback.
            std::erase_if(conv.server_links, [&](const ServerLink& l) {
                return l.item == item && l.format == format;
            });
            status = DDE_FACK;
            call_back(instance, XTYP_ADVSTOP, format, hconv, topic, item, nullptr, 0, 0);
        }
        break;
    default:
        break;
    }
    // Any of the callbacks above may have closed the conversation, so this is checked once more
    // before replying.
    if (!instance.conversations.count(conv.handle) || !conv.connected) return;
    wire::Header reply = reply_to(instance, h, wire::Op::TransactionReply);
    reply.from_conv = conv.handle;
    reply.to_conv = conv.peer_conv;
    reply.type = h.type;
    reply.format = format;
    reply.hsz1 = h.hsz1;
    reply.id = h.id;
    reply.status = status;
    if (has_data) reply.flags |= wire::flag_has_data;
    // An answer over the transfer limit turns into a plain refusal; the data flag is cleared with
    // it so that the header matches the empty tail.
    if (answer.size() > max_transfer_size()) {
        reply.status = DDE_FNOTPROCESSED;
        reply.flags = 0;
        answer.clear();
    }
    send_to(conv.peer_pid, reply, answer);
}

void resume_after_busy(const std::shared_ptr<Instance>& instance, uint32_t conv_handle, HSZ item,
                       UINT format) {
    // The waiting thread holds only a weak pointer, so the delay does not keep the instance alive.
    // The retry itself goes through run_on_owner and finds the conversation and link afresh, since
    // either may have gone in the meantime.
    std::weak_ptr<Instance> weak = instance;
    std::thread([weak, conv_handle, item, format] {
        std::this_thread::sleep_for(busy_retry_delay);
        auto owner = weak.lock();
        if (!owner) return;
        run_on_owner(owner, [weak, conv_handle, item, format] {
            auto instance = weak.lock();
            if (!instance) return;
            auto it = instance->conversations.find(conv_handle);
            if (it == instance->conversations.end()) return;
            auto conv = it->second;
            if (ServerLink* link = find_link(*conv, item, format)) {
                link->waiting_after_busy = false;
                pump_link(*instance, *conv, *link, false);
            }
        });
    }).detach();
}

void take_ack(Instance& instance, Conversation& conv, const wire::Header& h) {
    // An acknowledgement can arrive after its link was stopped; it is then dropped.
    ServerLink* link = find_link(conv, hsz_of(h.hsz2), h.format);
    if (!link) return;
    // Everything before the acknowledged (or refused) item has been taken.
    uint32_t taken_through = (h.flags & wire::flag_busy) ? h.id - 1 : h.id;
    // With items 5 to 8 queued, an acknowledgement of 6 removes 5 and 6. Busy at 7 removes the
    // same two, but also sets next_to_send back to 7, so 7 and 8 are sent again after the delay.
    while (!link->unacked.empty() && link->unacked.front().seq <= taken_through)
        link->unacked.pop_front();
    if (h.flags & wire::flag_busy) {
        link->next_to_send = h.id;
        // One timer per link is enough: further busy answers during the wait only move
        // next_to_send. While the flag is set pump_link sends nothing, and new items gather in the
        // queue.
        if (!link->waiting_after_busy) {
            link->waiting_after_busy = true;
            resume_after_busy(find_instance(instance.id), conv.handle, link->item, link->format);
        }
        return;
    }
    pump_link(instance, conv, *link, false);
}

} // namespace

// Sends as much of the link's queue as the window allows. Items stay in unacked until take_ack
// removes them. False means a send failed; next_to_send has then not moved past that batch, so a
// later call tries it again. True may also mean that there was nothing to send or that the link
// has to wait.
bool pump_link(Instance& instance, Conversation& conv, ServerLink& link, bool new_item) {
    if (link.waiting_after_busy || !conv.connected) return true;
    // A new item goes out at once only when the client has everything before it; otherwise it
    // waits for the next acknowledgement, which sends all that has gathered in few packets.
    if (new_item && !link.unacked.empty() && link.next_to_send != link.unacked.front().seq)
        return true;
    // A link with XTYPF_ACKREQ has one item on its way at a time, and the next one waits for its
    // acknowledgement.
    uint32_t window = (link.flags & XTYPF_ACKREQ) ? 1 : advise_window;
    while (!link.unacked.empty()) {
        uint32_t first_seq = link.unacked.front().seq;
        // Queued sequence numbers are consecutive, so the distance from the front is both the
        // index of the next item and the number in flight. With 10 to 14 queued and next_to_send
        // 13, the index is 3: 10 to 12 are on their way, and 13 and 14 go next.
        size_t index = link.next_to_send - first_seq;
        if (index >= link.unacked.size()) break;
        uint32_t in_flight = link.next_to_send - first_seq;
        if (in_flight >= window) break;
        std::vector<std::byte> tail;
        size_t count = 0;
        while (index + count < link.unacked.size() && count < batch_items &&
               in_flight + count < window) {
            const PendingAdvise& item = link.unacked[index + count];
            // The first item is taken whatever its size; otherwise a large one would leave count
            // at 0 and the outer loop would never advance. Items of 20000 bytes take 20012 with
            // their record: three make 60036, and a fourth would pass 61440, so it opens the next
            // packet.
            if (count > 0 &&
                tail.size() + sizeof(wire::AdviseItem) + item.bytes.size() > batch_bytes)
                break;
            // Each record is followed directly by its bytes without padding, so its size is what
            // leads a reader to the next record.
            wire::AdviseItem record{item.seq, item.has_data ? 1u : 0u, uint32_t(item.bytes.size())};
            auto record_bytes = std::as_bytes(std::span(&record, 1));
            tail.insert(tail.end(), record_bytes.begin(), record_bytes.end());
            tail.insert(tail.end(), item.bytes.begin(), item.bytes.end());
            ++count;
        }
        wire::Header h{};
        h.op = uint32_t(wire::Op::AdviseBatch);
        h.to_instance = conv.peer_instance;
        h.to_conv = conv.peer_conv;
        h.from_instance = instance.id;
        h.from_conv = conv.handle;
        h.type = XTYP_ADVDATA | link.flags;
        h.format = link.format;
        h.hsz1 = atom_of(conv.topic);
        h.hsz2 = atom_of(link.item);
        // In a batch, id is the sequence number of the first item and status is the number of
        // items.
        h.id = link.next_to_send;
        h.status = uint32_t(count);
        if (!send_to(conv.peer_pid, h, tail)) return false;
        link.next_to_send += uint32_t(count);
    }
    return true;
}

void handle_server_packet(Instance& instance, const wire::Header& h,
                          std::span<const std::byte> tail, pid_t sender, uint64_t sender_start) {
    // A connect has no conversation yet, so it must be handled before the lookup below, which
    // would answer it with a disconnect.
    if (wire::Op(h.op) == wire::Op::Connect) {
        accept_connect(instance, h, tail, sender, sender_start);
        return;
    }
    auto it = instance.conversations.find(h.to_conv);
    if (it == instance.conversations.end() || it->second->is_client ||
        it->second->peer_pid != sender || it->second->peer_conv != h.from_conv) {
        // A conversation this end no longer has: say so, so the client stops waiting.
        send_to(sender, reply_to(instance, h, wire::Op::Disconnect));
        return;
    }
    // This shared pointer keeps the conversation alive through the handlers, whose callbacks may
    // remove it from the instance's map.
    auto conv = it->second;
    if (wire::Op(h.op) == wire::Op::Transaction)
        answer_transaction(instance, *conv, h, tail);
    else if (wire::Op(h.op) == wire::Op::AdviseAck)
        take_ack(instance, *conv, h);
}

} // namespace kvt::dde

using namespace kvt::dde;

namespace {

// Adding the name again raises the atom's reference count, so a registered service keeps its name
// even after the program frees its own string handle. False means the handle names no atom or the
// name could not be added.
bool keep_atom(HSZ hsz) {
    char name[256];
    if (GlobalGetAtomNameA(ATOM(atom_of(hsz)), name, sizeof name) == 0) return false;
    return GlobalAddAtomA(name) == ATOM(atom_of(hsz));
}

} // namespace

extern "C" {

KVT_API HDDEDATA WINAPI DdeNameService(DWORD idInst, HSZ hsz1, HSZ hsz2, UINT afCmd) {
    auto instance = find_instance(idInst);
    if (!instance) return nullptr;
    // This value only says that the call succeeded; it is not a data handle.
    const auto done = reinterpret_cast<HDDEDATA>(uintptr_t(1));
    if (instance->commands & APPCMD_CLIENTONLY)
        return fail(*instance, DMLERR_DLL_USAGE, HDDEDATA{});
    UINT known = DNS_REGISTER | DNS_UNREGISTER | DNS_FILTERON | DNS_FILTEROFF;
    // At least one known flag is needed, and opposite flags may not be combined. A filter flag may
    // go along with a register or unregister flag.
    if ((afCmd & ~known) || !afCmd || ((afCmd & DNS_REGISTER) && (afCmd & DNS_UNREGISTER)) ||
        ((afCmd & DNS_FILTERON) && (afCmd & DNS_FILTEROFF)))
        return fail(*instance, DMLERR_INVALIDPARAMETER, HDDEDATA{});
    // The filter is switched before any name is handled, so it stays switched even if the
    // registration below fails.
    if (afCmd & DNS_FILTERON) instance->filter_inits = true;
    if (afCmd & DNS_FILTEROFF) instance->filter_inits = false;
    if (afCmd & DNS_REGISTER) {
        if (!hsz1) return fail(*instance, DMLERR_INVALIDPARAMETER, HDDEDATA{});
        // Registering a name twice succeeds without taking a second atom reference, so one
        // unregister undoes both.
        if (serves_name(*instance, hsz1)) return done;
        if (!keep_atom(hsz1)) return fail(*instance, DMLERR_INVALIDPARAMETER, HDDEDATA{});
        if (!register_service(atom_of(hsz1), instance->id)) {
            // Gives back the reference taken by keep_atom, as the name did not become a service.
            GlobalDeleteAtom(ATOM(atom_of(hsz1)));
            return fail(*instance, DMLERR_SYS_ERROR, HDDEDATA{});
        }
        instance->services.push_back(hsz1);
    }
    if (afCmd & DNS_UNREGISTER) {
        std::vector<HSZ> names;
        if (!hsz1) {
            // A null name means all of this instance's names. They are copied because the loop
            // below erases from the list itself.
            names = instance->services;
        } else if (serves_name(*instance, hsz1)) {
            names.push_back(hsz1);
        } else {
            return fail(*instance, DMLERR_INVALIDPARAMETER, HDDEDATA{});
        }
        for (HSZ name : names) {
            unregister_service(atom_of(name), instance->id);
            std::erase(instance->services, name);
            // This drops the reference from keep_atom, and comes last because the steps above
            // still use the name.
            GlobalDeleteAtom(ATOM(atom_of(name)));
        }
    }
    return done;
}

KVT_API BOOL WINAPI DdePostAdvise(DWORD idInst, HSZ hszTopic, HSZ hszItem) {
    auto instance = owned_instance(idInst);
    if (!instance) return FALSE;
    if (instance->commands & APPCMD_CLIENTONLY) return fail(*instance, DMLERR_DLL_USAGE, FALSE);
    struct Target {
        std::shared_ptr<Conversation> conv;
        HSZ item;
        UINT format;
    };
    // The links are gathered before any callback runs, since a callback may add or remove
    // conversations and links. Each target holds its conversation alive and names its link by item
    // and format instead of by pointer.
    std::vector<Target> targets;
    for (auto& [handle, conv] : instance->conversations) {
        if (conv->is_client || !conv->connected) continue;
        if (hszTopic && conv->topic != hszTopic) continue;
        for (const ServerLink& link : conv->server_links)
            if (!hszItem || link.item == hszItem) targets.push_back({conv, link.item, link.format});
    }
    bool delivered = true;
    size_t remaining = targets.size();
    for (Target& target : targets) {
        // The callback is told how many targets come after this one: three targets give 2, 1 and
        // 0. Targets that are skipped or carry no data count as well.
        --remaining;
        Conversation& conv = *target.conv;
        ServerLink* link = nullptr;
        // Finds the target's link as it is now; false when the link or the connection has gone
        // since the targets were gathered.
        auto find = [&] {
            link = nullptr;
            if (!conv.connected) return false;
            for (ServerLink& l : conv.server_links)
                if (l.item == target.item && l.format == target.format) link = &l;
            return link != nullptr;
        };
        if (!find()) continue;
        PendingAdvise item;
        // A link with XTYPF_NODATA skips the callback: its item goes out with no bytes, as a bare
        // notice of the change.
        if (!(link->flags & XTYPF_NODATA)) {
            HDDEDATA data =
                call_back(*instance, XTYP_ADVREQ, target.format, hconv_of(conv.handle), conv.topic,
                          target.item, nullptr, ULONG_PTR(remaining & 0xFFFF), 0);
            auto object = find_data(data);
            if (object) item.bytes = to_bytes(object->bytes);
            release_handed_data(data);
            // The server had nothing for this link this time.
            if (!object) continue;
            // The callback may have stopped the link or closed the conversation, so the earlier
            // pointer must not be used after it.
            if (!find()) continue;
            item.has_data = true;
            if (item.bytes.size() > max_transfer_size()) {
                instance->last_error = DMLERR_MEMORY_ERROR;
                delivered = false;
                continue;
            }
        }
        // The number is taken only once the item is sure to be queued. A number used up by a
        // skipped item would leave a gap, and pump_link relies on there being none.
        item.seq = link->next_seq++;
        link->unacked.push_back(std::move(item));
        // After a failed send the item stays queued and the remaining targets are still served;
        // the failure shows in the return value and last_error.
        if (!pump_link(*instance, conv, *link, true)) {
            instance->last_error = DMLERR_POSTMSG_FAILED;
            delivered = false;
        }
    }
    // With no matching link at all the result is TRUE, as nothing failed.
    return delivered ? TRUE : FALSE;
}

} // extern "C"
