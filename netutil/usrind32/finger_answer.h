// The finger service: a listening socket on port 79 polled once a second, and the answer to
// one connection, which is always the whole plan text whatever the query asked.
#pragma once

#include <string>

#include "win/user.h"
// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace fingerd {

inline constexpr u_short finger_port = 79;
// What is read of a client's query before the rest is left unread: RFC 1288 queries are a
// line, and nothing the client sends is interpreted.
inline constexpr size_t query_limit = 1024;
// A connection that takes nothing for this long is closed, so that one silent client cannot
// hold the only connection the service answers at a time.
inline constexpr DWORD idle_limit_ms = 10000;

struct Listener {
    SOCKET socket = INVALID_SOCKET;
    int error = 0;                // the Winsock error of the step that failed
    const char* failed = nullptr; // its message, or null when listening
};

// A non-blocking listening socket on the finger port.
Listener open_listener();

enum class Poll { Nothing, Answered, Failed };

// One timer tick: accepts a waiting connection and answers it. While answering, no listener
// exists; a new one is opened afterwards (Failed when that or the accept fails). Messages go on
// being dispatched while the answer is sent; `stopping` ends the sending.
Poll answer_waiting_connection(Listener& listener, const std::string& plan, const bool& stopping,
                               HWND owner);

} // namespace fingerd
