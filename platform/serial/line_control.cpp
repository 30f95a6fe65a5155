// The two line controls: modem-control ioctls on a real line, and requests over a virtual
// modem's side channel.
#include "line_control.h"

#include "last_error.h"
#include "modem_line_protocol.h"
#include "win/serial.h"

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kvt::serial {
namespace {

class IoctlLineControl final : public LineControl {
  public:
    explicit IoctlLineControl(int fd) : fd_(fd) {}

    std::optional<DWORD> status() override {
        int bits = 0;
        if (::ioctl(fd_, TIOCMGET, &bits) != 0) {
            if (has_no_modem_lines()) return DWORD(0);
            set_last_error_from_errno();
            return std::nullopt;
        }
        DWORD status = 0;
        if (bits & TIOCM_CTS) status |= MS_CTS_ON;
        if (bits & TIOCM_DSR) status |= MS_DSR_ON;
        if (bits & TIOCM_RNG) status |= MS_RING_ON;
        if (bits & TIOCM_CAR) status |= MS_RLSD_ON;
        return status;
    }
    bool set_dtr(bool on) override { return set_bit(TIOCM_DTR, on); }
    bool set_rts(bool on) override { return set_bit(TIOCM_RTS, on); }
    bool set_break(bool on) override { return request(on ? TIOCSBRK : TIOCCBRK); }

  private:
    static bool has_no_modem_lines() { return errno == EINVAL || errno == ENOTTY; }

    bool set_bit(int bit, bool on) {
        if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 || has_no_modem_lines()) return true;
        set_last_error_from_errno();
        return false;
    }
    bool request(unsigned long code) {
        if (::ioctl(fd_, code) == 0 || has_no_modem_lines()) return true;
        set_last_error_from_errno();
        return false;
    }

    int fd_;
};

class VirtualLineControl final : public LineControl {
  public:
    explicit VirtualLineControl(int socket) : socket_(socket) {}
    ~VirtualLineControl() override { ::close(socket_); }
    VirtualLineControl(const VirtualLineControl&) = delete;
    VirtualLineControl& operator=(const VirtualLineControl&) = delete;

    std::optional<DWORD> status() override { return ask(query_lines, false); }
    bool set_dtr(bool on) override { return ask(set_dtr_line, on).has_value(); }
    bool set_rts(bool on) override { return ask(set_rts_line, on).has_value(); }
    bool set_break(bool on) override { return ask(set_break_line, on).has_value(); }

  private:
    std::optional<DWORD> ask(ModemLineOp op, bool value) {
        const char request[2] = {op, char(value ? 1 : 0)};
        unsigned char answer = 0;
        ssize_t sent;
        do {
            sent = ::send(socket_, request, sizeof request, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        ssize_t got = -1;
        if (sent == ssize_t(sizeof request)) {
            do {
                got = ::recv(socket_, &answer, 1, 0);
            } while (got < 0 && errno == EINTR);
        }
        if (got != 1) {
            // The modem went away: as a line whose device stopped answering.
            SetLastError(ERROR_GEN_FAILURE);
            return std::nullopt;
        }
        return DWORD(answer);
    }

    int socket_;
};

} // namespace

std::unique_ptr<LineControl> open_line_control(int fd, const std::string& linux_path) {
    std::string socket_path = modem_lines_socket(linux_path);
    struct stat st;
    if (::stat(socket_path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return std::make_unique<IoctlLineControl>(fd);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_path.size() >= sizeof address.sun_path) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    int s = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s < 0) {
        set_last_error_from_errno();
        return nullptr;
    }
    // A modem that stops answering must not hang the caller.
    timeval limit{2, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        set_last_error_from_errno();
        ::close(s);
        return nullptr;
    }
    return std::make_unique<VirtualLineControl>(s);
}

} // namespace kvt::serial
