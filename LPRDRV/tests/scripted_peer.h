// A scripted LPD host on 127.0.0.1:515 of the test's namespace: it takes one connection at a
// time, records every byte it receives and answers the receive-job dialogue as a script says,
// or refuses, resets or stalls at a chosen point.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace lpr_testing {

enum class PeerFault {
    none,
    refuse_queue,      // answers 1 to the receive-job line
    reset_in_data,     // resets the connection after part of the data file
    stall_in_data,     // stops reading in the middle of the data file
    no_memory_on_data, // answers 2 to the data-file header
};

class ScriptedPeer {
  public:
    explicit ScriptedPeer(PeerFault fault = PeerFault::none, int port = 515);
    ~ScriptedPeer();
    bool listening() const { return listener_ >= 0; }

    // Everything received on the connections so far.
    std::string received();
    // Called (on the peer's thread) once it has stalled.
    void on_stall(std::function<void()> action) { on_stall_ = std::move(action); }
    // The reply to any request that is not a job (a status or removal line, the single byte
    // of the queue-names command, or on port 512 a remote execution's four strings): sent,
    // then the connection is closed.
    void set_status_reply(std::string reply) {
        std::lock_guard lock(mutex_);
        status_reply_ = std::move(reply);
    }
    // The reply to a removal request (LPD command 5) alone, instead of the status reply.
    void set_removal_reply(std::string reply) {
        std::lock_guard lock(mutex_);
        removal_reply_ = std::move(reply);
    }
    int connections() const { return connections_; }

  private:
    void serve();
    void serve_connection(int s);

    PeerFault fault_;
    int port_;
    std::atomic<int> connections_{0};
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::string received_;
    std::string status_reply_;
    std::optional<std::string> removal_reply_;
    std::function<void()> on_stall_;
    std::thread thread_;
};

} // namespace lpr_testing
