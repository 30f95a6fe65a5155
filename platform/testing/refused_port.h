// A loopback port that refuses connections for as long as the holder lives.
#pragma once

#include <cstdint>

namespace kvt::testing {

// A port taken and closed again is free for anyone: under a parallel run another test's
// server may listen on it, or a connect may pick it as its own source port and connect to
// itself. This one stays bound on every address and never listens, so connections to it are
// refused and nothing else can take it until the holder goes.
class RefusedPort {
  public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace kvt::testing
