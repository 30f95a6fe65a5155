// DCB and COMMTIMEOUTS to termios2 and back. Rates go through BOTHER, so that every rate a
// caller names (14400, 56000, 128000 ...) reaches the driver unchanged.
#include "line_settings.h"

#include <asm/termbits.h>

#include <algorithm>

namespace kvt::serial {
namespace {

// The default stands for 8 bits; check_dcb refuses sizes outside 5 to 8.
constexpr tcflag_t size_flag(BYTE byte_size) {
    switch (byte_size) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

constexpr BYTE byte_size_of(tcflag_t cflag) {
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

// Parity as termios spells it: enable, odd, and "stick" for mark and space.
struct ParityFlags {
    BYTE parity;
    tcflag_t flags;
};
// Used both ways: apply_dcb indexes it by the Parity value, so the order must follow the constants
// from NOPARITY to SPACEPARITY, and dcb_from_line searches it by flags, so each combination must
// be distinct.
constexpr ParityFlags parity_table[] = {
    {NOPARITY, 0},
    {ODDPARITY, PARENB | PARODD},
    {EVENPARITY, PARENB},
    {MARKPARITY, PARENB | PARODD | CMSPAR},
    {SPACEPARITY, PARENB | CMSPAR},
};
constexpr tcflag_t parity_mask = PARENB | PARODD | CMSPAR;

// CRTSCTS switches both directions together, so either setting asks for it.
bool uses_hardware_flow(const DCB& dcb) {
    return dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
}

// Rounds up to the tenths of a second VTIME counts in: 250 ms gives 3. At least 1, since 0 would
// switch the timer off, and at most 255 (25.5 s), the most a cc_t holds.
cc_t deciseconds(DWORD milliseconds) {
    return cc_t(std::clamp<DWORD>((milliseconds + 99) / 100, 1, 255));
}

} // namespace

DCB default_dcb() {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = CBR_9600;
    dcb.fBinary = TRUE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    return dcb;
}

// These values make a read return at once with what is there; apply_timeouts turns them into VMIN
// 0 and VTIME 0.
COMMTIMEOUTS default_timeouts() {
    return COMMTIMEOUTS{MAXDWORD, 0, 0, 0, 0};
}

// Must pass before apply_dcb, which indexes parity_table with Parity unchecked.
DWORD check_dcb(const DCB& dcb) {
    if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY)
        return ERROR_INVALID_PARAMETER;
    switch (dcb.StopBits) {
    case ONESTOPBIT:
        break;
    case ONE5STOPBITS: // a UART sends 1.5 stop bits only in a 5-bit frame
        if (dcb.ByteSize != 5) return ERROR_INVALID_PARAMETER;
        break;
    case TWOSTOPBITS:
        // The same CSTOPB flag means 1.5 stop bits in a 5-bit frame, so two cannot be had there.
        if (dcb.ByteSize == 5) return ERROR_INVALID_PARAMETER;
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    // With one character for both, a stop could not be told from a start.
    if ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar) return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

void make_raw(termios2& line) {
    line.c_iflag = 0;
    line.c_oflag = 0;
    line.c_lflag = 0;
    // Rate, frame and flow bits stay as they were. CREAD enables the receiver, CLOCAL keeps a
    // missing carrier from blocking the line, and HUPCL drops the modem lines at the last close.
    line.c_cflag = (line.c_cflag & (CBAUD | CIBAUD | CSIZE | CSTOPB | parity_mask | CRTSCTS)) |
                   CREAD | CLOCAL | HUPCL;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
}

void apply_dcb(const DCB& dcb, termios2& line) {
    // Clears the input flags set below, so it comes first. It also zeroes VMIN and VTIME, so
    // apply_timeouts has to run after this function, not before.
    make_raw(line);
    // Rate and size are fields of several bits; without clearing them the new value would mix with
    // the old.
    line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | CSTOPB | parity_mask | CRTSCTS);
    line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    line.c_ispeed = dcb.BaudRate;
    line.c_ospeed = dcb.BaudRate;
    line.c_cflag |= size_flag(dcb.ByteSize);
    // With 5 data bits the UART's "two stop bits" are 1.5.
    if (dcb.StopBits != ONESTOPBIT) line.c_cflag |= CSTOPB;
    line.c_cflag |= parity_table[dcb.Parity].flags;
    if (uses_hardware_flow(dcb)) line.c_cflag |= CRTSCTS;
    if (dcb.fParity) line.c_iflag |= INPCK;
    if (dcb.fOutX) line.c_iflag |= IXON;
    if (dcb.fInX) line.c_iflag |= IXOFF;
    line.c_cc[VSTART] = cc_t(dcb.XonChar);
    line.c_cc[VSTOP] = cc_t(dcb.XoffChar);
}

// Compares what was asked for with what the driver kept. When they differ, dcb_from_line should
// take the frame from the record, not from the line.
bool line_keeps_frame(const termios2& written, const termios2& read_back) {
    constexpr tcflag_t frame = CSIZE | CSTOPB | parity_mask;
    return (written.c_cflag & frame) == (read_back.c_cflag & frame);
}

DCB dcb_from_line(const termios2& line, const DCB& recorded, bool frame_from_line) {
    // Starts from the record because termios has no place for fields such as XonLim, XoffLim or
    // fDtrControl.
    DCB dcb = recorded;
    if (line.c_ospeed != 0) dcb.BaudRate = line.c_ospeed;
    if (frame_from_line) {
        dcb.ByteSize = byte_size_of(line.c_cflag);
        dcb.Parity = NOPARITY;
        for (const ParityFlags& entry : parity_table)
            if ((line.c_cflag & parity_mask) == entry.flags) dcb.Parity = entry.parity;
        if (!(line.c_cflag & CSTOPB))
            dcb.StopBits = ONESTOPBIT;
        else
            dcb.StopBits = dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    }
    dcb.fParity = (line.c_iflag & INPCK) != 0;
    dcb.fOutX = (line.c_iflag & IXON) != 0;
    dcb.fInX = (line.c_iflag & IXOFF) != 0;
    dcb.XonChar = char(line.c_cc[VSTART]);
    dcb.XoffChar = char(line.c_cc[VSTOP]);
    // The record's choice of flow fields stays when it agrees with CRTSCTS. Otherwise the line
    // wins: flag off clears both, flag on with neither recorded sets both.
    if (!(line.c_cflag & CRTSCTS)) {
        dcb.fOutxCtsFlow = FALSE;
        if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) dcb.fRtsControl = RTS_CONTROL_ENABLE;
    } else if (!uses_hardware_flow(dcb)) {
        dcb.fOutxCtsFlow = TRUE;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    }
    return dcb;
}

// Returns true only for the combination whose reads never wait.
bool apply_timeouts(const COMMTIMEOUTS& timeouts, termios2& line) {
    DWORD interval = timeouts.ReadIntervalTimeout;
    DWORD multiplier = timeouts.ReadTotalTimeoutMultiplier;
    DWORD constant = timeouts.ReadTotalTimeoutConstant;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (interval == MAXDWORD && multiplier == 0 && constant == 0) return true;
    if (interval == MAXDWORD && multiplier == MAXDWORD && constant != 0 && constant != MAXDWORD) {
        // What is there at once, else the first byte within the constant.
        line.c_cc[VTIME] = deciseconds(constant);
        return false;
    }
    // The multiplier counts once, as for a single byte: constant 500 and multiplier 10 give 510
    // ms, so VTIME is 6. The interval has no effect here.
    if (multiplier != 0 || constant != 0) {
        // termios has one timer per read: the total time-out for the first byte.
        DWORD total = multiplier == MAXDWORD ? constant : constant + multiplier;
        line.c_cc[VTIME] = deciseconds(total);
        return false;
    }
    // No total time-out: wait for data, then end at the first gap of the interval.
    line.c_cc[VMIN] = 1;
    // With VMIN 1 the timer starts only after the first byte, so the wait for that byte has no
    // limit; an interval of 20 ms becomes a gap of 0.1 s.
    if (interval != 0) line.c_cc[VTIME] = deciseconds(interval);
    return false;
}

} // namespace kvt::serial
