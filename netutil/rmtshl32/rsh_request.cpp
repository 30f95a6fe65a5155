// One remote shell request (BSD rsh, TCP port 514): the host resolved, a connection from a
// reserved port (1023 down to 512), the request's four strings, and the output read to the
// end and split into lines, with one message dispatched between socket attempts.
#include "output_lines.h"
#include "rsh_client.h"

#include <cstring>
#include <vector>

// Last: their Winsock names are macros.
#include "pumped_socket.h"

namespace rsh {

namespace {

constexpr const char* cancelled_text = "User cancelled rsh request";

void no_linger(SOCKET s) {
    linger off{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off);
}

constexpr int lowest_reserved_port = 512, highest_reserved_port = 1023;
// What bind_reserved_port reports instead of a port.
constexpr int all_in_use = 0, not_permitted = -1;

// The first reserved port that binds, from `from` down; when all are in use the system chooses.
// Binding any of them needs privilege, which a user without it is told (the service refuses a
// request from another port, silently: the command would run nowhere).
int bind_reserved_port(SOCKET s, int from) {
    for (int port = from; port >= lowest_reserved_port; --port) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(u_short(port));
        if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) return port;
        if (WSAGetLastError() == WSAEACCES) return not_permitted;
    }
    return all_in_use;
}

using netutil::Connect;

Connect connect_to(SOCKET s, in_addr address) {
    u_long nonblocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonblocking) == SOCKET_ERROR) {
        add_status_line("Unable to make socket non-blocking");
        return Connect::Failed;
    }
    const Connect result =
        netutil::connect_pumped(s, address, shell_port, client().cancelled, dispatch_one_message);
    if (result == Connect::Cancelled) {
        add_status_line(cancelled_text);
        no_linger(s);
    }
    return result;
}

bool send_all(SOCKET s, const std::string& text) {
    const std::string bytes = client().code_sets.to_host(text);
    const netutil::Sent sent =
        netutil::send_pumped(s, bytes, client().cancelled, dispatch_one_message);
    if (sent == netutil::Sent::Cancelled) {
        add_status_line(cancelled_text);
        no_linger(s);
    }
    return sent == netutil::Sent::All;
}

// What the service's status byte said: 0 ran the command; 1 refused it, with its reason
// following as output; none came when the connection ended first.
enum class Status { Ran, Refused, None };

// Shows the output until the connection closes; what the service's status byte said.
Status receive_output(SOCKET s) {
    ClientState& state = client();
    Status status = Status::None;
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
            netutil::wait_slice(s, false);
            dispatch_one_message();
            continue;
        }
        if (!status_byte_read) {
            status_byte_read = true;
            status = block[0] == '\0' ? Status::Ran : Status::Refused;
            if (got == 1) continue;
        }
        destinations_left =
            lines.feed(state.code_sets.from_host(std::string_view(block, size_t(got))));
        dispatch_one_message();
    }
    if (destinations_left) lines.flush();
    if (state.settings.to_clipboard && !state.clipboard_text.empty())
        put_output_on_clipboard(state.clipboard_text);
    state.clipboard_text.clear();
    if (state.cancelled) {
        add_status_line(cancelled_text);
        no_linger(s);
    }
    return status;
}

} // namespace

bool run_request(const std::string& host, const std::string& local_user,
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
            return false;
        }
        for (char** at = entry->h_addr_list; at && *at; ++at) {
            in_addr address{};
            std::memcpy(&address, *at, sizeof address);
            addresses.push_back(address);
        }
    }
    SOCKET connected = INVALID_SOCKET;
    for (in_addr address : addresses) {
        // With address reuse another program's connection to this host can hold the port that
        // binds; its connect then fails for the local address, and the next port down is tried.
        for (int from = highest_reserved_port;;) {
            SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
            if (s == INVALID_SOCKET) {
                add_status_line("Unable to create socket");
                return false;
            }
            BOOL reuse = TRUE;
            setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
                       sizeof reuse);
            const int port = bind_reserved_port(s, from);
            if (port == not_permitted) {
                add_status_line("Only the administrator can send from a reserved local port "
                                "(512 to 1023), which the remote shell service requires.");
                closesocket(s);
                return false;
            }
            const Connect result = connect_to(s, address);
            if (result == Connect::Connected) {
                connected = s;
                break;
            }
            const int error = WSAGetLastError();
            closesocket(s);
            if (result == Connect::Cancelled) return false;
            const bool local_address_taken = error == WSAEADDRNOTAVAIL || error == WSAEADDRINUSE;
            if (!local_address_taken || port == all_in_use || port == lowest_reserved_port) break;
            from = port - 1;
        }
        if (connected != INVALID_SOCKET) break;
    }
    if (connected == INVALID_SOCKET) {
        write_output_line("Unable to connect to host: " + host);
        return false;
    }
    const std::string request = build_request(local_user, remote_user, command);
    // The four strings go as one block; the status line follows the first.
    bool ran = false;
    if (send_all(connected, request.substr(0, 2))) {
        add_status_line("Started remote shell command request");
        if (send_all(connected, request.substr(2))) {
            const Status status = receive_output(connected);
            ran = status == Status::Ran;
            // The reason the service gave does not say whom it refused: the names it was asked
            // for are what a user changes (Local User Setup, the User name field).
            if (status == Status::Refused)
                add_status_line(("The host refused local user \"" + local_user +
                                 "\" as remote user \"" + remote_user + "\".")
                                    .c_str());
        }
    }
    u_long blocking = 0;
    ioctlsocket(connected, FIONBIO, &blocking);
    closesocket(connected);
    return ran;
}

} // namespace rsh
