// A server process the panel started (the command processor or a queue's worker), watched so
// that one that ends without being asked (killed, or crashed) is noticed and started again.
#pragma once

#include "win/types.h"

namespace lpdpanel {

class WatchedServer {
  public:
    WatchedServer() = default;
    ~WatchedServer() { forget(); }
    WatchedServer(const WatchedServer&) = delete;
    WatchedServer& operator=(const WatchedServer&) = delete;

    // Watches the process that owns `window`; false when there is no such window or process.
    bool watch(HWND window);
    // Stops watching: called before the panel asks the server to end.
    void forget();
    bool watching() const { return process_ != nullptr; }
    bool ended() const;

  private:
    HANDLE process_ = nullptr;
};

// How often the panel looks at its servers.
inline constexpr UINT server_watch_interval_ms = 1000;

} // namespace lpdpanel
