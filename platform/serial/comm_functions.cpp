// The Win32 communications calls on a COM handle: settings, time-outs, modem lines, break,
// events, purging, errors and queue counts.
#include "comm_port.h"
#include "file_object.h"
#include "last_error.h"
#include "line_settings.h"
#include "win/serial.h"

#include <asm/termbits.h>
#include <linux/serial.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kvt::serial {
namespace {

// Runs body(port) with the port's lock held; FALSE when the handle is no COM port.
template <typename Body> BOOL with_port(HANDLE handle, Body body) {
    // owner holds the file object, whose descriptor the port uses, until the body is done. The
    // guard is declared last, so the lock is released before either pointer lets go.
    std::shared_ptr<FileObject> owner;
    std::shared_ptr<CommPort> port = comm_port(handle, owner);
    // comm_port has already set the last error when the handle's object is no port.
    if (!port) return FALSE;
    std::lock_guard guard(port->mutex);
    return body(*port) ? TRUE : FALSE;
}

// Returns false so that a body can set the error and leave in one statement. The calls outside
// with_port use it too, as false converts to FALSE.
bool fail(DWORD error) {
    SetLastError(error);
    return false;
}

bool fail_from_errno() {
    set_last_error_from_errno();
    return false;
}

// termios2 is used because it carries the speed as a plain number, not only as one of the fixed
// rate codes. The settings are read before each change, so the write starts from what the line has
// now.
bool read_line(const CommPort& port, termios2& line) {
    return ::ioctl(port.fd, TCGETS2, &line) == 0 || fail_from_errno();
}

bool write_line(const CommPort& port, const termios2& line) {
    return ::ioctl(port.fd, TCSETS2, &line) == 0 || fail_from_errno();
}

// Passing true sets O_NONBLOCK and false clears it. The other flags are kept, and nothing is
// written when the flag already stands as wanted.
bool set_blocking(const CommPort& port, bool non_blocking) {
    int flags = ::fcntl(port.fd, F_GETFL);
    if (flags < 0) return fail_from_errno();
    int wanted = non_blocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return wanted == flags || ::fcntl(port.fd, F_SETFL, wanted) == 0 || fail_from_errno();
}

// DTR and RTS as the DCB's control fields ask: off when disabled, else raised (the line does
// DTR handshaking and RTS toggling as plain raised lines).
bool apply_control_lines(CommPort& port, const DCB& dcb) {
    return port.lines->set_dtr(dcb.fDtrControl != DTR_CONTROL_DISABLE) &&
           port.lines->set_rts(dcb.fRtsControl != RTS_CONTROL_DISABLE);
}

// Leaves the last error alone, because some callers treat a failed query as simply no event. errno
// still holds the reason for those who report it.
std::optional<int> queued(const CommPort& port, unsigned long request) {
    int count = 0;
    if (::ioctl(port.fd, request, &count) != 0) return std::nullopt;
    return count;
}

// The CE_* errors the driver counted since the last look, where it counts them.
DWORD new_line_errors(CommPort& port) {
    serial_icounter_struct counts{};
    // Drivers without these counters refuse the request, which counts as no errors.
    if (::ioctl(port.fd, TIOCGICOUNT, &counts) != 0) return 0;
    DWORD errors = 0;
    CommPort::ErrorCounts& seen = port.counted;
    // The counters only run upwards, so any difference means new errors. Testing for inequality
    // also holds when a counter wraps round to zero.
    if (counts.frame != seen.frame) errors |= CE_FRAME;
    if (counts.overrun != seen.overrun) errors |= CE_OVERRUN;
    if (counts.parity != seen.parity) errors |= CE_RXPARITY;
    if (counts.brk != seen.brk) errors |= CE_BREAK;
    if (counts.buf_overrun != seen.buf_overrun) errors |= CE_RXOVER;
    seen = {counts.frame, counts.overrun, counts.parity, counts.brk, counts.buf_overrun};
    // The errors are also kept for ClearCommError. Since seen has just moved on, an error noticed
    // by WaitCommEvent would otherwise be lost to it.
    port.pending_errors |= errors;
    return errors;
}

// The modem-line events between two looks at the lines.
DWORD events_between(DWORD before, DWORD now) {
    // The exclusive or leaves the lines that differ. From CTS and RING on to only DSR on, all
    // three differ, which gives EV_CTS and EV_DSR; RING reports only its rise, so its fall gives
    // nothing.
    DWORD changed = before ^ now;
    DWORD events = 0;
    if (changed & MS_CTS_ON) events |= EV_CTS;
    if (changed & MS_DSR_ON) events |= EV_DSR;
    if (changed & MS_RLSD_ON) events |= EV_RLSD;
    if ((changed & MS_RING_ON) && (now & MS_RING_ON)) events |= EV_RING;
    return events;
}

} // namespace
} // namespace kvt::serial

using namespace kvt;
using namespace kvt::serial;

extern "C" {

KVT_API BOOL WINAPI GetCommState(HANDLE handle, LPDCB dcb) {
    if (!dcb) return fail(ERROR_INVALID_PARAMETER);
    return with_port(handle, [&](CommPort& port) {
        // The line is read anew instead of handing back the stored DCB alone. The caller's DCB is
        // written only after that read has worked.
        termios2 line{};
        if (!read_line(port, line)) return false;
        *dcb = dcb_from_line(line, port.dcb, port.frame_from_line);
        return true;
    });
}

KVT_API BOOL WINAPI SetCommState(HANDLE handle, LPDCB dcb) {
    if (!dcb) return fail(ERROR_INVALID_PARAMETER);
    return with_port(handle, [&](CommPort& port) {
        // Checked before anything is touched, so a refused DCB changes neither the line nor the
        // port.
        if (DWORD error = check_dcb(*dcb); error != ERROR_SUCCESS) return fail(error);
        termios2 line{};
        if (!read_line(port, line)) return false;
        apply_dcb(*dcb, line);
        // The time-outs are kept in the same line settings, so they are put in again and one write
        // carries both.
        apply_timeouts(port.timeouts, line);
        if (!write_line(port, line) || !apply_control_lines(port, *dcb)) return false;
        termios2 kept{};
        // Linux may report success though the driver took only part of the settings, so they are
        // read back and compared. The outcome guides later GetCommState calls; it does not make
        // this one fail.
        port.frame_from_line = read_line(port, kept) && line_keeps_frame(line, kept);
        // Stored only once the line and the control lines have taken it. ClearCommError later
        // reads the flow control fields from here.
        port.dcb = *dcb;
        port.dcb.DCBlength = sizeof(DCB);
        return true;
    });
}

KVT_API BOOL WINAPI GetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
    if (!timeouts) return fail(ERROR_INVALID_PARAMETER);
    return with_port(handle, [&](CommPort& port) {
        *timeouts = port.timeouts;
        return true;
    });
}

KVT_API BOOL WINAPI SetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
    if (!timeouts) return fail(ERROR_INVALID_PARAMETER);
    return with_port(handle, [&](CommPort& port) {
        termios2 line{};
        if (!read_line(port, line)) return false;
        // One part of the time-outs goes into the line settings and the other is whether the
        // descriptor blocks, so both have to be set.
        bool non_blocking = apply_timeouts(*timeouts, line);
        if (!write_line(port, line) || !set_blocking(port, non_blocking)) return false;
        // Remembered after both steps succeed, because SetCommState applies these again and
        // CommPort::flush works out its limit from them.
        port.timeouts = *timeouts;
        return true;
    });
}

KVT_API BOOL WINAPI EscapeCommFunction(HANDLE handle, DWORD function) {
    return with_port(handle, [&](CommPort& port) {
        switch (function) {
        case SETXOFF:
            // Stops our own output as if an XOFF had arrived; no character is sent to the other
            // side. SETXON lets the output go on.
            return ::ioctl(port.fd, TCXONC, TCOOFF) == 0 || fail_from_errno();
        case SETXON:
            return ::ioctl(port.fd, TCXONC, TCOON) == 0 || fail_from_errno();
        case SETRTS:
        case CLRRTS:
            // Both cases share one call, and the comparison gives the level: true for SETRTS,
            // false for CLRRTS.
            return port.lines->set_rts(function == SETRTS);
        case SETDTR:
        case CLRDTR:
            return port.lines->set_dtr(function == SETDTR);
        case RESETDEV: // a printer's reset: a serial line has nothing to reset
            return true;
        case SETBREAK:
        case CLRBREAK:
            return port.lines->set_break(function == SETBREAK);
        default:
            return fail(ERROR_INVALID_PARAMETER);
        }
    });
}

KVT_API BOOL WINAPI SetCommBreak(HANDLE handle) {
    return EscapeCommFunction(handle, SETBREAK);
}

KVT_API BOOL WINAPI ClearCommBreak(HANDLE handle) {
    return EscapeCommFunction(handle, CLRBREAK);
}

KVT_API BOOL WINAPI GetCommModemStatus(HANDLE handle, LPDWORD modem_status) {
    if (!modem_status) return fail(ERROR_INVALID_PARAMETER);
    return with_port(handle, [&](CommPort& port) {
        std::optional<DWORD> status = port.lines->status();
        if (!status) return false;
        *modem_status = *status;
        return true;
    });
}

KVT_API BOOL WINAPI SetCommMask(HANDLE handle, DWORD mask) {
    return with_port(handle, [&](CommPort& port) {
        port.event_mask = mask;
        // A WaitCommEvent running in another thread compares this number and returns when it has
        // changed, even if the new mask equals the old one.
        ++port.mask_generation;
        // The lines as they are now become the starting point, so changes from before this call
        // are not reported as events.
        port.lines_seen = port.lines->status().value_or(0);
        return true;
    });
}

KVT_API BOOL WINAPI GetCommMask(HANDLE handle, LPDWORD mask) {
    if (!mask) return fail(ERROR_INVALID_PARAMETER);
    return with_port(handle, [&](CommPort& port) {
        *mask = port.event_mask;
        return true;
    });
}

KVT_API BOOL WINAPI WaitCommEvent(HANDLE handle, LPDWORD events, LPOVERLAPPED overlapped) {
    if (!events) return fail(ERROR_INVALID_PARAMETER);
    *events = 0;
    if (overlapped) return fail(ERROR_NOT_SUPPORTED); // handles are never overlapped here
    std::shared_ptr<FileObject> owner;
    std::shared_ptr<CommPort> port = comm_port(handle, owner);
    if (!port) return FALSE;
    // Remembers which SetCommMask call this wait belongs to. An empty mask is refused, as no event
    // could end the wait.
    unsigned generation;
    {
        std::lock_guard guard(port->mutex);
        generation = port->mask_generation;
        if (port->event_mask == 0) return fail(ERROR_INVALID_PARAMETER);
    }
    // The line gives no wake-up for modem lines, so look at it every few milliseconds.
    for (;;) {
        {
            // The lock is held for one look only and released before the sleep, so that other
            // calls, SetCommMask among them, can get at the port during a long wait.
            std::lock_guard guard(port->mutex);
            if (port->mask_generation != generation) return TRUE; // the mask changed: no event
            std::optional<DWORD> now = port->lines->status();
            if (!now) return FALSE;
            DWORD found = events_between(port->lines_seen, *now);
            port->lines_seen = *now;
            // The fallback values make a failed query count as no event: 0 for bytes waiting to be
            // read, 1 for bytes still to be sent.
            if (queued(*port, FIONREAD).value_or(0) > 0) found |= EV_RXCHAR;
            if (queued(*port, TIOCOUTQ).value_or(1) == 0) found |= EV_TXEMPTY;
            // Asked whether or not the mask has EV_ERR, so the errors are still gathered for
            // ClearCommError.
            if (new_line_errors(*port) != 0) found |= EV_ERR;
            // Events outside the mask are dropped here. If nothing is left, the wait goes on.
            found &= port->event_mask;
            if (found) {
                *events = found;
                return TRUE;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

KVT_API BOOL WINAPI PurgeComm(HANDLE handle, DWORD flags) {
    constexpr DWORD known = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
    if (flags & ~known) return fail(ERROR_INVALID_PARAMETER);
    return with_port(handle, [&](CommPort& port) {
        // Reads and writes never stay pending here, so there is nothing to abort.
        bool input = flags & PURGE_RXCLEAR;
        bool output = flags & PURGE_TXCLEAR;
        // With abort flags alone, or no flags, the call succeeds without touching the queues.
        if (!input && !output) return true;
        // TCIOFLUSH empties both queues in one request. Flushed output is thrown away, not sent.
        int queue = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
        return ::ioctl(port.fd, TCFLSH, queue) == 0 || fail_from_errno();
    });
}

KVT_API BOOL WINAPI ClearCommError(HANDLE handle, LPDWORD errors, LPCOMSTAT status) {
    return with_port(handle, [&](CommPort& port) {
        // Brings pending_errors up to date first, so that errors since the last look are in the
        // answer.
        new_line_errors(port);
        // Taking the errors also clears them, so each is reported once. They are cleared even when
        // the caller passes no place for them.
        DWORD found = std::exchange(port.pending_errors, 0);
        if (errors) *errors = found;
        if (!status) return true;
        *status = COMSTAT{};
        std::optional<int> in = queued(port, FIONREAD);
        std::optional<int> out = queued(port, TIOCOUTQ);
        if (!in || !out) return fail_from_errno();
        status->cbInQue = DWORD(*in);
        status->cbOutQue = DWORD(*out);
        // If the modem lines cannot be read, both hold flags stay 0 and the call still succeeds
        // with the queue counts.
        if (std::optional<DWORD> lines = port.lines->status()) {
            // Output is held only when the DCB asks for CTS flow control and CTS is off; the DSR
            // flag follows the same rule.
            status->fCtsHold = port.dcb.fOutxCtsFlow && !(*lines & MS_CTS_ON);
            status->fDsrHold = port.dcb.fOutxDsrFlow && !(*lines & MS_DSR_ON);
        }
        return true;
    });
}

} // extern "C"
