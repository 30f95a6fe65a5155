// The moving parts of a copy: blocks received from a data connection, sent to one, written to
// a local file, each step reported to the copy engine's callback, and the callback polled so
// that the user can stop a long transfer.
#pragma once

#include "control/ftp_connection.h"

#include "volsw32.h"

#include <span>
#include <string_view>
#include <vector>

namespace ftpdrv {

// Blocks this large keep a loopback or LAN transfer near the rate of the network; the
// callback still hears of every block, so a cancel comes within a fraction of a second.
inline constexpr std::size_t kTransferBlock = 256 * 1024;

class TransferPump {
  public:
    TransferPump(COPY_CONTEXT& context, int timeout_ms);

    // Fills the block from the data connection until it is full or the data ends; the fill
    // (0 at the end) or a negative code (-60 when the server stalls, -152 on a cancel).
    int receive(SOCKET data, std::span<char> block);
    // Sends all of the bytes; their count or a negative code.
    int send(SOCKET data, std::string_view bytes);
    // Writes all of the bytes to the local file: -159 for a short write, -5 for a failed one.
    int write_local(HANDLE file, std::string_view bytes);
    // Counts a finished block; every PeekInterval blocks asks the callback whether to go on.
    int after_block();

  private:
    int progress(std::size_t bytes);
    int poll();

    COPY_CONTEXT& context_;
    int timeout_ms_;
    int blocks_ = 0;
};

// Closes a data connection at once, so that the server sees the transfer fail rather than end.
void abort_data(SOCKET& data);

} // namespace ftpdrv
