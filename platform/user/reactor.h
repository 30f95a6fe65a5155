// Reactor: the one place a thread of the window system sleeps. It waits in poll on an eventfd
// (woken by other threads, the fake clock and kernel objects) and on watched descriptors
// (display connection, sockets, serial lines, the desktop socket), running their callbacks.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kvt::user {

class Reactor {
  public:
    using Callback = std::function<void(int fd, short revents)>;

    Reactor();
    ~Reactor();
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;

    // Makes the current or next wait return; callable from any thread or a signal-free context.
    void wake();

    // Watches fd for the poll events; the callback runs on the reactor's thread inside a wait.
    // Returns a token for unwatch (never 0).
    int watch(int fd, short events, Callback callback);
    void unwatch(int token);
    // Changes the events of a watch (0 pauses it).
    void rearm(int token, short events);

    // Waits until woken, a watched descriptor is ready (its callback has then run) or
    // timeout_ms passes (-1: no limit, 0: just look).
    void wait_once(int timeout_ms);

  private:
    struct Watch {
        int token;
        int fd;
        short events;
        std::shared_ptr<Callback> callback;
    };

    int wake_fd_ = -1;
    std::mutex mutex_;
    std::vector<Watch> watches_;
    int next_token_ = 1;
};

} // namespace kvt::user
