// Resolver look-ups into value records, and their layout as Winsock's records.
#include "database_records.h"

#include <cstdint>
#include <cstring>
#include <netdb.h>
#include <unistd.h>

namespace kvt::net {
namespace {

// Turns the C library's host, service and protocol entries into value records, and packs such a
// record into a caller's buffer in Winsock's form. Each look-up runs a reentrant call through
// with_scratch, then copies the entry into strings of its own before the scratch memory goes away.
// pack_record works apart from that: it runs the lay_out overload for the record twice over the
// same address, first to measure and then, if the buffer is large enough, to write. The packed
// pointers refer to places in that buffer, so the block cannot be moved afterwards.
std::vector<std::string> string_list(char** list) {
    std::vector<std::string> out;
    for (; list && *list; ++list) out.emplace_back(*list);
    return out;
}

// The C library's reentrant look-ups want a scratch buffer and say ERANGE when it is short.
// The record found points into scratch, which the caller keeps until it has copied it.
template <typename Call> int with_scratch(std::vector<char>& scratch, Call call) {
    // Starts at 1024 bytes and doubles on each ERANGE, up to 1 MiB, which makes 11 calls at most;
    // an ERANGE at that size goes back to the caller. Growing may move the buffer, so each call
    // must fill its entry anew.
    scratch.resize(1024);
    for (;;) {
        int result = call(scratch);
        if (result != ERANGE || scratch.size() >= (1u << 20)) return result;
        scratch.resize(scratch.size() * 2);
    }
}

LookupResult host_result(int status, int h_error, const ::hostent* found) {
    if (status != 0 || !found) {
        // Tested before h_error, because a short buffer says nothing about whether the host
        // exists.
        if (status == ERANGE) return {WSAENOBUFS, {}};
        return {wsa_error_from_resolver(h_error), {}};
    }
    // The packed record promises 4-byte AF_INET addresses, and the loop below reads exactly 4
    // bytes from each.
    if (found->h_addrtype != AF_INET || found->h_length != 4) return {WSANO_DATA, {}};
    HostRecord host;
    host.name = found->h_name ? found->h_name : "";
    host.aliases = string_list(found->h_aliases);
    for (char** address = found->h_addr_list; address && *address; ++address)
        host.addresses.emplace_back(*address, 4);
    return {0, host};
}

LookupResult service_result(int status, const ::servent* found) {
    if (status == ERANGE) return {WSAENOBUFS, {}};
    if (status != 0 || !found) return {WSANO_DATA, {}};
    ServiceRecord service;
    service.name = found->s_name ? found->s_name : "";
    service.aliases = string_list(found->s_aliases);
    // Keeps the 16 bits in network order. On a little-endian machine port 443 (0x01BB) is held as
    // 0xBB01, which reads as -17663 in a signed short.
    service.port = short(found->s_port);
    service.protocol = found->s_proto ? found->s_proto : "";
    return {0, service};
}

LookupResult protocol_result(int status, const ::protoent* found) {
    if (status == ERANGE) return {WSAENOBUFS, {}};
    if (status != 0 || !found) return {WSANO_DATA, {}};
    ProtocolRecord protocol;
    protocol.name = found->p_name ? found->p_name : "";
    protocol.aliases = string_list(found->p_aliases);
    protocol.number = short(found->p_proto);
    return {0, protocol};
}

// Lays out a record in two passes over the same buffer: the first only measures. The record
// itself starts the buffer, as callers read it from there whatever the buffer's alignment;
// what follows it is aligned by its real address.
class Layout {
  public:
    // The base address is needed even when only measuring, since the padding depends on it.
    Layout(char* base, bool write) : base_(reinterpret_cast<uintptr_t>(base)), write_(write) {}

    size_t used() const { return used_; }

    // The record at the buffer's first byte; written whole with store(), since that byte may
    // not be aligned for it.
    template <typename T> char* start() {
        // Must come before any place() call: it sets used_ outright, reserving the record's bytes
        // so that lists and strings land behind them.
        used_ = sizeof(T);
        return write_ ? reinterpret_cast<char*>(base_) : nullptr;
    }
    template <typename T> static void store(char* at, const T& record) {
        if (at) std::memcpy(at, &record, sizeof record);
    }

    // Rounds the next free address up to T's alignment and returns null while measuring. With base
    // 1000, 13 bytes used and two 8-byte pointers to place, 1013 becomes 1016 and used_ becomes 16
    // + 16 = 32.
    template <typename T> T* place(size_t count = 1) {
        uintptr_t at = base_ + used_;
        at = (at + alignof(T) - 1) / alignof(T) * alignof(T);
        used_ = at - base_ + sizeof(T) * count;
        return write_ ? reinterpret_cast<T*>(at) : nullptr;
    }

    char* text(std::string_view s, bool terminate = true) {
        char* at = place<char>(s.size() + (terminate ? 1 : 0));
        if (at) {
            std::memcpy(at, s.data(), s.size());
            if (terminate) at[s.size()] = '\0';
        }
        return at;
    }

    // Reserves the whole pointer array first, with one more slot for the closing null, then puts
    // the items behind it. An empty list still gets that one slot, so readers find an end and not
    // a null list. Items without a terminator are raw addresses, whose length is known from the
    // record.
    char** list(const std::vector<std::string>& items, bool terminate) {
        char** slots = place<char*>(items.size() + 1);
        for (size_t i = 0; i < items.size(); ++i) {
            char* item = text(items[i], terminate);
            if (slots) slots[i] = item;
        }
        if (slots) slots[items.size()] = nullptr;
        return slots;
    }

  private:
    uintptr_t base_;
    bool write_;
    size_t used_ = 0;
};

// The order of these calls is the order in memory. A host with one address and no alias gets its
// record, one null slot, two address slots, 4 address bytes and then the name. Nothing here may
// depend on the pass, or the measured size would no longer fit what is written.
void lay_out(const HostRecord& host, Layout& layout) {
    char* at = layout.start<WSock_hostent>();
    WSock_hostent record{};
    record.h_aliases = layout.list(host.aliases, true);
    record.h_addr_list = layout.list(host.addresses, false);
    record.h_name = layout.text(host.name);
    record.h_addrtype = AF_INET;
    record.h_length = 4;
    Layout::store(at, record);
}

void lay_out(const ServiceRecord& service, Layout& layout) {
    char* at = layout.start<WSock_servent>();
    WSock_servent record{};
    record.s_aliases = layout.list(service.aliases, true);
    record.s_name = layout.text(service.name);
    record.s_proto = layout.text(service.protocol);
    // Copied without a swap, as it has been in network order since the look-up.
    record.s_port = service.port;
    Layout::store(at, record);
}

void lay_out(const ProtocolRecord& protocol, Layout& layout) {
    char* at = layout.start<WSock_protoent>();
    WSock_protoent record{};
    record.p_aliases = layout.list(protocol.aliases, true);
    record.p_name = layout.text(protocol.name);
    record.p_proto = protocol.number;
    Layout::store(at, record);
}

} // namespace

LookupResult lookup_host_by_name(const std::string& name) {
    std::string wanted = name;
    if (wanted.empty()) {
        // Winsock gives the local host for an empty name.
        char local[256] = {};
        ::gethostname(local, sizeof local - 1);
        wanted = local;
    }
    ::hostent entry{};
    ::hostent* found = nullptr;
    int h_error = 0;
    std::vector<char> scratch;
    int status = with_scratch(scratch, [&](std::vector<char>& buffer) {
        return ::gethostbyname_r(wanted.c_str(), &entry, buffer.data(), buffer.size(), &found,
                                 &h_error);
    });
    // Not finding an entry can come back as success with no error code; without this the resolver
    // mapping would be given 0.
    if (status == 0 && !found && h_error == 0) h_error = HOST_NOT_FOUND;
    return host_result(status, h_error, found);
}

LookupResult lookup_host_by_address(const std::string& address) {
    ::hostent entry{};
    ::hostent* found = nullptr;
    int h_error = 0;
    std::vector<char> scratch;
    int status = with_scratch(scratch, [&](std::vector<char>& buffer) {
        // The length comes from the string, whose 4 bytes may include zeros.
        return ::gethostbyaddr_r(address.data(), socklen_t(address.size()), AF_INET, &entry,
                                 buffer.data(), buffer.size(), &found, &h_error);
    });
    if (status == 0 && !found && h_error == 0) h_error = HOST_NOT_FOUND;
    return host_result(status, h_error, found);
}

LookupResult lookup_service_by_name(const std::string& name, const std::string* protocol) {
    ::servent entry{};
    ::servent* found = nullptr;
    std::vector<char> scratch;
    int status = with_scratch(scratch, [&](std::vector<char>& buffer) {
        return ::getservbyname_r(name.c_str(), protocol ? protocol->c_str() : nullptr, &entry,
                                 buffer.data(), buffer.size(), &found);
    });
    // Copies the entry while scratch, which found points into, is still alive.
    return service_result(status, found);
}

LookupResult lookup_service_by_port(int port, const std::string* protocol) {
    ::servent entry{};
    ::servent* found = nullptr;
    std::vector<char> scratch;
    int status = with_scratch(scratch, [&](std::vector<char>& buffer) {
        // Expects the port in network order, as the caller supplied it.
        return ::getservbyport_r(port, protocol ? protocol->c_str() : nullptr, &entry,
                                 buffer.data(), buffer.size(), &found);
    });
    return service_result(status, found);
}

LookupResult lookup_protocol_by_name(const std::string& name) {
    ::protoent entry{};
    ::protoent* found = nullptr;
    std::vector<char> scratch;
    int status = with_scratch(scratch, [&](std::vector<char>& buffer) {
        return ::getprotobyname_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    });
    return protocol_result(status, found);
}

LookupResult lookup_protocol_by_number(int number) {
    ::protoent entry{};
    ::protoent* found = nullptr;
    std::vector<char> scratch;
    int status = with_scratch(scratch, [&](std::vector<char>& buffer) {
        return ::getprotobynumber_r(number, &entry, buffer.data(), buffer.size(), &found);
    });
    return protocol_result(status, found);
}

size_t pack_record(const DatabaseRecord& record, std::span<char> out) {
    Layout measure(out.data(), false);
    // The record's type in the variant selects the lay_out overload.
    std::visit([&](const auto& r) { lay_out(r, measure); }, record);
    // Nothing has been written yet, so the caller can enlarge its buffer to this size and call
    // again.
    if (measure.used() > out.size()) return measure.used();
    Layout write(out.data(), true);
    std::visit([&](const auto& r) { lay_out(r, write); }, record);
    return measure.used();
}

} // namespace kvt::net
