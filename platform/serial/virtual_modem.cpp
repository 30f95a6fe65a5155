// The virtual modem's pty, side-channel socket and serving thread. The thread owns all I/O; the
// test's calls change the HayesModem under the lock and wake the thread to send what it says.
#include "virtual_modem.h"

#include "modem_line_protocol.h"
#include "port_links.h"

#include <asm/termbits.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace kvt::serial {
namespace {

// The longest the thread sleeps before it looks at the clock again.
constexpr std::chrono::milliseconds longest_sleep{50};

// Leaves -1 behind, so a second call does nothing and a descriptor that was never opened is
// skipped. The destructor relies on this after a start() that gave up half-way.
void close_if_open(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A pty line starts cooked and echoing: raw, it passes the modem's answers through untouched
// even before a port has set it up.
bool make_line_raw(int fd) {
    termios2 line{};
    if (::ioctl(fd, TCGETS2, &line) != 0) return false;
    // With the three flag words at zero, CR and LF pass unchanged in both directions, nothing is
    // echoed or held back for a whole line, and control bytes such as Ctrl-C raise no signal.
    line.c_iflag = 0;
    line.c_oflag = 0;
    line.c_lflag = 0;
    line.c_cflag |= CREAD | CLOCAL;
    // VMIN and VTIME both 0: a read of the line returns at once with what is there, even if that
    // is nothing.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    return ::ioctl(fd, TCSETS2, &line) == 0;
}

} // namespace

// socket_path_ is worked out from the member device_path_, since the parameter has been moved from
// by then. This needs device_path_ declared before socket_path_ in the class.
VirtualModem::VirtualModem(Key, std::string device_path, ModemOptions options)
    : device_path_(std::move(device_path)), socket_path_(modem_lines_socket(device_path_)),
      modem_(std::move(options)) {}

std::unique_ptr<VirtualModem> VirtualModem::start(const std::string& device_path,
                                                  ModemOptions options) {
    // From here on an early return destroys this object, and its destructor closes whatever had
    // been opened by then.
    auto modem = std::make_unique<VirtualModem>(Key{}, device_path, std::move(options));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, hence >= and the size() + 1 copied below. With
    // Linux's 108-byte sun_path, 107 characters still fit and 108 are refused.
    if (modem->socket_path_.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::memcpy(address.sun_path, modem->socket_path_.c_str(), modem->socket_path_.size() + 1);

    // Non-blocking, because the thread and the test's calls read and write the master while they
    // hold mutex_; a blocking call would stall them all.
    modem->master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char line_name[128];
    if (modem->master_ < 0 || ::grantpt(modem->master_) != 0 || ::unlockpt(modem->master_) != 0 ||
        ::ptsname_r(modem->master_, line_name, sizeof line_name) != 0)
        return nullptr;
    modem->slave_ = ::open(line_name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (modem->slave_ < 0 || !make_line_raw(modem->slave_)) return nullptr;
    ::unlink(device_path.c_str());
    // The link appears only after the line is raw, so a port opening it never meets the echoing
    // line. The old name had to go first: symlink fails on one that exists.
    if (::symlink(line_name, device_path.c_str()) != 0) return nullptr;

    ::unlink(modem->socket_path_.c_str());
    // SOCK_SEQPACKET keeps the bounds of each message, so one request is not run together with the
    // next.
    modem->listener_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (modem->listener_ < 0 ||
        ::bind(modem->listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0 ||
        ::listen(modem->listener_, 4) != 0)
        return nullptr;
    modem->wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (modem->wake_ < 0) return nullptr;
    // Started last, when every descriptor it polls is in place. The raw pointer holds because the
    // destructor joins the thread before any member goes.
    modem->thread_ = std::thread([raw = modem.get()] { raw->serve(); });
    return modem;
}

VirtualModem::~VirtualModem() {
    // Set before the wake, so that the woken thread finds it. Without a running thread (start()
    // failed earlier) there is nothing to wake or join.
    stopping_ = true;
    if (thread_.joinable()) {
        wake();
        thread_.join();
    }
    if (listener_ >= 0) ::unlink(socket_path_.c_str());
    if (slave_ >= 0) ::unlink(device_path_.c_str());
    close_if_open(listener_);
    close_if_open(wake_);
    close_if_open(slave_);
    close_if_open(master_);
}

void VirtualModem::wake() {
    // Adds to the eventfd's counter, which makes poll return. The write can be refused only when
    // the counter is full, and then it is readable anyway.
    uint64_t one = 1;
    ssize_t ignored = ::write(wake_, &one, sizeof one);
    (void)ignored;
}

void VirtualModem::flush_output_locked() {
    // New output goes behind what an earlier call could not send, so the order holds. If 10 bytes
    // wait and the line takes 4, those 4 are erased and the other 6 are tried again.
    pending_output_ += modem_.take_output();
    while (!pending_output_.empty()) {
        ssize_t n = ::write(master_, pending_output_.data(), pending_output_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the line is full: the thread sends the rest when it drains
        pending_output_.erase(0, size_t(n));
    }
}

void VirtualModem::read_line_locked(HayesModem::TimePoint now) {
    // What has arrived, a bounded amount at a time so that the side channel is served too.
    char buffer[4096];
    // At most 16 reads of 4096 bytes, 64 KiB a pass; an interrupted read uses up one of the 16.
    for (int chunk = 0; chunk < 16; ++chunk) {
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // The due time is fixed on reading. A chunk read under a 100 ms delay stays due after 100
        // ms even if the delay is then set to an hour.
        line_.push_back({now + line_delay_, std::string(buffer, size_t(n))});
    }
}

void VirtualModem::take_due_bytes_locked(HayesModem::TimePoint now) {
    // Stops at the first chunk not yet due, so a later chunk with a shorter delay waits behind it
    // and the bytes keep their order.
    while (!line_.empty() && line_.front().due <= now) {
        taken_ += line_.front().bytes.size();
        modem_.receive(line_.front().bytes, now);
        line_.pop_front();
    }
}

void VirtualModem::serve() {
    PortLinks links;
    // Each pass plans under the lock, polls without it so that the test's calls can get in, then
    // does the work under the lock again.
    while (!stopping_) {
        std::vector<pollfd> watched;
        int sleep_ms;
        {
            std::lock_guard guard(mutex_);
            // POLLOUT is asked for only while output waits; an idle line is nearly always writable
            // and would make every poll return at once.
            short master_events = short(POLLIN | (pending_output_.empty() ? 0 : POLLOUT));
            // The code after the poll uses indexes 0 and 2, so the wake descriptor and the
            // listener must keep these places.
            watched = {{wake_, POLLIN, 0}, {master_, master_events, 0}, {listener_, POLLIN, 0}};
            links.watch(watched);
            std::optional<HayesModem::TimePoint> deadline;
            auto consider = [&](std::optional<HayesModem::TimePoint> next) {
                if (next && (!deadline || *next < *deadline)) deadline = next;
            };
            consider(modem_.next_deadline());
            consider(links.next_deadline());
            if (!line_.empty()) consider(line_.front().due);
            auto sleep = longest_sleep;
            if (deadline) {
                auto until = std::chrono::duration_cast<std::chrono::milliseconds>(
                    *deadline - HayesModem::Clock::now());
                // The cast drops the fraction, so 1 ms is added to avoid waking just short of the
                // deadline: 3.7 ms left becomes 3, then 4. An overdue deadline gives 0, a distant
                // one 50.
                sleep = std::clamp(until + std::chrono::milliseconds(1),
                                   std::chrono::milliseconds(0), longest_sleep);
            }
            sleep_ms = int(sleep.count());
        }
        ::poll(watched.data(), watched.size(), sleep_ms);
        if (stopping_) break;
        auto now = HayesModem::Clock::now();
        std::lock_guard guard(mutex_);
        if (watched[0].revents & POLLIN) {
            uint64_t count;
            // One read clears the counter however many wakes came in; left unread, it would end
            // every later poll at once.
            ssize_t ignored = ::read(wake_, &count, sizeof count);
            (void)ignored;
        }
        if (watched[2].revents & POLLIN) links.accept(listener_);
        // The requests first, then the line: the bytes written before a request that arrived
        // are most likely on the line already, even when the poll did not see them yet.
        links.receive(now);
        read_line_locked(now);
        take_due_bytes_locked(now);
        // Comes after the due bytes are taken, so that taken_ already counts this pass's bytes
        // when the requests are weighed against it.
        links.carry_out(modem_, taken_, now);
        modem_.advance(now);
        // Last, so that whatever the steps above made the modem say goes out in the same pass.
        flush_output_locked();
    }
}

void VirtualModem::ring() {
    std::lock_guard guard(mutex_);
    modem_.ring();
    // Sent from the caller's thread, as far as the line has room. The wake then makes the serving
    // thread plan anew, with the modem's new deadline and any output left over.
    flush_output_locked();
    wake();
}

void VirtualModem::drop_carrier() {
    std::lock_guard guard(mutex_);
    modem_.remote_hangup();
    flush_output_locked();
    wake();
}

bool VirtualModem::send_remote(std::string_view bytes) {
    std::lock_guard guard(mutex_);
    // The result is the modem's own answer; it does not tell whether the bytes have left
    // pending_output_.
    bool sent = modem_.send_remote(bytes);
    flush_output_locked();
    wake();
    return sent;
}

void VirtualModem::set_dsr(bool on) {
    std::lock_guard guard(mutex_);
    modem_.set_dsr(on);
}

void VirtualModem::set_cts(bool on) {
    std::lock_guard guard(mutex_);
    modem_.set_cts(on);
}

void VirtualModem::set_line_delay(std::chrono::milliseconds delay) {
    std::lock_guard guard(mutex_);
    line_delay_ = delay;
    wake();
}

HayesModem VirtualModem::state() const {
    std::lock_guard guard(mutex_);
    // Copied under the lock, so the caller can examine it while the thread goes on; it does not
    // follow later changes.
    return modem_;
}

bool VirtualModem::line_settings(termios2& settings) const {
    // The master reports the termios of its line.
    return ::ioctl(master_, TCGETS2, &settings) == 0;
}

bool VirtualModem::wait_until(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Asked before the clock is looked at, so the condition is tried at least once, even with
        // a zero time-out, and once more after the last sleep.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace kvt::serial
