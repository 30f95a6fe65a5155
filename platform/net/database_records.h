// Host, service and protocol records: looked up through the C library's resolver and laid out
// as Winsock's hostent, servent and protoent in one block of memory (the record, then its
// pointer lists, then its strings), as the synchronous calls and WSAAsyncGet* return them.
#pragma once

#include "winsock_errors.h"

#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kvt::net {

struct HostRecord {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::string> addresses; // 4 bytes each, network order
};

struct ServiceRecord {
    std::string name;
    std::vector<std::string> aliases;
    short port = 0; // network order
    std::string protocol;
};

struct ProtocolRecord {
    std::string name;
    std::vector<std::string> aliases;
    short number = 0;
};

using DatabaseRecord = std::variant<HostRecord, ServiceRecord, ProtocolRecord>;

// A look-up's outcome: the record, or a Winsock error (WSAHOST_NOT_FOUND, WSANO_DATA...).
struct LookupResult {
    int error = 0;
    DatabaseRecord record;
};

LookupResult lookup_host_by_name(const std::string& name);
LookupResult lookup_host_by_address(const std::string& address); // 4 bytes
LookupResult lookup_service_by_name(const std::string& name, const std::string* protocol);
LookupResult lookup_service_by_port(int port, const std::string* protocol);
LookupResult lookup_protocol_by_name(const std::string& name);
LookupResult lookup_protocol_by_number(int number);

// The bytes the record takes when laid out; it is written only when out is large enough.
size_t pack_record(const DatabaseRecord& record, std::span<char> out);

} // namespace kvt::net
