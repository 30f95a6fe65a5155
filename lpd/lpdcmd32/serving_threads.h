// Connections served side by side: each on a thread of its own, one thread running at a time.
// A thread runs only while it holds the serving lock, and lets go of it whenever it waits (for
// its client's bytes, for room to send, for a worker's answer to a hand-off), so that the
// command processor's state needs no other guard and a client that stalls holds nobody else.
#pragma once

#include "pending_connections.h"

#include <cstddef>
#include <mutex>

namespace lpdcmd32 {

std::mutex& serving_lock();

// Holds the serving lock for the thread (the listen loop, for its life).
class Serving {
  public:
    Serving();
    ~Serving();
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;
};

// Lets go of the serving lock while it lives, when the thread holds it.
class LetGo {
  public:
    LetGo();
    ~LetGo();
    LetGo(const LetGo&) = delete;
    LetGo& operator=(const LetGo&) = delete;

  private:
    bool held_;
};

// Serves the connection on a thread of its own (the caller holds the serving lock); refuses it
// (closes it) when no thread can be had.
void serve_side_by_side(ArrivedConnection arrived);
// The connections being served now.
size_t connections_in_service();
// Waits, a bounded time, for the connections in service to end (the stop flag is set).
void wait_for_connections_to_end();

// Serves one connection to its end and closes it.
void serve_client(ArrivedConnection arrived);

} // namespace lpdcmd32
