// The finger service: a listening socket on port 79 that stays open, with the system's full
// backlog, while connections are answered; each connection is answered as soon as it is
// accepted with the whole plan text, whatever the query asked. Socket messages drive it, so
// many clients are answered side by side and none waits for another.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/user.h"
// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace fingerd {

inline constexpr u_short finger_port = 79;
// The message the listening socket and every connection report their events with.
inline constexpr UINT WM_FINGER_SOCKET = WM_USER + 20;
// What is read of a client's query before the rest is left unread: RFC 1288 queries are a
// line, and nothing the client sends is interpreted.
inline constexpr size_t query_limit = 1024;
// A connection that takes nothing for this long, or that has sent no complete line this long
// after it was accepted, is closed, so that a silent or dribbling client holds nothing for long.
inline constexpr DWORD idle_limit_ms = 10000;
// How long an answered connection waits for the client to close its side: closing on unread
// query bytes would reset the connection under the answer.
inline constexpr DWORD linger_limit_ms = 1000;

// The answer to a query: the plan's lines, each ended with CR LF as RFC 1288 asks, whatever
// ends them in the editor or the file (CR LF, LF or CR alone, or nothing after the last).
std::string answer_of(std::string_view plan);

struct Listener {
    SOCKET socket = INVALID_SOCKET;
    int error = 0;                // the Winsock error of the step that failed
    const char* failed = nullptr; // its message, or null when listening
};

// A listening socket on the finger port whose connections are announced to `window`.
Listener open_listener(HWND window);

class FingerService {
  public:
    // Accepts every connection waiting on the listener and starts its answer: `plan` as it
    // stands now. Out of descriptors, the connection that has been idle longest is closed to
    // make room; when none can be, accepting waits for the next tick (backing_off). False when
    // the listener failed (the program ends).
    bool accept_waiting(SOCKET listener, const std::string& plan, HWND window);
    bool backing_off() const { return backing_off_; }
    // An event of one connection (WM_FINGER_SOCKET): more of the answer sent, the query read
    // and dropped, the connection closed when it is done.
    void connection_event(SOCKET connection, WORD event, HWND window);
    // Once a second: ends connections that went idle or waited long enough for their close.
    void tick(HWND window);
    void close_all();
    size_t open_connections() const { return connections_.size(); }

  private:
    struct Connection {
        SOCKET socket = INVALID_SOCKET;
        std::string answer;
        size_t sent = 0;
        size_t query_taken = 0;
        bool line_seen = false; // the query's line is complete
        DWORD accepted_at = 0;
        DWORD last_progress = 0;
        bool answered = false; // all sent and our side shut
        DWORD answered_at = 0;
    };
    void send_more(Connection& connection);
    // Reads and drops what the client sent; false once it has closed its side.
    bool drop_query(Connection& connection);
    void close(size_t index, HWND window);
    // Closes the connection idle longest; false when there is none.
    bool close_longest_idle(HWND window);
    std::vector<Connection> connections_;
    bool backing_off_ = false;
};

} // namespace fingerd
