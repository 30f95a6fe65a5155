// Connections waiting for their first line: accepted as soon as they arrive, read as their bytes
// come on the event loop, given up one by one when silent too long, and queued for serving once
// the line is complete.
#include "pending_connections.h"

#include "server_state.h"
#include "serving_threads.h"

#include <algorithm>
#include <array>

namespace lpdcmd32 {
namespace {

// Commands 1 to 5 are followed by a line; any other first byte (the queue list, whose line is
// not read, or a byte that closes the connection) is served as it comes, since a client sending
// it alone waits for the answer.
bool first_line_complete(const std::string& bytes) {
    if (bytes.empty()) return false;
    const auto command = static_cast<unsigned char>(bytes.front());
    if (command < 1 || command > 5) return true;
    return bytes.find('\n') != std::string::npos || bytes.size() >= first_line_limit;
}

} // namespace

bool PendingConnections::accept_all(SOCKET listener) {
    for (;;) {
        sockaddr_in peer{};
        int length = sizeof peer;
        SOCKET client = accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
        if (client == INVALID_SOCKET) {
            int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) return true;
            // Out of descriptors: the connection silent the longest makes room for the new one.
            if ((error == WSAEMFILE || error == WSAENOBUFS) && drop_oldest()) continue;
            if (error == WSAEMFILE || error == WSAENOBUFS) return true;
            listen_error = error;
            return false;
        }
        // Beyond the bound the connection is refused at once: the clients in are served, and
        // the descriptors their spool files need stay free.
        if (open_connections() >= server().connection_limit) {
            closesocket(client);
            continue;
        }
        if (WSAAsyncSelect(client, server().window, pending_event_message, FD_READ | FD_CLOSE) ==
            SOCKET_ERROR) {
            closesocket(client);
            continue;
        }
        waiting_.push_back({ArrivedConnection{client, peer, {}}, GetTickCount()});
        // Bytes that came with the connection are read now rather than on the next event.
        read_from(client);
    }
}

void PendingConnections::read_from(SOCKET socket) {
    auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                [&](const Waiting& w) { return w.connection.socket == socket; });
    if (waiting == waiting_.end()) return;
    std::string& bytes = waiting->connection.first_bytes;
    std::array<char, 256> piece{};
    for (;;) {
        int room = int(std::min(piece.size(), first_line_limit - bytes.size()));
        int got = recv(socket, piece.data(), room, 0);
        if (got > 0) {
            bytes.append(piece.data(), size_t(got));
            if (first_line_complete(bytes)) {
                make_ready(waiting);
                return;
            }
            continue;
        }
        if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return;
        // Closed or failed: a client that sent part of a line is served what it sent (the
        // command's checks answer it); one that sent nothing is simply gone.
        if (bytes.empty()) {
            closesocket(socket);
            waiting_.erase(waiting);
        } else {
            make_ready(waiting);
        }
        return;
    }
}

void PendingConnections::make_ready(std::list<Waiting>::iterator waiting) {
    WSAAsyncSelect(waiting->connection.socket, server().window, 0, 0);
    ready_.push_back(std::move(waiting->connection));
    waiting_.erase(waiting);
}

void PendingConnections::expire(uint32_t now_ms) {
    const uint32_t limit = uint32_t(server().client_timeout_ms);
    for (auto waiting = waiting_.begin(); waiting != waiting_.end();) {
        if (now_ms - waiting->accepted_ms < limit) {
            ++waiting;
            continue;
        }
        closesocket(waiting->connection.socket);
        waiting = waiting_.erase(waiting);
    }
}

size_t PendingConnections::open_connections() const {
    return waiting_.size() + ready_.size() + connections_in_service();
}

bool PendingConnections::drop_oldest() {
    if (waiting_.empty()) return false;
    closesocket(waiting_.front().connection.socket);
    waiting_.pop_front();
    return true;
}

std::optional<ArrivedConnection> PendingConnections::next_ready() {
    if (ready_.empty()) return std::nullopt;
    ArrivedConnection next = std::move(ready_.front());
    ready_.pop_front();
    return next;
}

void PendingConnections::close_all() {
    for (Waiting& waiting : waiting_) closesocket(waiting.connection.socket);
    waiting_.clear();
    for (ArrivedConnection& ready : ready_) closesocket(ready.socket);
    ready_.clear();
}

} // namespace lpdcmd32
