// Opening a COM port: taking the line for this handle alone, raw mode, immediate reads, and the
// settings the handle starts with; and finding the port of a handle again.
#include "comm_port.h"

#include "file_object.h"
#include "last_error.h"
#include "line_settings.h"

#include <asm/termbits.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>

namespace kvt::serial {
namespace {

// The longest a flush waits: a line that takes nothing for this long is reported, not waited
// on for ever.
constexpr std::chrono::milliseconds longest_flush{5000};

// The kernel asks the serial area to set up COM ports from the moment the area is loaded.
[[gnu::constructor]] void register_open_hook() {
    set_com_port_open_hook(&open_comm_port);
}

} // namespace

bool open_comm_port(FileObject& file) {
    int fd = file.fd();
    termios2 line{};
    if (::ioctl(fd, TCGETS2, &line) != 0) return true; // not a line: an ordinary device
    // A COM port is for one handle at a time, also across processes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        SetLastError(errno == EWOULDBLOCK ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE);
        return false;
    }
    auto port = std::make_shared<CommPort>();
    port->fd = fd;
    port->timeouts = default_timeouts();
    make_raw(line);
    apply_timeouts(port->timeouts, line);
    if (::ioctl(fd, TCSETS2, &line) != 0) {
        set_last_error_from_errno();
        return false;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        set_last_error_from_errno();
        return false;
    }
    port->dcb = dcb_from_line(line, default_dcb());
    port->lines = open_line_control(fd, file.linux_path(), port->written);
    if (!port->lines) return false;
    // An open port has DTR and RTS raised, as its DCB says.
    port->lines->set_dtr(true);
    port->lines->set_rts(true);
    file.attach_device_state(std::move(port));
    return true;
}

bool CommPort::flush() {
    std::lock_guard guard(mutex);
    uint64_t written_now = written;
    // As long as a write of the bytes written since the last flush may take, within the
    // longest flush; a port without write time-outs waits the longest.
    uint64_t unflushed = written_now - flushed;
    uint64_t limit_ms = uint64_t(longest_flush.count());
    if (DWORD per_byte = timeouts.WriteTotalTimeoutMultiplier;
        per_byte == 0 || unflushed < limit_ms / per_byte) {
        uint64_t total = timeouts.WriteTotalTimeoutConstant + per_byte * unflushed;
        if (total != 0) limit_ms = std::min(limit_ms, total);
    }
    if (!lines->drain(std::chrono::milliseconds(limit_ms))) return false;
    flushed = written_now;
    return true;
}

std::shared_ptr<CommPort> comm_port(HANDLE handle, std::shared_ptr<FileObject>& owner) {
    owner = file_from_handle(handle);
    if (!owner) return nullptr;
    // Only this area attaches state to a FileObject.
    auto port = std::static_pointer_cast<CommPort>(owner->device_state());
    if (!port) SetLastError(ERROR_INVALID_FUNCTION);
    return port;
}

} // namespace kvt::serial
