// CommPort: what the serial area keeps for an open COM handle (the settings as set, the
// time-outs, the event mask, the line control), attached to the kernel's FileObject.
#pragma once

#include "file_object.h"
#include "line_control.h"
#include "win/serial.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kvt::serial {

struct CommPort final : DeviceState {
    void wrote(size_t count) override { written += count; }
    bool flush() override;

    int fd = -1;
    std::mutex mutex;
    DCB dcb{};
    COMMTIMEOUTS timeouts{};
    // False when the driver did not keep the frame last set (a pty has none of its own).
    bool frame_from_line = true;
    DWORD event_mask = 0;
    // The modem lines when the mask was set or an event last reported: what WaitCommEvent
    // compares with.
    DWORD lines_seen = 0;
    // Counts SetCommMask calls: a WaitCommEvent in progress ends when it changes.
    unsigned mask_generation = 0;
    DWORD in_queue_size = 4096;
    DWORD out_queue_size = 4096;
    // The bytes written to the line (WriteFile does not take the lock), and how many of them
    // had left it at the last flush.
    std::atomic<uint64_t> written{0};
    uint64_t flushed = 0;
    // Reads written, which is declared first so that it outlives the line control.
    std::unique_ptr<LineControl> lines;
    // The line error counters when ClearCommError last looked (where the driver keeps them).
    struct ErrorCounts {
        int frame = 0, overrun = 0, parity = 0, brk = 0, buf_overrun = 0;
    } counted;
    // Errors seen (by WaitCommEvent) that ClearCommError has not reported yet.
    DWORD pending_errors = 0;
};

// The port behind a COM handle. Null with ERROR_INVALID_HANDLE for a handle that is no file,
// ERROR_INVALID_FUNCTION for a file that is no COM port. The port's FileObject is held in
// owner for as long as the caller uses the port.
std::shared_ptr<CommPort> comm_port(HANDLE handle, std::shared_ptr<FileObject>& owner);

// Sets up a COM device CreateFile has just opened (the kernel calls it through its hook).
bool open_comm_port(FileObject& file);

} // namespace kvt::serial
