// The translation between a COM port's Win32 settings (DCB, COMMTIMEOUTS) and the termios of
// its Linux line, kept free of descriptors so that it can be checked on its own.
#pragma once

#include "win/serial.h"

struct termios2;

namespace kvt::serial {

// The settings of a port just opened, before the line's own values are read into them.
DCB default_dcb();

// What SetCommState refuses: ERROR_SUCCESS, or ERROR_INVALID_PARAMETER for a setting the line
// cannot carry (byte sizes outside 5..8, 1.5 stop bits with more than 5 data bits, 2 with 5,
// an unknown parity, equal XON and XOFF characters with software flow control, rate 0).
DWORD check_dcb(const DCB& dcb);

// Writes a checked DCB into the line's termios: rate, frame, flow control and raw mode.
void apply_dcb(const DCB& dcb, termios2& line);

// The DCB the line really has: recorded, with what termios knows (rate, flow control, XON/XOFF
// characters, and the frame when frame_from_line) taken from the line. A line without framing
// of its own (a pty forces 8 data bits without parity) keeps the frame as recorded.
DCB dcb_from_line(const termios2& line, const DCB& recorded, bool frame_from_line = true);

// Whether the line kept the frame (byte size, parity, stop bits) that was written to it.
bool line_keeps_frame(const termios2& written, const termios2& read_back);

// Sets VMIN and VTIME for the read time-outs; returns whether the descriptor must be
// non-blocking (reads that return at once with what is there).
bool apply_timeouts(const COMMTIMEOUTS& timeouts, termios2& line);

// The time-outs of a port just opened: reads return at once.
COMMTIMEOUTS default_timeouts();

// Raw mode for a line just opened: no echo, no line editing, no translation, the receiver on
// and modem lines not gating the port.
void make_raw(termios2& line);

} // namespace kvt::serial
