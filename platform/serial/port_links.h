// PortLinks: the ports connected to a virtual modem's side channel, and the requests each has
// made, held until the modem has taken the bytes the port wrote before them, so that the modem
// sees a port's data and line changes in the order the port made them.
#pragma once

#include "hayes_modem.h"
#include "modem_line_protocol.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

struct pollfd;

namespace kvt::serial {

class PortLinks {
  public:
    using TimePoint = HayesModem::TimePoint;

    PortLinks() = default;
    ~PortLinks();
    PortLinks(const PortLinks&) = delete;
    PortLinks& operator=(const PortLinks&) = delete;

    // Takes a port that connects to the listening socket.
    void accept(int listener);
    // Adds the links' sockets to what the modem waits on.
    void watch(std::vector<pollfd>& watched) const;
    // Reads every request that has arrived, at now.
    void receive(TimePoint now);
    // Carries out, in order, the requests whose bytes the modem has taken (taken counts the
    // line's bytes it has taken so far) or whose wait is over, and answers them.
    void carry_out(HayesModem& modem, uint64_t taken, TimePoint now);
    // When the first wait runs out.
    std::optional<TimePoint> next_deadline() const;

  private:
    struct Waiting {
        ModemLineRequest request;
        TimePoint deadline;
    };
    struct Link {
        int socket = -1;
        // The line's bytes taken before the port's first request: where its count starts.
        std::optional<uint64_t> base;
        std::deque<Waiting> waiting;
        // The socket has closed: the link ends after its waiting requests.
        bool gone = false;
        bool closing() const;
    };

    // Carries out what of link's requests can be; whether the link has ended.
    bool carry_out_link(Link& link, HayesModem& modem, uint64_t taken, TimePoint now);

    std::vector<Link> links_;
    // Where the bytes of the ports that have closed end, in the line's count: a port opened
    // after them starts counting there.
    uint64_t closed_end_ = 0;
};

} // namespace kvt::serial
