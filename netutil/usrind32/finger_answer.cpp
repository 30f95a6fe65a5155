// Accepting finger connections and answering each with the plan text: the answer is sent as the
// socket takes it, the query read and dropped as it arrives (bounded), and the connection closed
// once the client has closed its side, or after a bounded wait.
#include "finger_answer.h"

#include <algorithm>
#include <cstdio>

namespace fingerd {

namespace {

// The system's largest backlog: a crowd that connects at once is queued, not refused.
constexpr int full_backlog = 0x7fffffff;

void show_socket_error(HWND owner, const char* text, int error) {
    char message[128];
    std::snprintf(message, sizeof message, "%s%d", text, 10000 - error);
    MessageBoxA(owner, message, "Finger Daemon", MB_OK | MB_ICONSTOP);
}

bool set_blocking(SOCKET s, bool blocking) {
    u_long nonblocking = blocking ? 0 : 1;
    return ioctlsocket(s, FIONBIO, &nonblocking) != SOCKET_ERROR;
}

} // namespace

std::string answer_of(std::string_view plan) {
    std::string answer;
    answer.reserve(plan.size() + 2);
    for (size_t at = 0; at < plan.size(); ++at) {
        const char c = plan[at];
        if (c == '\r' || c == '\n') {
            answer += "\r\n";
            if (c == '\r' && at + 1 < plan.size() && plan[at + 1] == '\n') ++at;
        } else {
            answer += c;
        }
    }
    if (!answer.empty() && !answer.ends_with("\r\n")) answer += "\r\n";
    return answer;
}

Listener open_listener(HWND window) {
    Listener result;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return {s, WSAGetLastError(), "Unable to open Socket: Errno - "};
    BOOL reuse = TRUE;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(finger_port);
    const char* failed = nullptr;
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR)
        failed = "Unable to bind to socket: Errno - ";
    else if (listen(s, full_backlog) == SOCKET_ERROR)
        failed = "Unable to listen on socket: Errno - ";
    else if (WSAAsyncSelect(s, window, WM_FINGER_SOCKET, FD_ACCEPT) == SOCKET_ERROR)
        failed = "Unable to set socket non-blocking: Errno - ";
    if (failed) {
        result.error = WSAGetLastError();
        result.failed = failed;
        closesocket(s);
        return result;
    }
    result.socket = s;
    return result;
}

bool FingerService::accept_waiting(SOCKET listener, const std::string& plan, HWND window) {
    backing_off_ = false;
    bool made_room = false;
    for (;;) {
        SOCKET accepted = accept(listener, nullptr, nullptr);
        if (accepted == INVALID_SOCKET) {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) return true;
            if (error != WSAEMFILE && error != WSAENOBUFS) return false;
            // Out of descriptors: a connection idle longest gives its own to the one waiting;
            // with none to give, the waiting ones are taken again at the next tick.
            if (!made_room && close_longest_idle(window)) {
                made_room = true;
                continue;
            }
            backing_off_ = true;
            return true;
        }
        made_room = false;
        BOOL keep_alive = TRUE;
        if (setsockopt(accepted, SOL_SOCKET, SO_KEEPALIVE,
                       reinterpret_cast<const char*>(&keep_alive),
                       sizeof keep_alive) == SOCKET_ERROR) {
            closesocket(accepted);
            return false;
        }
        // The connection's own events; this also makes it non-blocking.
        if (WSAAsyncSelect(accepted, window, WM_FINGER_SOCKET, FD_READ | FD_WRITE | FD_CLOSE) ==
            SOCKET_ERROR) {
            show_socket_error(window, "Unable to set socket non-blocking: Errno - ",
                              WSAGetLastError());
            closesocket(accepted);
            continue;
        }
        Connection& connection = connections_.emplace_back();
        connection.socket = accepted;
        connection.answer = answer_of(std::string_view(plan).substr(0, 4096));
        connection.accepted_at = connection.last_progress = GetTickCount();
        send_more(connection);
    }
}

void FingerService::send_more(Connection& connection) {
    while (!connection.answered && connection.sent < connection.answer.size()) {
        const int put = send(connection.socket, connection.answer.data() + connection.sent,
                             int(connection.answer.size() - connection.sent), 0);
        if (put == SOCKET_ERROR) return; // would block: FD_WRITE comes back; else FD_CLOSE
        connection.sent += size_t(put);
        connection.last_progress = GetTickCount();
    }
    if (!connection.answered) {
        shutdown(connection.socket, SD_SEND);
        connection.answered = true;
        connection.answered_at = GetTickCount();
    }
}

bool FingerService::drop_query(Connection& connection) {
    char unused[256];
    while (connection.query_taken < query_limit) {
        const int want = int(std::min(sizeof unused, query_limit - connection.query_taken));
        const int got = recv(connection.socket, unused, want, 0);
        if (got == 0) return false;
        if (got == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK;
        if (std::find(unused, unused + got, '\n') != unused + got) connection.line_seen = true;
        connection.query_taken += size_t(got);
        connection.last_progress = GetTickCount();
    }
    // A client that floods is not read to the end: it is closed once answered.
    return !connection.answered;
}

void FingerService::connection_event(SOCKET socket, WORD event, HWND window) {
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [socket](const Connection& c) { return c.socket == socket; });
    if (found == connections_.end()) return;
    const size_t index = size_t(found - connections_.begin());
    Connection& connection = *found;
    bool done = event == FD_CLOSE;
    if (event == FD_WRITE) send_more(connection);
    if (event == FD_READ && !drop_query(connection) && connection.answered) done = true;
    if (done) close(index, window);
}

void FingerService::tick(HWND window) {
    const DWORD now = GetTickCount();
    for (size_t i = connections_.size(); i-- > 0;) {
        const Connection& c = connections_[i];
        if (c.answered ? now - c.answered_at > linger_limit_ms
                       : now - c.last_progress > idle_limit_ms ||
                             (!c.line_seen && now - c.accepted_at > idle_limit_ms))
            close(i, window);
    }
}

bool FingerService::close_longest_idle(HWND window) {
    if (connections_.empty()) return false;
    const auto idle = std::min_element(
        connections_.begin(), connections_.end(),
        [](const Connection& a, const Connection& b) { return a.last_progress < b.last_progress; });
    close(size_t(idle - connections_.begin()), window);
    return true;
}

void FingerService::close(size_t index, HWND window) {
    // Out of the list first: an error box below runs a message loop that may close others.
    const SOCKET s = connections_[index].socket;
    connections_.erase(connections_.begin() + std::ptrdiff_t(index));
    WSAAsyncSelect(s, window, 0, 0);
    if (!set_blocking(s, true))
        show_socket_error(window, "Unable to set socket blocking: Errno - ", WSAGetLastError());
    closesocket(s);
}

void FingerService::close_all() {
    for (const Connection& c : connections_) closesocket(c.socket);
    connections_.clear();
}

} // namespace fingerd
