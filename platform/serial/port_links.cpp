// The virtual modem's side of the line-control channel: reading each port's requests, holding
// them until the bytes written before them have reached the modem, carrying them out in order.
#include "port_links.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvt::serial {
namespace {

// The longest a request may ask to wait; a limit beyond it is taken as this.
constexpr uint32_t longest_wait_ms = 10000;

} // namespace

bool PortLinks::Link::closing() const {
    return gone || std::ranges::any_of(
                       waiting, [](const Waiting& w) { return w.request.op == port_closing; });
}

PortLinks::~PortLinks() {
    for (const Link& link : links_) ::close(link.socket);
}

void PortLinks::accept(int listener) {
    int socket = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) return;
    Link link;
    link.socket = socket;
    links_.push_back(std::move(link));
}

void PortLinks::watch(std::vector<pollfd>& watched) const {
    for (const Link& link : links_)
        if (!link.gone) watched.push_back({link.socket, POLLIN, 0});
}

void PortLinks::receive(TimePoint now) {
    for (Link& link : links_) {
        while (!link.gone) {
            ModemLineRequest request{};
            ssize_t n = ::recv(link.socket, &request, sizeof request, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n != ssize_t(sizeof request)) {
                // The port closed, or something that is no port spoke: its lines fall, as a
                // cable's do, after what it asked before.
                link.gone = true;
                break;
            }
            auto limit =
                std::chrono::milliseconds(std::min(request.wait_limit_ms, longest_wait_ms));
            link.waiting.push_back({request, now + limit});
        }
    }
}

void PortLinks::carry_out(HayesModem& modem, uint64_t taken, TimePoint now) {
    for (size_t i = 0; i < links_.size();) {
        Link& link = links_[i];
        if (carry_out_link(link, modem, taken, now)) {
            ::close(link.socket);
            links_.erase(links_.begin() + ptrdiff_t(i));
            // The cable is out: the lines fall, unless a port that was there alongside still
            // holds them (a port opened after this one has not spoken yet, see below).
            if (std::ranges::none_of(links_, [](const Link& l) { return l.base.has_value(); })) {
                modem.set_dtr(false);
                modem.set_rts(false);
                modem.set_break(false);
            }
            continue;
        }
        // A port that is closing still has the line: a port opened after it waits its turn,
        // so that its lines rise after the old port's fell, and it counts from where the old
        // port's bytes end.
        if (link.closing()) break;
        ++i;
    }
}

bool PortLinks::carry_out_link(Link& link, HayesModem& modem, uint64_t taken, TimePoint now) {
    while (!link.waiting.empty()) {
        const Waiting& head = link.waiting.front();
        uint64_t base = link.base.value_or(std::max(taken, closed_end_));
        bool bytes_taken = taken >= base + head.request.written_before;
        if (!bytes_taken && now < head.deadline) return false;
        link.base = base;
        ModemLineRequest request = head.request;
        link.waiting.pop_front();
        bool on = request.value != 0;
        switch (request.op) {
        case set_dtr_line:
            modem.set_dtr(on);
            break;
        case set_rts_line:
            modem.set_rts(on);
            break;
        case set_break_line:
            modem.set_break(on);
            break;
        case port_closing:
            closed_end_ = std::max(closed_end_, base + request.written_before);
            return true;
        default: // a query, a drain, or an operation this modem does not know: no change
            break;
        }
        auto answer = static_cast<unsigned char>(modem.line_status() |
                                                 (bytes_taken ? 0 : answer_bytes_missing));
        ::send(link.socket, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    return link.gone;
}

std::optional<PortLinks::TimePoint> PortLinks::next_deadline() const {
    std::optional<TimePoint> first;
    for (const Link& link : links_)
        if (!link.waiting.empty() && (!first || link.waiting.front().deadline < *first))
            first = link.waiting.front().deadline;
    return first;
}

} // namespace kvt::serial
