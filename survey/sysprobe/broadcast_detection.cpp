// FindBroadcastAddress: an XDMCP Query to every candidate broadcast address of the PC's own
// address, five seconds of listening for display managers, and the registry's or the
// classful mask when none answers.
#include "broadcast_candidates.h"
#include "subnet_mask.h"
#include "survey_state.h"
#include "winsock_binding.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

namespace sysprobe {
namespace {

// Finds the broadcast address on which XDM hosts answer, and falls back on a calculated one.
// detect starts Winsock, takes the PC's own address, opens one socket per candidate to send the
// query, and listens on all of them until a deadline. An answer marks the socket it arrived on,
// and that tells which candidate reached a host. Sockets have to be closed before Winsock's
// cleanup, and cleanup follows every successful startup. Addresses are kept in host byte order and
// converted where they meet Winsock.
constexpr const char* end_line = "\n*** PC-Ombrix Broadcast Address Detection Ended ***\n";
constexpr auto listening_time = std::chrono::seconds(5);
constexpr size_t answer_buffer_size = 64;

struct ProbeSocket {
    Candidate candidate;
    SOCKET socket;
    // Goes from false to true only, so a later stray datagram does not take back an answer.
    bool answered = false;
};

// Every socket of the detection, closed on every way out.
class ProbeSockets {
  public:
    explicit ProbeSockets(const WinsockEntries& ws) : ws_(ws) {}
    ~ProbeSockets() { close_all(); }
    // A copy would close the same sockets a second time.
    ProbeSockets(const ProbeSockets&) = delete;
    ProbeSockets& operator=(const ProbeSockets&) = delete;

    std::vector<ProbeSocket>& items() { return items_; }
    void close_all() {
        for (ProbeSocket& p : items_)
            if (p.socket != INVALID_SOCKET) ws_.close_socket(p.socket);
        // Emptying the list leaves the destructor nothing to do after detect has closed the
        // sockets itself.
        items_.clear();
    }

  private:
    // Held by reference, so the Winsock entries must outlive this object.
    const WinsockEntries& ws_;
    std::vector<ProbeSocket> items_;
};

std::string dotted(const WinsockEntries& ws, uint32_t address) {
    WSock_in_addr in{};
    in.S_un.S_addr = uint32_t(ws.host_to_net_long(address));
    const char* text = ws.inet_text(in);
    return text ? text : "";
}

// Uses only the first address of the host entry, so on a PC with several adapters the candidates
// come from that one. An address length other than 4 is not IPv4 and counts as a failure.
std::optional<uint32_t> own_address(const WinsockEntries& ws) {
    char name[255] = "";
    if (ws.get_host_name(name, sizeof name) != 0) {
        log_note("gethostname() failed trying to determine our IP address.");
        return std::nullopt;
    }
    name[sizeof name - 1] = '\0';
    WSock_hostent* host = ws.get_host_by_name(name);
    if (!host || !host->h_addr_list || !host->h_addr_list[0] || host->h_length != 4) {
        log_note("gethostbyname() failed trying to determine our IP address.");
        return std::nullopt;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(host->h_addr_list[0]);
    // The bytes arrive high byte first, and shifting gives host order on any processor: 10, 1, 2,
    // 3 become 0x0A010203.
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Opens a socket per candidate and sends it the Query; false when a socket cannot be had.
bool send_queries(const WinsockEntries& ws, uint32_t own, ProbeSockets& sockets) {
    for (const Candidate& candidate : broadcast_candidates(own)) {
        SOCKET s = ws.open_socket(AF_INET, SOCK_DGRAM, 0);
        if (s == INVALID_SOCKET) {
            log_note("socket() request %d failed.", int(sockets.items().size()));
            return false;
        }
        // Stored at once, so that the owner closes this socket even when a later candidate gets
        // none.
        sockets.items().push_back({candidate, s});
        // read_answers reads until a receive fails; a blocking socket would hold it there once the
        // queue is empty, past the deadline.
        u_long non_blocking = 1;
        ws.io_control(s, FIONBIO, &non_blocking);
        // Without this option Winsock refuses to send to a broadcast address.
        int on = 1;
        ws.set_option(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
        WSock_sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = ws.host_to_net_short(xdmcp_port);
        to.sin_addr.S_un.S_addr = uint32_t(ws.host_to_net_long(candidate.address));
        // A refused send only means that no answer can come for this candidate.
        ws.send_to(s, reinterpret_cast<const char*>(xdmcp_query), sizeof xdmcp_query, 0,
                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    return true;
}

void read_answers(const WinsockEntries& ws, uint32_t own, ProbeSocket& probe) {
    for (;;) {
        uint8_t buffer[answer_buffer_size];
        WSock_sockaddr_in from{};
        // Set anew on each pass, because the receive call overwrites it with the length of the
        // sender's address.
        int from_length = sizeof from;
        int n = ws.receive_from(probe.socket, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                                reinterpret_cast<sockaddr*>(&from), &from_length);
        if (n < 0) return;
        const auto* a = &from.sin_addr.S_un.S_un_b;
        uint32_t sender =
            uint32_t(a->s_b1) << 24 | uint32_t(a->s_b2) << 16 | uint32_t(a->s_b3) << 8 | a->s_b4;
        // The port also comes high byte first: bytes 0 and 177 give 177.
        uint16_t port = uint16_t(reinterpret_cast<const uint8_t*>(&from.sin_port)[0] << 8 |
                                 reinterpret_cast<const uint8_t*>(&from.sin_port)[1]);
        if (answers_candidate(probe.candidate, own, sender, port,
                              std::span<const uint8_t>(buffer, size_t(n)), sizeof buffer))
            probe.answered = true;
    }
}

void listen_for_answers(const WinsockEntries& ws, uint32_t own, ProbeSockets& sockets) {
    // Fixed once before the loop, so incoming traffic cannot prolong the listening. An answer does
    // not end it early either, as another candidate may still be answered.
    auto deadline = std::chrono::steady_clock::now() + listening_time;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        // select leaves only the ready sockets in the set, so it is filled again for each pass.
        WSock_fd_set readable;
        FD_ZERO(&readable);
        for (const ProbeSocket& p : sockets.items()) FD_SET(p.socket, &readable);
        // Whole seconds and the rest in microseconds: 2300000 left gives 2 and 300000.
        timeval wait{long(left.count() / 1000000), long(left.count() % 1000000)};
        int ready = ws.select_sockets(0, &readable, nullptr, nullptr, &wait);
        // An error ends the listening but keeps the answers already marked. A timeout returns 0
        // with an empty set, and the deadline check then ends the loop.
        if (ready < 0) return;
        // FD_ISSET would call into Winsock, which is bound here only at run time.
        for (ProbeSocket& p : sockets.items())
            if (std::find(readable.fd_array, readable.fd_array + readable.fd_count, p.socket) !=
                readable.fd_array + readable.fd_count)
                read_answers(ws, own, p);
    }
}

// The last answered probe in candidate order wins, so the result depends on the order in which
// broadcast_candidates lists them.
std::optional<uint32_t> widest_answered(const std::vector<ProbeSocket>& probes) {
    std::optional<uint32_t> result;
    for (const ProbeSocket& p : probes)
        if (p.answered) result = p.candidate.address;
    return result;
}

// Has a result in every case, so a detection that gets this far succeeds even when no host
// answered.
uint32_t guessed_broadcast(const WinsockEntries& ws, uint32_t own) {
    log_note("Broadcast Detection failed with no responses from XDM hosts");
    uint32_t result;
    if (auto mask = registry_subnet_mask(ws)) {
        log_note("Found Subnet Mask:\t\t%s", dotted(ws, *mask).c_str());
        result = broadcast_for_mask(own, *mask);
    } else {
        result = classful_broadcast(own);
    }
    log_note("Guessed Broadcast Address:\t%s", dotted(ws, result).c_str());
    return result;
}

int detect(LPSTR buffer) {
    WinsockBinding ws;
    if (!ws) {
        log_note("Unable to load Windows Sockets to attempt broadcast address detection.");
        return 0;
    }
    WSADATA data{};
    if (ws->startup(0x0101, &data) != 0) {
        log_note("WSAStartup() failed.");
        return 0;
    }
    std::optional<uint32_t> own = own_address(*ws);
    if (!own) {
        ws->cleanup();
        return 0;
    }
    log_note("Our IP Address:\t\t%s", dotted(*ws, *own).c_str());
    uint32_t result;
    {
        ProbeSockets sockets(*ws);
        if (!send_queries(*ws, *own, sockets)) {
            // Closed by hand, because the destructor would run only after the cleanup below.
            sockets.close_all();
            ws->cleanup();
            return 0;
        }
        listen_for_answers(*ws, *own, sockets);
        std::optional<uint32_t> answered = widest_answered(sockets.items());
        sockets.close_all();
        if (answered) {
            result = *answered;
            log_note("Detected Broadcast Address:\t%s", dotted(*ws, result).c_str());
        } else {
            result = guessed_broadcast(*ws, *own);
        }
    }
    std::string text = dotted(*ws, result);
    std::memcpy(buffer, text.c_str(), std::min(text.size() + 1, size_t(16)));
    ws->cleanup();
    return 1;
}

} // namespace
} // namespace sysprobe

// A null buffer gives 0 without any probing; the start and end lines are logged either way.
extern "C" SYSPROBE_API int WINAPI FindBroadcastAddress(LPSTR buffer) {
    sysprobe::log_print("*** PC-Ombrix Broadcast Address Detection Started ***\n\n");
    int result = buffer ? sysprobe::detect(buffer) : 0;
    sysprobe::log_print("%s", sysprobe::end_line);
    return result;
}
