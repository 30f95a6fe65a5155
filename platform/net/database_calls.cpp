// gethostbyname and the other synchronous look-ups, into per-thread storage as Winsock keeps
// it; gethostname; and the address and byte-order helpers.
#include "database_records.h"
#include "socket_table.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace kvt::net;

namespace {

// One block per thread, valid until the thread's next look-up of the same kind.
template <typename Record>
Record* thread_record(const LookupResult& result, std::vector<char>& storage) {
    // A failed look-up leaves the storage alone, so the record of the previous successful one
    // stays readable.
    if (result.error) {
        set_wsa_error(result.error);
        return nullptr;
    }
    size_t needed = pack_record(result.record, storage);
    if (needed > storage.size()) {
        storage.resize(needed);
        // The record holds pointers into its own block, and resize may have moved that block, so
        // it is laid out afresh rather than copied.
        pack_record(result.record, storage);
    }
    return reinterpret_cast<Record*>(storage.data());
}

// Shared by the look-ups by name and by address, so each overwrites the other's record. Services
// and protocols have their own buffers and leave a host record intact.
std::vector<char>& host_storage() {
    thread_local std::vector<char> storage(MAXGETHOSTSTRUCT);
    return storage;
}
std::vector<char>& service_storage() {
    thread_local std::vector<char> storage(MAXGETHOSTSTRUCT);
    return storage;
}
std::vector<char>& protocol_storage() {
    thread_local std::vector<char> storage(MAXGETHOSTSTRUCT);
    return storage;
}

} // namespace

extern "C" {

KVT_API struct WSock_hostent* WINAPI WSock_gethostbyname(const char* name) {
    if (!check_started()) return nullptr;
    if (!name) {
        set_wsa_error(WSAEFAULT);
        return nullptr;
    }
    return thread_record<WSock_hostent>(lookup_host_by_name(name), host_storage());
}

KVT_API struct WSock_hostent* WINAPI WSock_gethostbyaddr(const char* addr, int len, int type) {
    if (!check_started()) return nullptr;
    if (!addr || len != 4) {
        set_wsa_error(WSAEFAULT);
        return nullptr;
    }
    if (type != AF_INET) {
        set_wsa_error(WSAEAFNOSUPPORT);
        return nullptr;
    }
    return thread_record<WSock_hostent>(lookup_host_by_address(std::string(addr, 4)),
                                        host_storage());
}

KVT_API struct WSock_servent* WINAPI WSock_getservbyname(const char* name, const char* proto) {
    if (!check_started()) return nullptr;
    if (!name) {
        set_wsa_error(WSAEFAULT);
        return nullptr;
    }
    // A null proto means that any protocol will do. It is passed on as a null pointer, not as an
    // empty name, which would be compared with the entries.
    std::string protocol = proto ? proto : "";
    return thread_record<WSock_servent>(lookup_service_by_name(name, proto ? &protocol : nullptr),
                                        service_storage());
}

KVT_API struct WSock_servent* WINAPI WSock_getservbyport(int port, const char* proto) {
    if (!check_started()) return nullptr;
    std::string protocol = proto ? proto : "";
    // The port goes through in network order, as both Winsock and the C library take it; no byte
    // swap belongs here.
    return thread_record<WSock_servent>(lookup_service_by_port(port, proto ? &protocol : nullptr),
                                        service_storage());
}

KVT_API struct WSock_protoent* WINAPI WSock_getprotobyname(const char* name) {
    if (!check_started()) return nullptr;
    if (!name) {
        set_wsa_error(WSAEFAULT);
        return nullptr;
    }
    return thread_record<WSock_protoent>(lookup_protocol_by_name(name), protocol_storage());
}

KVT_API struct WSock_protoent* WINAPI WSock_getprotobynumber(int number) {
    if (!check_started()) return nullptr;
    return thread_record<WSock_protoent>(lookup_protocol_by_number(number), protocol_storage());
}

KVT_API int WINAPI WSock_gethostname(char* name, int namelen) {
    if (!check_started()) return SOCKET_ERROR;
    if (!name || namelen <= 0) return fail(WSAEFAULT);
    char local[256] = {};
    // One byte less than the zeroed buffer is offered, so the text is terminated even if the C
    // library cuts the name.
    if (::gethostname(local, sizeof local - 1) != 0) return fail_from_errno(errno);
    const size_t length = std::strlen(local);
    // The terminator counts: a name of 7 characters needs namelen of at least 8. A shorter buffer
    // is left unwritten.
    if (length + 1 > size_t(namelen)) return fail(WSAEFAULT);
    std::memcpy(name, local, length + 1);
    return 0;
}

KVT_API u_long WINAPI WSock_inet_addr(const char* cp) {
    if (!cp) return INADDR_NONE;
    in_addr parsed{};
    // The C library's inet_aton takes the same forms as Winsock (a.b.c.d, a.b.c, a.b, a; octal
    // and hexadecimal parts).
    if (::inet_aton(cp, &parsed) == 0) return INADDR_NONE;
    // Already in network order, the first part of the dotted form being the first byte in memory.
    return parsed.s_addr;
}

KVT_API char* WINAPI WSock_inet_ntoa(struct WSock_in_addr in) {
    thread_local char text[16];
    const auto& b = in.S_un.S_un_b;
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b.s_b1, b.s_b2, b.s_b3, b.s_b4);
    return text;
}

KVT_API u_long WINAPI WSock_htonl(u_long hostlong) {
    // The cast keeps the low 32 bits, the part that is swapped, even where u_long is wider.
    return ::htonl(uint32_t(hostlong));
}
KVT_API u_short WINAPI WSock_htons(u_short hostshort) {
    return ::htons(hostshort);
}
KVT_API u_long WINAPI WSock_ntohl(u_long netlong) {
    return ::ntohl(uint32_t(netlong));
}
KVT_API u_short WINAPI WSock_ntohs(u_short netshort) {
    return ::ntohs(netshort);
}

} // extern "C"
