// Accepting a finger connection and sending it the plan text, with the query read and dropped
// as it arrives (bounded), one message dispatched per step, and the connection closed when it
// goes idle.
#include "finger_answer.h"

#include <algorithm>
#include <cstdio>

namespace fingerd {

namespace {

void show_socket_error(HWND owner, const char* text, int error) {
    char message[128];
    std::snprintf(message, sizeof message, "%s%d", text, 10000 - error);
    MessageBoxA(owner, message, "Finger Daemon", MB_OK | MB_ICONSTOP);
}

void dispatch_one_message() {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool set_blocking(SOCKET s, bool blocking) {
    u_long nonblocking = blocking ? 0 : 1;
    return ioctlsocket(s, FIONBIO, &nonblocking) != SOCKET_ERROR;
}

// Waits a little for the socket to be writable or readable, so a retry does not spin.
void wait_briefly(SOCKET s) {
    fd_set writable{}, readable{};
    FD_ZERO(&writable);
    FD_ZERO(&readable);
    FD_SET(s, &writable);
    FD_SET(s, &readable);
    timeval slice{0, 50 * 1000};
    select(0, &readable, &writable, nullptr, &slice);
}

class QueryDrain {
  public:
    explicit QueryDrain(SOCKET s) : socket_(s) {}
    // Reads and drops up to 256 bytes; false once the client has closed its side.
    bool drop_some() {
        if (taken_ >= query_limit) return true;
        char unused[256];
        const int want = int(std::min(sizeof unused, query_limit - taken_));
        const int got = recv(socket_, unused, want, 0);
        if (got > 0) taken_ += size_t(got);
        return got != 0;
    }

  private:
    SOCKET socket_;
    size_t taken_ = 0;
};

void send_plan(SOCKET connection, const std::string& plan, const bool& stopping) {
    QueryDrain query(connection);
    const size_t size = std::min(plan.size(), size_t(4096));
    size_t sent = 0;
    DWORD last_progress = GetTickCount();
    while (sent < size && !stopping) {
        const int put = send(connection, plan.data() + sent, int(size - sent), 0);
        const int error = put == SOCKET_ERROR ? WSAGetLastError() : 0;
        if (put > 0) {
            sent += size_t(put);
            last_progress = GetTickCount();
        }
        query.drop_some();
        dispatch_one_message();
        if (put == SOCKET_ERROR && error != WSAEWOULDBLOCK) return;
        if (GetTickCount() - last_progress > idle_limit_ms) return;
        if (put == SOCKET_ERROR) wait_briefly(connection);
    }
    // The client may still be sending its query: read it (bounded) until it closes, so that
    // closing on unread bytes does not reset the connection under the answer.
    shutdown(connection, SD_SEND);
    const DWORD start = GetTickCount();
    while (!stopping && GetTickCount() - start < 1000 && query.drop_some()) {
        wait_briefly(connection);
        dispatch_one_message();
    }
}

} // namespace

Listener open_listener() {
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
    else if (listen(s, 1) == SOCKET_ERROR)
        failed = "Unable to listen on socket: Errno - ";
    else if (!set_blocking(s, false))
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

Poll answer_waiting_connection(Listener& listener, const std::string& plan, const bool& stopping,
                               HWND owner) {
    SOCKET connection = accept(listener.socket, nullptr, nullptr);
    if (connection == INVALID_SOCKET)
        return WSAGetLastError() == WSAEWOULDBLOCK ? Poll::Nothing : Poll::Failed;
    closesocket(listener.socket);
    listener.socket = INVALID_SOCKET;
    BOOL keep_alive = TRUE;
    if (setsockopt(connection, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&keep_alive),
                   sizeof keep_alive) == SOCKET_ERROR) {
        closesocket(connection);
        return Poll::Failed;
    }
    if (!set_blocking(connection, false))
        show_socket_error(owner, "Unable to set socket non-blocking: Errno - ", WSAGetLastError());
    else
        send_plan(connection, plan, stopping);
    if (!set_blocking(connection, true))
        show_socket_error(owner, "Unable to set socket blocking: Errno - ", WSAGetLastError());
    closesocket(connection);
    listener = open_listener();
    return listener.failed ? Poll::Failed : Poll::Answered;
}

} // namespace fingerd
