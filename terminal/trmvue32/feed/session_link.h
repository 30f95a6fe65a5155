// SessionLink: what the view's data roads need of the open session (whether it is connected,
// the next read, the write, and the holds that the print job, the held screen and a running
// script put on the received data), and its form over the transport switch.
#pragma once

#include "receive_feed.h"
#include "trmlnk.h"

#include "win/kernel.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace trmvue32 {

class SessionLink {
  public:
    virtual ~SessionLink() = default;
    virtual bool connected() const = 0;
    // Starts the next read on the other receive buffer; false after its error was reported.
    virtual bool arm_term_read() = 0;
    virtual int term_write(int count, const char* bytes) = 0;
    virtual bool print_hold() const = 0;
    virtual bool hold_screen() const = 0;
    // A script runs that advises neither the host data nor the display data.
    virtual bool script_waiting_for_advise() const = 0;
    // The completion of the read armed last, when its notice is already queued: taken off the
    // queue, with the read's flags, count and buffer (see FeedHost::take_completed_read).
    virtual bool take_completed_read(unsigned* read_flags, int* count,
                                     const unsigned char** buffer) {
        (void)read_flags;
        (void)count;
        (void)buffer;
        return false;
    }
};

// The session as the switch keeps it: reads alternate between two receive buffers, one under a
// pending TermRead while the other is fed.
class SwitchSessionLink : public SessionLink {
  public:
    // Shows the text of a failed read (the transport's, or the terminal's own).
    using ReportError = std::function<void(const std::string& text)>;

    explicit SwitchSessionLink(ReportError report) : report_(std::move(report)) {}

    // `notices` is the window the switch posts the session's notices to.
    void open(TermHandle session, TermHandle service, HWND notices = nullptr) {
        session_ = session;
        service_ = service;
        notices_ = notices;
    }
    void close() {
        session_ = -1;
        read_outstanding_ = false;
    }
    TermHandle session() const { return session_; }
    // The buffer the last armed read fills; the read's completion hands it to the feed.
    unsigned char* current_buffer() { return buffers_[current_].data(); }
    // A read is armed and its completion has not arrived: the transport takes no second one,
    // and the buffer it fills stays the current one.
    bool read_outstanding() const { return read_outstanding_; }
    void read_completed() { read_outstanding_ = false; }

    void set_print_hold(bool on) { print_hold_ = on; }
    void set_hold_screen(bool on) { hold_screen_ = on; }
    // From a script's launch on: what the host sends before the script first asks for it waits.
    // The link takes the launched process's handle and watches it, so that a script processor
    // that ends without ever asking (it could not reach the terminal) holds nothing for good.
    void set_script_running(HANDLE process) {
        script_running_ = true;
        script_process_.reset(process);
    }
    void set_script(bool running, int host_data_advises, int display_data_advises) {
        script_running_ = running;
        if (!running) script_process_.reset();
        host_data_advises_ = host_data_advises;
        display_data_advises_ = display_data_advises;
    }

    bool connected() const override { return session_ >= 0; }
    bool arm_term_read() override;
    int term_write(int count, const char* bytes) override;
    bool take_completed_read(unsigned* read_flags, int* count,
                             const unsigned char** buffer) override;
    bool print_hold() const override { return print_hold_; }
    bool hold_screen() const override { return hold_screen_; }
    bool script_waiting_for_advise() const override;

  private:
    ReportError report_;
    TermHandle session_ = -1;
    TermHandle service_ = -1;
    HWND notices_ = nullptr;
    std::array<std::array<unsigned char, kReceiveBufferSize>, 2> buffers_{};
    int current_ = 1;
    bool read_outstanding_ = false;
    bool print_hold_ = false;
    bool hold_screen_ = false;
    struct HandleCloser {
        void operator()(HANDLE handle) const { CloseHandle(handle); }
    };
    bool script_running_ = false;
    std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser> script_process_;
    int host_data_advises_ = 0;
    int display_data_advises_ = 0;
};

} // namespace trmvue32
