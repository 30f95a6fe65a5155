// SYSPROBE, the configuration survey library: its exports and the note dialog's parameters.
#pragma once

#include "win/kernel.h"
#include "win/gdi.h"
#include "win/user.h"

#define SYSPROBE_API __attribute__((visibility("default")))

extern "C" {

// Severities of a traffic-light note.
#define SEVERITY_OK 0
#define SEVERITY_WARNING 1
#define SEVERITY_ERROR 2

// Survey states that SystemTest returns.
#define SURVEY_PASSED 0
#define SURVEY_MARGINAL 1
#define SURVEY_FAILED 2

typedef struct tagTRAFFIC_LIGHT_PARAMS {
    LPCSTR title;
    LPCSTR text;
    int severity;
    HWND parent;
    int button_count;   // 1 or 2
    int default_button; // 1 the first, otherwise the second
    LPCSTR first_caption;
    LPCSTR second_caption;
} TRAFFIC_LIGHT_PARAMS, *LPTRAFFIC_LIGHT_PARAMS;

SYSPROBE_API int WINAPI WEP(int flag);
SYSPROBE_API int WINAPI SystemTest(HWND parent, BOOL expect_installed);
SYSPROBE_API HFILE WINAPI OpenLogFile(LPCSTR path);
SYSPROBE_API void WINAPI CloseLogFile(HFILE handle);
SYSPROBE_API LONG WINAPI UpdateLogFile(void);
SYSPROBE_API int WINAPI fPrint(LPCSTR text);
SYSPROBE_API int WINAPI fNote(LPCSTR text);
SYSPROBE_API int WINAPI fNoteWarning(HWND parent, LPCSTR title, LPCSTR hint, LPCSTR text);
SYSPROBE_API int WINAPI fNoteError(HWND parent, LPCSTR title, LPCSTR hint, LPCSTR text);
SYSPROBE_API int WINAPI GetErrorCount(void);
SYSPROBE_API int WINAPI fNoteOk(HWND parent, LPCSTR title, int severity, LPCSTR text);
SYSPROBE_API int WINAPI TrafficLightDialog(LPTRAFFIC_LIGHT_PARAMS params);
SYSPROBE_API BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
// Writes the dotted broadcast address into buffer (at least 16 bytes); 1, or 0 on failure.
SYSPROBE_API int WINAPI FindBroadcastAddress(LPSTR buffer);
SYSPROBE_API int WINAPI IsUserAdministrator(void);
}
