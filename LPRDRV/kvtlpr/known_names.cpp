// The known hosts (KVTNetwork "Hosts") and each host's known queues ("Host-%s" "Printers"):
// lists that only grow, kept as names joined by single blanks.
#include "np_state.h"

#include "kvtut32.h"

#include <strings.h>

namespace kvt::lpr {
namespace {

// Keeps host and queue names in the settings as text, with one list of hosts and a queue list in
// each host's own section. Lookups read and split the text on every call, as nothing is cached
// here. An addition reads the list again, stops at a duplicate and otherwise writes the whole list
// back with the new name at the end.
constexpr int add_read_size = 512;
constexpr int lookup_read_size = 256;

std::string host_section(std::string_view host) {
    return "Host-" + std::string(host);
}

std::string read_list(const std::string& section, const char* key, int size) {
    std::string buffer(size_t(size), '\0');
    GetIniStringKVT(section.c_str(), key, "", buffer.data(), size);
    // The buffer starts out full of nulls, so cutting at the first one leaves just the text read,
    // or an empty string for a missing key.
    buffer.resize(strnlen(buffer.c_str(), buffer.size()));
    return buffer;
}

void add_to_list(const std::string& section, const char* key, std::string_view name) {
    std::string list = read_list(section, key, add_read_size);
    auto names = split_name_list(list);
    std::string joined;
    for (auto& known : names) {
        // A name already listed in any letter case ends the call without a write, so the stored
        // spelling stays.
        if (strcasecmp(known.c_str(), std::string(name).c_str()) == 0) return;
        if (!joined.empty()) joined += ' ';
        // Joining again also evens out the separators: "raw,ps" with "lp" added is stored as "raw
        // ps lp".
        joined += known;
    }
    if (!joined.empty()) joined += ' ';
    joined += name;
    WriteProfileStringKVT(section.c_str(), key, joined.c_str());
}

} // namespace

std::vector<std::string> split_name_list(std::string_view list) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find_first_of(" ,", at);
        if (end == std::string_view::npos) end = list.size();
        // Neighbouring separators make an empty piece, which is skipped. In "raw, ps" the comma is
        // at 3 and the blank at 4, so the next name starts at 5.
        if (end > at) out.emplace_back(list.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::vector<std::string> known_hosts() {
    return split_name_list(read_list(lpr_section(), "Hosts", add_read_size));
}

std::vector<std::string> known_queues(std::string_view host) {
    return split_name_list(read_list(host_section(host), "Printers", lookup_read_size));
}

bool IsQueueKnown(const RemoteName& remote) {
    // The match is exact, letter case included, as in FindQueueInReply, which adds the names it
    // finds.
    for (auto& queue : known_queues(remote.host))
        if (queue == remote.queue) return true;
    return false;
}

void AddHostnameToKnown(std::string_view host) {
    add_to_list(lpr_section(), "Hosts", host);
}

void AddQueueToKnown(std::string_view host, std::string_view queue) {
    add_to_list(host_section(host), "Printers", queue);
}

} // namespace kvt::lpr
