// One remote shell request (BSD rsh, TCP port 514): the host resolved, a connection from a
// reserved port (1023 down to 512), the request's four strings, and the output read to the
// end and split into lines, with one message dispatched between socket attempts.
#include "output_lines.h"
#include "rsh_client.h"

#include <cstring>
#include <vector>

// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace rsh {

namespace {

constexpr const char* cancelled_text = "User cancelled rsh request";

void no_linger(SOCKET s) {
    linger off{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off);
}

void wait_briefly(SOCKET s, bool for_writing) {
    fd_set ready{}, failed{};
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval slice{0, 50 * 1000};
    select(0, for_writing ? nullptr : &ready, for_writing ? &ready : nullptr, &failed, &slice);
}

// The first reserved port that binds, from 1023 down; none leaves the choice to the system.
void bind_reserved_port(SOCKET s) {
    for (int port = 1023; port >= 512; --port) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(u_short(port));
        if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) return;
    }
}

enum class Connect { Connected, Cancelled, Failed };

Connect connect_to(SOCKET s, in_addr address) {
    u_long nonblocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonblocking) == SOCKET_ERROR) {
        add_status_line("Unable to make socket non-blocking");
        return Connect::Failed;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = address;
    peer.sin_port = htons(shell_port);
    if (connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return Connect::Connected;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return Connect::Failed;
    for (;;) {
        if (client().cancelled) {
            add_status_line(cancelled_text);
            no_linger(s);
            return Connect::Cancelled;
        }
        fd_set writable{}, failed{};
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval slice{0, 50 * 1000};
        const int ready = select(0, nullptr, &writable, &failed, &slice);
        if (ready == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return Connect::Failed;
        // A refused connect shows in the exception set, as Winsock reports it.
        if (ready > 0 && FD_ISSET(s, &failed)) return Connect::Failed;
        if (ready > 0 && FD_ISSET(s, &writable)) return Connect::Connected;
        dispatch_one_message();
    }
}

bool send_all(SOCKET s, const std::string& text) {
    const std::string bytes = client().code_sets.to_host(text);
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (client().cancelled) {
            add_status_line(cancelled_text);
            no_linger(s);
            return false;
        }
        const int put = send(s, bytes.data() + sent, int(bytes.size() - sent), 0);
        if (put > 0)
            sent += size_t(put);
        else if (WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        dispatch_one_message();
        if (put <= 0) wait_briefly(s, true);
    }
    return true;
}

void receive_output(SOCKET s) {
    ClientState& state = client();
    OutputLines lines(write_output_line);
    bool status_byte_read = false;
    bool destinations_left = true;
    char block[256];
    while (destinations_left) {
        if (state.cancelled) break;
        // The server's status byte is read alone and dropped.
        const int want = status_byte_read ? int(sizeof block) : 1;
        const int got = recv(s, block, want, 0);
        if (got == 0) break;
        if (got == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK) break;
            wait_briefly(s, false);
            dispatch_one_message();
            continue;
        }
        if (!status_byte_read) {
            status_byte_read = true;
            if (got == 1) continue;
        }
        destinations_left =
            lines.feed(state.code_sets.from_host(std::string_view(block, size_t(got))));
        dispatch_one_message();
    }
    if (destinations_left) lines.flush();
    if (state.settings.to_clipboard && !state.clipboard_text.empty() &&
        OpenClipboard(state.window)) {
        EmptyClipboard();
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, state.clipboard_text.size() + 1);
        if (memory) {
            std::memcpy(GlobalLock(memory), state.clipboard_text.c_str(),
                        state.clipboard_text.size() + 1);
            GlobalUnlock(memory);
            SetClipboardData(CF_TEXT, memory);
        }
        CloseClipboard();
    }
    state.clipboard_text.clear();
    if (state.cancelled) {
        add_status_line(cancelled_text);
        no_linger(s);
    }
}

} // namespace

void run_request(const std::string& host, const std::string& local_user,
                 const std::string& remote_user, const std::string& command) {
    ClientState& state = client();
    state.cancelled = false;
    std::vector<in_addr> addresses;
    const u_long dotted = inet_addr(host.c_str());
    if (dotted != INADDR_NONE) {
        in_addr address{};
        address.s_addr = dotted;
        addresses.push_back(address);
    } else {
        // The look-up blocks; Winsock's hook keeps the window's messages flowing meanwhile.
        const WSock_hostent* entry = gethostbyname(host.c_str());
        if (!entry) {
            if (state.cancelled)
                add_status_line(cancelled_text);
            else
                write_output_line("Unknown host: " + host);
            return;
        }
        for (char** at = entry->h_addr_list; at && *at; ++at) {
            in_addr address{};
            std::memcpy(&address, *at, sizeof address);
            addresses.push_back(address);
        }
    }
    SOCKET connected = INVALID_SOCKET;
    for (in_addr address : addresses) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET) {
            add_status_line("Unable to create socket");
            return;
        }
        BOOL reuse = TRUE;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
                   sizeof reuse);
        bind_reserved_port(s);
        const Connect result = connect_to(s, address);
        if (result == Connect::Connected) {
            connected = s;
            break;
        }
        closesocket(s);
        if (result == Connect::Cancelled) return;
    }
    if (connected == INVALID_SOCKET) {
        write_output_line("Unable to connect to host: " + host);
        return;
    }
    const std::string request = build_request(local_user, remote_user, command);
    // The four strings go as one block; the status line follows the first.
    if (send_all(connected, request.substr(0, 2))) {
        add_status_line("Started remote shell command request");
        if (send_all(connected, request.substr(2))) receive_output(connected);
    }
    u_long blocking = 0;
    ioctlsocket(connected, FIONBIO, &blocking);
    closesocket(connected);
}

} // namespace rsh
