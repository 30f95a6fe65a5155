// The copy's pump: receiving, sending and writing blocks with progress and polling.
#include "data/transfer_pump.h"

#include "control/driver_state.h"
#include "data/data_connection.h"

#include "win/kernel.h"

namespace ftpdrv {

TransferPump::TransferPump(COPY_CONTEXT& context, int timeout_ms)
    : context_(context), timeout_ms_(timeout_ms) {}

int TransferPump::progress(std::size_t bytes) {
    context_.dwByteCount += static_cast<DWORD>(bytes);
    if (!context_.lpCallback) return 0;
    const int reply = context_.lpCallback(context_.lUser, FSCB_PROGRESS, 0,
                                          static_cast<LPARAM>(context_.dwByteCount));
    return reply < 0 ? FSERR_CANCELLED : 0;
}

int TransferPump::poll() {
    if (!context_.lpCallback) return 0;
    return context_.lpCallback(context_.lUser, FSCB_POLL, 0, 0) < 0 ? FSERR_CANCELLED : 0;
}

int TransferPump::after_block() {
    if (++blocks_ < driver_state().peek_interval) return 0;
    blocks_ = 0;
    return poll();
}

int TransferPump::receive(SOCKET data, std::span<char> block) {
    std::size_t fill = 0;
    DWORD waiting_since = GetTickCount();
    int waits = 0;
    while (fill < block.size()) {
        const int n = recv(data, block.data() + fill, static_cast<int>(block.size() - fill), 0);
        if (n > 0) {
            fill += static_cast<std::size_t>(n);
            waiting_since = GetTickCount();
            continue;
        }
        if (n == 0) break;
        const int error = last_socket_error();
        if (error != FSERR_WOULDBLOCK) return error;
        // What has come is delivered rather than held while the network is slow.
        if (fill > 0) break;
        if (GetTickCount() - waiting_since > static_cast<DWORD>(timeout_ms_)) return FSERR_TIMEDOUT;
        if (++waits >= driver_state().peek_interval) {
            waits = 0;
            if (const int stop = poll(); stop < 0) return stop;
        }
        const int ready = wait_for_socket(data, false, 50);
        if (ready < 0) return ready;
    }
    return static_cast<int>(fill);
}

int TransferPump::send(SOCKET data, std::string_view bytes) {
    // A server that stops reading is waited for only so long, and the caller may give up.
    const int sent = send_all(data, bytes, timeout_ms_, [this] { return poll(); });
    if (sent < 0) return sent;
    if (const int stop = progress(bytes.size()); stop < 0) return stop;
    return sent;
}

int TransferPump::write_local(HANDLE file, std::string_view bytes) {
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The system reports a full disk as a failed write: the user hears of a full disk.
    const bool disk_full =
        !ok && (GetLastError() == ERROR_DISK_FULL || GetLastError() == ERROR_HANDLE_DISK_FULL);
    if (!ok && !disk_full) return FSERR_IO;
    if (disk_full || written != bytes.size()) {
        context_.dwByteCount += written;
        return FSERR_DISKFULL;
    }
    if (const int stop = progress(bytes.size()); stop < 0) return stop;
    return static_cast<int>(written);
}

void abort_data(SOCKET& data) {
    if (data == INVALID_SOCKET) return;
    linger at_once{1, 0};
    setsockopt(data, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&at_once),
               sizeof at_once);
    close_socket(data);
}

} // namespace ftpdrv
