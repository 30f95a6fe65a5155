// The two line controls: modem-control ioctls on a real line, and requests over a virtual
// modem's side channel.
#include "line_control.h"

#include "last_error.h"
#include "modem_line_protocol.h"
#include "win/serial.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kvt::serial {
namespace {

// How long the modem may hold a line change for the bytes written before it, and how much
// longer the port waits for any answer before it takes the modem for gone.
constexpr std::chrono::milliseconds line_change_wait{2000};
constexpr std::chrono::milliseconds answer_margin{2000};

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

    // The driver's output queue, then the UART's own (tcdrain). The queue offers no wait with
    // a bound, so it is looked at every few milliseconds. A pty reports its queue as empty at
    // once: its reader cannot be seen from this side.
    bool drain(std::chrono::milliseconds limit) override {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int queued = 0;
            if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
                if (has_no_modem_lines()) return true;
                set_last_error_from_errno();
                return false;
            }
            if (queued == 0) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                SetLastError(ERROR_TIMEOUT);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return request(TCSBRK, 1);
    }

  private:
    static bool has_no_modem_lines() { return errno == EINVAL || errno == ENOTTY; }

    bool set_bit(int bit, bool on) {
        if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 || has_no_modem_lines()) return true;
        set_last_error_from_errno();
        return false;
    }
    bool request(unsigned long code, int argument = 0) {
        if (::ioctl(fd_, code, argument) == 0 || has_no_modem_lines()) return true;
        set_last_error_from_errno();
        return false;
    }

    int fd_;
};

// A flush and the order of line changes rest on counts: the port counts the bytes it writes,
// each request carries that count, and the modem counts the bytes it takes from the line. The
// pty's own queues cannot tell the same: the port's side reports nothing queued (TIOCOUTQ is
// 0 at once), and the modem's side does not count bytes still on their way through the pty.
class VirtualLineControl final : public LineControl {
  public:
    VirtualLineControl(int socket, const std::atomic<uint64_t>& written)
        : socket_(socket), written_(written) {}
    ~VirtualLineControl() override {
        send_request(port_closing, false, line_change_wait);
        ::close(socket_);
    }
    VirtualLineControl(const VirtualLineControl&) = delete;
    VirtualLineControl& operator=(const VirtualLineControl&) = delete;

    std::optional<DWORD> status() override {
        auto answer = ask(query_lines, false, std::chrono::milliseconds(0));
        if (!answer) return std::nullopt;
        return *answer & ~DWORD(answer_bytes_missing);
    }
    bool set_dtr(bool on) override { return ask(set_dtr_line, on, line_change_wait).has_value(); }
    bool set_rts(bool on) override { return ask(set_rts_line, on, line_change_wait).has_value(); }
    bool set_break(bool on) override {
        return ask(set_break_line, on, line_change_wait).has_value();
    }
    bool drain(std::chrono::milliseconds limit) override {
        auto answer = ask(drain_line, false, limit);
        if (!answer) return false;
        if (*answer & answer_bytes_missing) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        return true;
    }

  private:
    bool send_request(ModemLineOp op, bool value, std::chrono::milliseconds wait) {
        ModemLineRequest request{};
        request.written_before = written_.load();
        request.wait_limit_ms = uint32_t(wait.count());
        request.op = op;
        request.value = char(value ? 1 : 0);
        ssize_t sent;
        do {
            sent = ::send(socket_, &request, sizeof request, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent == ssize_t(sizeof request);
    }

    // The answer to a request; an answer that came too late for an earlier request is
    // passed over, as the modem answers in order.
    std::optional<DWORD> ask(ModemLineOp op, bool value, std::chrono::milliseconds wait) {
        if (!send_request(op, value, wait)) return went_away();
        ++unanswered_;
        auto deadline = std::chrono::steady_clock::now() + wait + answer_margin;
        unsigned char answer = 0;
        while (unanswered_ > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{socket_, POLLIN, 0};
            int ready = ::poll(&readable, 1, int(std::max<long long>(left.count(), 0)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return went_away();
            ssize_t got = ::recv(socket_, &answer, 1, MSG_DONTWAIT);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got != 1) return went_away();
            --unanswered_;
        }
        return DWORD(answer);
    }

    // The modem stopped answering: as a line whose device stopped answering.
    static std::optional<DWORD> went_away() {
        SetLastError(ERROR_GEN_FAILURE);
        return std::nullopt;
    }

    int socket_;
    const std::atomic<uint64_t>& written_;
    // Requests whose answers have not come yet.
    unsigned unanswered_ = 0;
};

} // namespace

std::unique_ptr<LineControl> open_line_control(int fd, const std::string& linux_path,
                                               const std::atomic<uint64_t>& written) {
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
    // A modem that stops answering must not hang the caller (answers are waited for by poll).
    timeval limit{2, 0};
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        set_last_error_from_errno();
        ::close(s);
        return nullptr;
    }
    return std::make_unique<VirtualLineControl>(s, written);
}

} // namespace kvt::serial
