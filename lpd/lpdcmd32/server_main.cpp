// LPDCMD32, the command processor: a hidden window, the listen socket on the LPD port, and the
// connections served side by side until the panel stops it. Connections are accepted as they
// arrive, wait for their first line on the event loop and are then served each on a thread of
// its own, so silent ones hold nobody back.
#include "commands.h"
#include "connection.h"
#include "pending_connections.h"
#include "server_state.h"
#include "serving_threads.h"

#include "kvtut32.h"
#include "lpdcom32.h"
#include "panel_lifetime.h"
#include "panel_window.h"
#include "win/kernel.h"
#include "win/user.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lpdcmd32 {
namespace {

// Clients that connect in a burst wait in the kernel's queue until the event loop accepts them;
// a short queue drops their connection requests, and each then waits a second or more to retry.
constexpr int listen_backlog = 128;
// Descriptors kept back from connections: spool files, the servers' own channels, libraries.
constexpr size_t descriptor_reserve = 64;
constexpr size_t connection_limit_most = 1000;

PendingConnections& pending() {
    static PendingConnections connections;
    return connections;
}

enum ServerError {
    no_winsock = 1,
    no_socket = 2,
    bind_failed = 3,
    listen_failed = 4,
    nonblocking_failed = 5,
    listen_socket_gone = 7,
    accept_failed = 8,
    no_window = 10,
    no_class = 11,
};

// A request to stop arrives as a sent message, which the waits handle without returning; the
// posted wake-up makes them look at the flag.
void stop_serving(bool stop = true) {
    server().stop = stop;
    if (stop && server().window) PostMessageA(server().window, WM_NULL, 0, 0);
}

LRESULT CALLBACK server_window(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
    case WM_COMMAND:
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
        stop_serving();
        return 0;
    case WM_QUERYENDSESSION:
        return 1;
    case WM_ENDSESSION:
        stop_serving(wParam != 0);
        return 0;
    case WM_TIMER:
        if (wParam == pending_timer_id) pending().expire(GetTickCount());
        return 0;
    case LPD_STOP:
        if (wParam == 1) stop_serving();
        return 0;
    case listen_event_message:
        // Accepted even while another connection is served: a client's wait for its turn
        // starts with its first line, not with the end of the one before it.
        if (server().listener != INVALID_SOCKET) pending().accept_all(server().listener);
        return 0;
    case pending_event_message:
        pending().read_from(SOCKET(wParam));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::string find_local_host_name() {
    DWORD address = getmyipaddr();
    if (address != DWORD(-1)) {
        if (LPSTR name = wraddr(address, nullptr)) return name;
    }
    std::array<char, 256> name{};
    if (gethostname(name.data(), int(name.size())) == 0 && name[0]) return name.data();
    in_addr dotted{};
    dotted.s_addr = address;
    return inet_ntoa(dotted);
}

SOCKET open_listen_socket(int port) {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener == INVALID_SOCKET) {
        report_server_error(no_socket, WSAGetLastError() - 10000);
        return INVALID_SOCKET;
    }
    int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(u_short(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    int failure = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR)
        failure = bind_failed;
    else if (listen(listener, listen_backlog) == SOCKET_ERROR)
        failure = listen_failed;
    else if (WSAAsyncSelect(listener, server().window, listen_event_message, FD_ACCEPT) ==
             SOCKET_ERROR)
        failure = nonblocking_failed;
    if (failure) {
        report_server_error(failure, WSAGetLastError() - 10000);
        closesocket(listener);
        return INVALID_SOCKET;
    }
    return listener;
}

// Serves the connections whose first line is in, each on a thread of its own as soon as its
// line is in; the loop sleeps in the message loop, where the window accepts new connections
// and reads their first lines, and lets the connections run meanwhile.
void listen_loop(SOCKET listener) {
    Serving serving;
    server().listener = listener;
    UINT interval = UINT(std::clamp(server().client_timeout_ms / 4, 50, 1000));
    SetTimer(server().window, pending_timer_id, interval, nullptr);
    pending().accept_all(listener);
    while (!server().stop) {
        if (int error = pending().listen_error) {
            report_server_error(error == WSAENOTSOCK ? listen_socket_gone : accept_failed,
                                error - 10000);
            break;
        }
        if (auto ready = pending().next_ready()) {
            serve_side_by_side(std::move(*ready));
            continue;
        }
        MSG message;
        int got;
        {
            LetGo waiting;
            got = GetMessageA(&message, nullptr, 0, 0);
        }
        if (got <= 0) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    server().stop = true;
    KillTimer(server().window, pending_timer_id);
    pending().close_all();
    wait_for_connections_to_end();
    server().listener = INVALID_SOCKET;
}

} // namespace

void serve_client(ArrivedConnection arrived) {
    SOCKET client = arrived.socket;
    int yes = 1;
    if (setsockopt(client, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&yes),
                   sizeof yes) == SOCKET_ERROR) {
        report_server_error(accept_failed, WSAGetLastError() - 10000);
        closesocket(client);
        return;
    }
    Connection connection(client, arrived.peer, std::move(arrived.first_bytes));
    serve_connection(connection);
    closesocket(client);
}

ServerState& server() {
    static ServerState state;
    return state;
}

void report_server_error(int code, int winsock_error) {
    // The panel shows the failure in a message box before it answers: the other connections
    // go on meanwhile.
    LetGo waiting;
    if (HWND panel = FindPanelWindow())
        SendMessageA(panel, LPD_SERVER_ERROR, WPARAM(winsock_error), LPARAM(code));
}

void report_refused_job(UINT message, const std::string& queue, WPARAM size) {
    HWND panel = FindPanelWindow();
    if (!panel) return;
    ATOM name = queue.empty() ? 0 : GlobalAddAtomA(queue.c_str());
    if (!PostMessageA(panel, message, size, LPARAM(name)) && name) GlobalDeleteAtom(name);
}

} // namespace lpdcmd32

using namespace lpdcmd32;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int) {
    end_with_parent_process();
    if (!WinSockStartup()) {
        report_server_error(no_winsock);
        return 1;
    }
    if (!previous) {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = server_window;
        wc.hInstance = instance;
        wc.lpszClassName = LPD_SERVER_CLASS;
        if (!RegisterClassA(&wc)) {
            report_server_error(no_class);
            return 1;
        }
    }
    server().window = CreateWindowExA(0, LPD_SERVER_CLASS, LPD_SERVER_TITLE, WS_OVERLAPPEDWINDOW, 0,
                                      0, 100, 100, nullptr, nullptr, instance, nullptr);
    if (!server().window) {
        report_server_error(no_window);
        return 1;
    }
    write_default_settings();
    remove_cut_jobs();
    int port = GetProfileIntKVT(LPD_PANEL_SECTION, "Port", lpd_default_port, 0, 0);
    int timeout =
        GetProfileIntKVT(LPD_PANEL_SECTION, "ClientTimeout", lpd_default_client_timeout_s, 0, 0);
    server().client_timeout_ms = std::max(1, timeout) * 1000;
    WSADATA winsock{};
    if (WSAStartup(MAKEWORD(1, 1), &winsock) == 0) {
        const size_t sockets = winsock.iMaxSockets;
        server().connection_limit = std::clamp<size_t>(
            sockets > descriptor_reserve ? sockets - descriptor_reserve : sockets / 2, 1,
            connection_limit_most);
        WSACleanup();
    }
    server().local_host_name = find_local_host_name();
    SOCKET listener = open_listen_socket(port);
    if (listener != INVALID_SOCKET) {
        listen_loop(listener);
        closesocket(listener);
    }
    DestroyWindow(server().window);
    return 0;
}
