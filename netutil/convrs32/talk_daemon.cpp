// The daemon window: its socket bound to [Talk] DaemonPort (517 by default), drained at each
// firing of its one-second soft timer. Only well-formed control messages of the right size
// are answered; anything else on the port is dropped unanswered.
#include "talk_daemon.h"
#include "hidden_child_window.h"
#include "offered_address.h"
#include "soft_timers.h"
#include "talk_program.h"
#include "talk_state.h"

#include "kvtut32.h"

#include <array>
#include <cstring>
#include <string>

namespace talk {

namespace {

struct DaemonWindow {
    SOCKET socket = INVALID_SOCKET;
    int timer = 0;
};

DaemonWindow& daemon_window() {
    static DaemonWindow daemon;
    return daemon;
}

int daemon_port() {
    return GetProfileIntKVT("Talk", "DaemonPort", default_daemon_port, 0, 0) & 0xFFFF;
}

// The daemon's socket; INVALID_SOCKET with the bind's error in `error` when it cannot be had.
SOCKET open_daemon_socket(int& error) {
    error = 0;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) {
        error = WSAGetLastError();
        return s;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(u_short(daemon_port()));
    u_long nonblocking = 1;
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR ||
        ioctlsocket(s, FIONBIO, &nonblocking) == SOCKET_ERROR) {
        error = WSAGetLastError();
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Why the daemon's port could not be had, and the setting that moves it: two users of one
// machine each run talk with a daemon port of their own.
std::string daemon_failure_text(int error) {
    const std::string port = std::to_string(daemon_port());
    std::string why = "Could not open the talk daemon socket: UDP port " + port;
    if (error == WSAEADDRINUSE)
        why += " is in use by another program (another talk program or talk daemon on this "
               "machine).";
    else if (error == WSAEACCES)
        why += " is a privileged port, which only the administrator may use.";
    else
        why += " could not be bound (error " + std::to_string(error) + ").";
    return why + "\n\nTo run talk beside it, give this talk a port of its own: [Talk] DaemonPort "
                 "in KVTPRO.INI, for example DaemonPort=5517. Calls still go to port 517 of "
                 "the other host.";
}

// The asker connects to where the call waits from its own host: the address is this PC's
// toward the asker.
DaemonView current_view(const sockaddr_in& asker) {
    SharedTalkState& shared = shared_state();
    DaemonView view{shared.state, shared.local_user, shared.called_user, std::nullopt};
    if (shared.conversation != INVALID_SOCKET) {
        sockaddr_in waiting{};
        int length = sizeof waiting;
        if (getsockname(shared.conversation, reinterpret_cast<sockaddr*>(&waiting), &length) == 0)
            view.call_address = WireAddress{
                waiting.sin_port, local_address_toward(asker.sin_addr.s_addr, getmyipaddr())};
    }
    return view;
}

// Answers the datagrams waiting; a failed send leaves the rest for the next firing.
void drain(HWND main_window) {
    SOCKET s = daemon_window().socket;
    for (;;) {
        std::array<uint8_t, ctl_msg_size> datagram{};
        sockaddr_in from{};
        int from_length = sizeof from;
        const int got = recvfrom(s, reinterpret_cast<char*>(datagram.data()), int(datagram.size()),
                                 0, reinterpret_cast<sockaddr*>(&from), &from_length);
        if (got == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) continue; // too long
        if (got == SOCKET_ERROR) return;
        auto message = decode_message(std::span(datagram.data(), size_t(got)));
        if (!message) continue;
        SharedTalkState& shared = shared_state();
        const Answered answered = answer_message(*message, current_view(from), shared.invitation);
        const auto response = encode(answered.response);
        from.sin_family = AF_INET;
        if (sendto(s, reinterpret_cast<const char*>(response.data()), int(response.size()), 0,
                   reinterpret_cast<const sockaddr*>(&from), sizeof from) == SOCKET_ERROR)
            return;
        switch (answered.notice) {
        case Notice::Invited:
            PostMessageA(main_window, TKM_INVITED, 0, LPARAM(&shared.invitation));
            break;
        case Notice::Reannounced:
            PostMessageA(main_window, TKM_INVITED, 1, LPARAM(&shared.invitation));
            break;
        case Notice::Withdrawn:
            PostMessageA(main_window, TKM_IGNORE, 0, 0);
            break;
        case Notice::None:
            break;
        }
    }
}

} // namespace

void close_daemon_socket() {
    DaemonWindow& daemon = daemon_window();
    if (daemon.socket != INVALID_SOCKET) closesocket(daemon.socket);
    daemon.socket = INVALID_SOCKET;
}

SharedTalkState& shared_state() {
    static SharedTalkState state;
    return state;
}

} // namespace talk

extern "C" LRESULT CALLBACK TalkDaemonWP(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    using namespace talk;
    DaemonWindow& daemon = daemon_window();
    switch (msg) {
    case WM_CREATE: {
        int error = 0;
        daemon.socket = open_daemon_socket(error);
        if (daemon.socket == INVALID_SOCKET) {
            MessageBoxA(GetParent(window), daemon_failure_text(error).c_str(), "Talk Error",
                        MB_OK | MB_ICONSTOP);
            // The box said why the program cannot start; no second one follows.
            program().start_failure_told = true;
            return -1;
        }
        daemon.timer = start_soft_timer(window, 10, 0);
        if (!daemon.timer) {
            closesocket(daemon.socket);
            daemon.socket = INVALID_SOCKET;
            return -1;
        }
        return 0;
    }
    case WM_TIMER:
        if (int(wparam) == daemon.timer && daemon.socket != INVALID_SOCKET)
            drain(GetParent(window));
        return 0;
    case WM_DESTROY:
        stop_soft_timer(daemon.timer);
        daemon.timer = 0;
        close_daemon_socket();
        return 0;
    default:
        return DefWindowProcA(window, msg, wparam, lparam);
    }
}

namespace talk {

HWND create_daemon_window(HWND main_window, HINSTANCE instance) {
    return create_hidden_child_window(main_window, instance, "TK_DAEMON", TalkDaemonWP, 4);
}

} // namespace talk
