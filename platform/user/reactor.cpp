// The reactor's poll loop and its eventfd.
#include "reactor.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kvt::user {

Reactor::Reactor() {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Reactor::~Reactor() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

void Reactor::wake() {
    uint64_t one = 1;
    // A full counter already means "woken"; nothing else can fail here.
    [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

int Reactor::watch(int fd, short events, Callback callback) {
    std::lock_guard lock(mutex_);
    int token = next_token_++;
    watches_.push_back({token, fd, events, std::make_shared<Callback>(std::move(callback))});
    return token;
}

void Reactor::unwatch(int token) {
    std::lock_guard lock(mutex_);
    std::erase_if(watches_, [token](const Watch& w) { return w.token == token; });
}

void Reactor::rearm(int token, short events) {
    std::lock_guard lock(mutex_);
    for (auto& w : watches_)
        if (w.token == token) w.events = events;
}

void Reactor::wait_once(int timeout_ms) {
    std::vector<pollfd> fds;
    std::vector<Watch> polled;
    {
        std::lock_guard lock(mutex_);
        fds.push_back({wake_fd_, POLLIN, 0});
        for (auto& w : watches_) {
            if (w.events == 0) continue;
            fds.push_back({w.fd, w.events, 0});
            polled.push_back(w);
        }
    }
    int ready = ::poll(fds.data(), fds.size(), timeout_ms);
    if (ready <= 0) return; // timeout, or EINTR: the caller looks again either way
    if (fds[0].revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(wake_fd_, &count, sizeof count);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        const Watch& w = polled[i - 1];
        bool still_watched = false;
        {
            std::lock_guard lock(mutex_);
            for (auto& current : watches_)
                if (current.token == w.token) still_watched = true;
        }
        // An earlier callback of this round may have removed the watch.
        if (still_watched) (*w.callback)(w.fd, fds[i].revents);
    }
}

} // namespace kvt::user
