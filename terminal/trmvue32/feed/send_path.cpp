// The send path with local echo and the write-in-progress retry.
#include "send_path.h"

namespace trmvue32 {

// Echoes the bytes through the host when echo or local mode calls for it, then, outside local
// mode, repeats the same write until its result is something other than kWriteInProgress.
std::optional<int> SendToHost(SendHost& host, int count, const char* bytes) {
    if (!bytes) return std::nullopt;
    // A negative count also becomes 1.
    const int n = count < 1 ? 1 : count;
    if (host.echo_needed() || host.local_mode()) {
        host.acquire_dc();
        for (int i = 0; i < n; ++i) host.echo_byte(static_cast<unsigned char>(bytes[i]));
        host.release_dc();
    }
    if (host.local_mode()) return std::nullopt;
    int result = host.term_write(n, bytes);
    while (result == kWriteInProgress) {
        host.wait_for_write_progress();
        result = host.term_write(n, bytes);
    }
    return result;
}

} // namespace trmvue32
