// Serial communications: the line settings of a COM port (DCB), its time-outs, modem lines,
// break, event mask, purging and error and queue reports.
#pragma once

#include "win/kernel.h"
#include "win/types.h"

extern "C" {

#ifndef MAXDWORD
// Guarded because win/kernel.h or win/types.h may already define it. By Win32 convention, a
// ReadIntervalTimeout of this value with both read totals 0 makes a read return at once with the
// bytes already received.
#define MAXDWORD 0xFFFFFFFFu
#endif

// Baud rates.
#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_56000 56000
#define CBR_57600 57600
#define CBR_115200 115200
#define CBR_128000 128000
#define CBR_256000 256000

// Parity and stop bits.
#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
// The stop bit values are codes, not counts: 0 is one bit, 1 is one and a half and 2 is two.
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

// The DTR and RTS lines of a DCB.
#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
// The value 3 fills the two-bit fRtsControl field, so no further RTS mode fits without widening
// the field.
#define RTS_CONTROL_TOGGLE 0x03

// EscapeCommFunction.
#define SETXOFF 1
// These are plain numbers, not bits, so one call carries one function. Combining them gives a
// different one: SETRTS | CLRDTR is 3 | 6 = 7, which is RESETDEV.
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define RESETDEV 7
#define SETBREAK 8
#define CLRBREAK 9

// GetCommModemStatus.
#define MS_CTS_ON ((DWORD)0x0010)
#define MS_DSR_ON ((DWORD)0x0020)
#define MS_RING_ON ((DWORD)0x0040)
#define MS_RLSD_ON ((DWORD)0x0080)

// SetCommMask and WaitCommEvent.
#define EV_RXCHAR 0x0001
// The event bits do not line up with the MS_ bits: 0x0010 is EV_DSR here but MS_CTS_ON in a modem
// status. Test each value only with its own family.
#define EV_RXFLAG 0x0002
#define EV_TXEMPTY 0x0004
#define EV_CTS 0x0008
#define EV_DSR 0x0010
#define EV_RLSD 0x0020
#define EV_BREAK 0x0040
#define EV_ERR 0x0080
#define EV_RING 0x0100
#define EV_PERR 0x0200
#define EV_RX80FULL 0x0400
#define EV_EVENT1 0x0800
#define EV_EVENT2 0x1000

// PurgeComm.
#define PURGE_TXABORT 0x0001
// The ABORT bits end outstanding reads or writes and the CLEAR bits discard queued bytes. They are
// separate, so emptying both directions completely takes all four, 0x000F.
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

// ClearCommError.
#define CE_RXOVER 0x0001
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010
#define CE_TXFULL 0x0100
#define CE_PTO 0x0200
#define CE_IOE 0x0400
#define CE_DNS 0x0800
#define CE_OOP 0x1000
#define CE_MODE 0x8000

// The bit fields share one DWORD, so the record is 28 bytes: 12 for the three DWORDs, 6 for the
// WORDs up to XoffLim, 8 single bytes and the last WORD.
typedef struct _DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    // Pads the flags to a full DWORD: 15 bits above plus 17 here make 32. A new flag must take its
    // width from this field, or wReserved and everything after it moves.
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
} DCB, *LPDCB;

// By Win32 convention a total limit in milliseconds is multiplier * bytes requested + constant.
// With multiplier 10 and constant 500, a 20-byte read may take 700 ms. Both at 0 mean no total
// limit.
typedef struct _COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

typedef struct _COMSTAT {
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    // Seven flags and these 25 bits fill one DWORD, which keeps cbInQue at offset 4.
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
} COMSTAT, *LPCOMSTAT;

KVT_API BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB);
// The DCB is applied as a whole, so callers normally fill it with GetCommState, change the fields
// they need and pass it back.
KVT_API BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB);
// Both the "baud=1200 parity=N data=8 stop=1" form and the older "1200,n,8,1" form.
KVT_API BOOL WINAPI BuildCommDCBA(LPCSTR lpDef, LPDCB lpDCB);
#define BuildCommDCB BuildCommDCBA
KVT_API BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
KVT_API BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
KVT_API BOOL WINAPI EscapeCommFunction(HANDLE hFile, DWORD dwFunc);
KVT_API BOOL WINAPI SetCommBreak(HANDLE hFile);
KVT_API BOOL WINAPI ClearCommBreak(HANDLE hFile);
KVT_API BOOL WINAPI GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat);
KVT_API BOOL WINAPI SetCommMask(HANDLE hFile, DWORD dwEvtMask);
KVT_API BOOL WINAPI GetCommMask(HANDLE hFile, LPDWORD lpEvtMask);
// Without overlapped I/O only: waits until an event of the mask happens or the mask changes.
KVT_API BOOL WINAPI WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped);
KVT_API BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags);
KVT_API BOOL WINAPI ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat);

} // extern "C"
