// Opening a COM port: taking the line for this handle alone, raw mode, immediate reads, and the
// settings the handle starts with; and finding the port of a handle again.
#include "comm_port.h"

#include "file_object.h"
#include "last_error.h"
#include "line_settings.h"

#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>

namespace kvt::serial {
namespace {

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
    port->lines = open_line_control(fd, file.linux_path());
    if (!port->lines) return false;
    // An open port has DTR and RTS raised, as its DCB says.
    port->lines->set_dtr(true);
    port->lines->set_rts(true);
    file.attach_device_state(std::move(port));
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
