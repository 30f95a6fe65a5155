// The terminal transports' interface: the switch's Term* exports, the Service* entry points every
// transport service library exports, the settings blocks that cross the three layers and the
// TRM_* notifications a service posts to its caller.
#pragma once

#include "win/types.h"

#include <cstddef>
#include <cstdint>

#ifndef WM_USER
#define WM_USER 0x0400
#endif

// Exports of the transport libraries (everything else in them stays hidden).
#define TRANSPORT_API __attribute__((visibility("default")))

extern "C" {

// Service handle = 1-based service index << 8; session handle = service handle | session number;
// a negative value is a negated message id.
typedef LONG TermHandle;

#define TERM_CONTROLS_VERSION 41

#pragma pack(push, 1)
// The header every service's settings block starts with. The blocks are stored raw inside the
// terminal's profile file, so their layout is a file format: little-endian, packed.
typedef struct TermControls {
    SHORT version; // 41; 0 asks the service for its defaults
    char service_name[8];
    SHORT size;
    SHORT buffer_size;
    SHORT port;
} TermControls;

typedef struct TelnetControls {
    TermControls header;
    // In memory, the 32-bit handle of the global block through which the service names the
    // terminal-type list; a profile file stores it as 0 (a handle means nothing in a file).
    DWORD term_types;
    SHORT character_type; // 0 ASCII, 1 binary
    SHORT echo_from;      // 0 PC, 1 remote host
    SHORT suppress_go_ahead;
    SHORT line_editing;
    BYTE reserved1[4];
    SHORT end_of_line; // 0 CR only, 1 CR LF
    SHORT end_of_record;
    SHORT reserved2;
    WORD break_char;
    WORD are_you_there_char;
    WORD flush_char;
    WORD interrupt_char;
    WORD erase_char_char;
    WORD erase_line_char;
    WORD send_line_char;
} TelnetControls;

typedef struct AsyncControls {
    TermControls header;
    char setup_string[25];
    SHORT carrier_detect;
    SHORT carrier_seconds;
    SHORT redial;
    SHORT reserved;
    SHORT baud_index;
    SHORT word_length;
    SHORT parity_out;
    SHORT parity_in;
    SHORT stop_bits;
    SHORT flow_control_in;
    SHORT flow_control;
    SHORT break_length;
    SHORT local_echo;
} AsyncControls;

typedef struct TermServiceInfo {
    char name[9];
    char description[80];
} TermServiceInfo;
#pragma pack(pop)

#define TERM_READ_BINARY_RECEIVE 0x01
#define TERM_READ_BINARY_SEND 0x02
#define TERM_READ_REMOTE_ECHO 0x04
#define TERM_READ_EOR_RECEIVE 0x08
#define TERM_READ_EOR_SEND 0x10
#define TERM_READ_ECHO_SHADOW 0x20
#define TERM_READ_END_OF_RECORD 0x40

#define TRM_CONNECTED (WM_USER + 300)
#define TRM_CONNECTING (WM_USER + 301)
#define TRM_CONNECTFAILED (WM_USER + 302)
#define TRM_READDONE (WM_USER + 303)
#define TRM_READFAILED (WM_USER + 304)
#define TRM_WRITEDONE (WM_USER + 305)
#define TRM_WRITEFAILED (WM_USER + 306)
#define TRM_CLOSED (WM_USER + 307)

// ---- The transport switch (TRMLNK32, imported by ordinal) -----------------------------------

TRANSPORT_API int WINAPI TermGetMessage(TermHandle handle, int id, int size, LPSTR buffer);
TRANSPORT_API TermServiceInfo* WINAPI TermListServices(void);
TRANSPORT_API TermServiceInfo* WINAPI TermUpdateServices(int reserved);
TRANSPORT_API TermHandle WINAPI TermGetServiceID(LPCSTR name);
TRANSPORT_API int WINAPI TermUpdateControls(TermHandle handle, TermControls** controls, HWND owner);
TRANSPORT_API int WINAPI TermControlTermTypes(TermHandle handle, TermControls** controls,
                                              LPSTR term_types);
TRANSPORT_API int WINAPI TermControlParams(TermHandle handle, TermControls** controls,
                                           LPSTR params);
TRANSPORT_API TermHandle WINAPI TermGetSession(TermHandle service, TermControls** controls,
                                               HWND notify);
TRANSPORT_API int WINAPI TermConnect(TermHandle session, LPCSTR host, LONG argument);
TRANSPORT_API int WINAPI TermOpenCancel(TermHandle session);
TRANSPORT_API int WINAPI TermClose(TermHandle session);
TRANSPORT_API int WINAPI TermRead(TermHandle session, int size, LPSTR buffer);
TRANSPORT_API int WINAPI TermWrite(TermHandle session, int length, LPCSTR bytes,
                                   BOOL end_of_record);
TRANSPORT_API int WINAPI TermSendCommand(TermHandle session, int command);
TRANSPORT_API LPSTR WINAPI TermListCommands(TermHandle session);
TRANSPORT_API int WINAPI TermGetHostList(HWND owner, TermHandle service, LPVOID result);
TRANSPORT_API int WINAPI TermReturnHostList(HWND owner, TermHandle service, LPVOID item1,
                                            LPVOID item2, TermControls** controls);
TRANSPORT_API void WINAPI TermReset(void);
TRANSPORT_API void CALLBACK TimerFunction(HWND window, UINT message, UINT_PTR id, DWORD time);

// ---- A transport service's entry points (found by name) --------------------------------------
// The session argument is the session number only (the low byte of a session handle).

typedef TermHandle(WINAPI* SERVICESESSIONPROC)(int service_index, TermControls** controls,
                                               HWND notify);
typedef int(WINAPI* SERVICECONNECTPROC)(int session, LPCSTR host, LONG reserved);
typedef int(WINAPI* SERVICEREADPROC)(int session, int size, LPSTR buffer);
typedef int(WINAPI* SERVICEWRITEPROC)(int session, int length, LPCSTR bytes, BOOL end_of_record);
typedef int(WINAPI* SERVICESENDCOMMANDPROC)(int session, int command);
typedef LPSTR(WINAPI* SERVICELISTCOMMANDSPROC)(int session);
typedef int(WINAPI* SERVICEUPDATECONTROLSPROC)(int session, TermControls** controls, HWND owner);
typedef int(WINAPI* SERVICECONTROLTEXTPROC)(int session, TermControls** controls, LPSTR text);
typedef int(WINAPI* SERVICESESSIONONLYPROC)(int session);
typedef void(WINAPI* SERVICERESETPROC)(void);
typedef int(WINAPI* SERVICETIMERPROC)(void);
typedef int(WINAPI* SERVICEGETMESSAGEPROC)(int id, int size, LPSTR buffer);
typedef int(WINAPI* SERVICEGETHOSTLISTPROC)(HWND owner, int session, LPVOID result);
typedef int(WINAPI* SERVICERETURNHOSTLISTPROC)(HWND owner, int session, LPVOID item1, LPVOID item2,
                                               TermControls** controls);

// The entry points as a service library defines them.
TRANSPORT_API TermHandle WINAPI ServiceSession(int service_index, TermControls** controls,
                                               HWND notify);
TRANSPORT_API int WINAPI ServiceConnect(int session, LPCSTR host, LONG reserved);
TRANSPORT_API int WINAPI ServiceRead(int session, int size, LPSTR buffer);
TRANSPORT_API int WINAPI ServiceWrite(int session, int length, LPCSTR bytes, BOOL end_of_record);
TRANSPORT_API int WINAPI ServiceSendCommand(int session, int command);
TRANSPORT_API LPSTR WINAPI ServiceListCommands(int session);
TRANSPORT_API int WINAPI ServiceUpdateControls(int session, TermControls** controls, HWND owner);
TRANSPORT_API int WINAPI ServiceControlTermTypes(int session, TermControls** controls,
                                                 LPSTR term_types);
TRANSPORT_API int WINAPI ServiceControlParams(int session, TermControls** controls, LPSTR text);
TRANSPORT_API int WINAPI ServiceOpenCancel(int session);
TRANSPORT_API int WINAPI ServiceClose(int session);
TRANSPORT_API void WINAPI ServiceReset(void);
TRANSPORT_API int WINAPI ServiceTimer(void);
TRANSPORT_API int WINAPI ServiceGetMessage(int id, int size, LPSTR buffer);

} // extern "C"

static_assert(sizeof(TermControls) == 16);
static_assert(sizeof(TelnetControls) == 52);
static_assert(offsetof(TelnetControls, term_types) == 16);
static_assert(offsetof(TelnetControls, end_of_line) == 32);
static_assert(offsetof(TelnetControls, break_char) == 38);
static_assert(offsetof(TelnetControls, send_line_char) == 50);
static_assert(sizeof(AsyncControls) == 67);
static_assert(offsetof(AsyncControls, carrier_detect) == 41);
static_assert(offsetof(AsyncControls, baud_index) == 49);
static_assert(offsetof(AsyncControls, local_echo) == 65);
static_assert(sizeof(TermServiceInfo) == 89);
