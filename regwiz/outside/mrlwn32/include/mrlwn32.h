// The communications library: application registration, file helpers and the system
// information file, modem sessions that send a registration or feedback to the registration
// service and run modem diagnostics, status messages to a window, and printed forms.
//
// Its settings are the communications INI file "MRLWN32.INI" in the Windows directory:
//   [Modem] Port (COM1), Phone (the service's number), Init ("ATZ"), Dial ("ATDT")
//   [Register] IP (the FTP registration server), Debug
//
// A session speaks a line protocol with the service once connected:
//   we:      "REGISTER <name> <n>" or "FEEDBACK <bucket> <n>", CR LF, then n bytes of the
//            answer file
//   service: optionally "ARCHIVE <n>" CR LF and n bytes (kept as ACTION.PCA in the current
//            directory), then "RESULT <code>" CR LF
//   we:      "BYE" CR LF, and hang up by dropping DTR.
#pragma once

#include "win/types.h"

#include <cstdint>

// Status indexes of the messages sent to the status window.
enum MrlStatus : int {
    mrl_status_init = 0,
    mrl_status_text = 1,
    mrl_status_cancel = 2,
    mrl_status_finish = 3,
    mrl_status_hangup = 9,
    mrl_status_noui_begin = 28,
    mrl_status_noui_md = 29,
    mrl_status_noui_init = 30,
    mrl_status_noui_dialing = 31,
    mrl_status_noui_signon = 32,
    mrl_status_noui_beginreg = 33,
    mrl_status_noui_logoff = 34,
    mrl_status_noui_finished = 35,
};

// Session results.
enum : int {
    mrl_success = 0,
    mrl_success_with_archive = 264,
    mrl_cancelled = 257,
    mrl_already_registered = 258,
    mrl_no_phone_line = 274,
    mrl_failed = 1,
};

// The record of ordinal 86.
struct MrlGraphic {
    std::uint32_t size; // 16
    HWND owner;
    LPCSTR path;
    std::uint32_t flags;
};

extern "C" {
KVT_API int WINAPI MrlPrepareApplication(int, int);
KVT_API int WINAPI MrlRegisterApplication(HINSTANCE instance, LPCSTR wizard_ini, LPCSTR name,
                                          LPCSTR title, LPCSTR version, WORD flags);
KVT_API int WINAPI MrlFileExists(LPCSTR path);
KVT_API LPCSTR WINAPI MrlResolvePath(LPCSTR path);
KVT_API int WINAPI MrlReplacePattern(LPSTR destination, LPCSTR source, LPCSTR pattern,
                                     LPCSTR replacement);
KVT_API LPCSTR WINAPI MrlCommsIniFile();
KVT_API int WINAPI MrlWriteSystemInfo(LPCSTR path);
KVT_API int WINAPI MrlScreenOpened(HWND dialog);
KVT_API int WINAPI MrlShowGraphic(const MrlGraphic* graphic);
KVT_API int WINAPI MrlPrintForm(HWND owner, LPCSTR answers, LPCSTR form, int kind);
KVT_API int WINAPI MrlPrintCancelled(LPCSTR answers);
KVT_API int WINAPI MrlSetScreenOption(int option);
KVT_API UINT_PTR WINAPI MrlBeginSession(HWND owner, LPCSTR kind, LPCSTR answers, LPCSTR specials);
KVT_API int WINAPI MrlEndSession();
KVT_API int WINAPI MrlStatusWindow(HWND window, UINT message);
KVT_API int WINAPI MrlAbortSession();
KVT_API int WINAPI MrlFillAccessNumbers(int mode, HWND countries, HWND cities, DWORD* state);
KVT_API int WINAPI MrlStoreAccessNumber(LPCSTR country, LPCSTR city);
KVT_API int WINAPI MrlSendRegistration(HWND owner, int);
KVT_API int WINAPI MrlSessionResult(int* result, int);
KVT_API int WINAPI MrlModemDiagnostics(HWND owner, int);
KVT_API int WINAPI MrlStorePinId(LPCSTR pin);
KVT_API int WINAPI MrlSendFeedback(HWND owner, int, LPCSTR bucket);
}
