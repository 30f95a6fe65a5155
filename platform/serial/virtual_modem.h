// VirtualModem: a HayesModem on a pty for tests and manual runs. The port side opens the link
// at device_path() (name it in platform.ini [Devices]); the modem's lines are served on the
// side channel beside it; the test plays the remote end and the telephone exchange.
#pragma once

#include "hayes_modem.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct termios2;

namespace kvt::serial {

class VirtualModem {
    struct Key {
        explicit Key() = default;
    };

  public:
    // Creates the pty, the link device_path to its line and the side-channel socket, and starts
    // serving. Null (with errno set) when one of them cannot be made.
    static std::unique_ptr<VirtualModem> start(const std::string& device_path,
                                               ModemOptions options = {});
    VirtualModem(Key, std::string device_path, ModemOptions options); // through start()
    ~VirtualModem();
    VirtualModem(const VirtualModem&) = delete;
    VirtualModem& operator=(const VirtualModem&) = delete;

    const std::string& device_path() const { return device_path_; }

    // The remote end and the exchange.
    void ring();
    void drop_carrier();
    bool send_remote(std::string_view bytes);
    void set_dsr(bool on);
    void set_cts(bool on);

    // A slow receiver, for tests: from now on the port's bytes wait this long on the line
    // before the modem takes them (0, the default, takes them as they come).
    void set_line_delay(std::chrono::milliseconds delay);

    // A copy of the modem as it is now: its mode, lines, commands, what the remote end got.
    HayesModem state() const;

    // The termios the port side has set on the line.
    bool line_settings(termios2& settings) const;

    // Polls until condition() holds or the time-out passes; whether it held.
    static bool wait_until(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout = std::chrono::seconds(5));

  private:
    void serve();
    void wake();
    void flush_output_locked();
    void read_line_locked(HayesModem::TimePoint now);
    void take_due_bytes_locked(HayesModem::TimePoint now);

    std::string device_path_;
    std::string socket_path_;
    int master_ = -1;
    int slave_ = -1; // held so that the master does not see a hang-up while no port is open
    int listener_ = -1;
    int wake_ = -1;
    mutable std::mutex mutex_;
    HayesModem modem_;
    std::string pending_output_;
    // The port's bytes read from the line and not yet taken by the modem, with the time each
    // chunk is due (the line delay after it was read), and how many bytes the modem has taken.
    struct LineChunk {
        HayesModem::TimePoint due;
        std::string bytes;
    };
    std::deque<LineChunk> line_;
    std::chrono::milliseconds line_delay_{0};
    uint64_t taken_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace kvt::serial
