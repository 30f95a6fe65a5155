// Processes: the program's entry and command line, starting other programs with their
// command line passed verbatim, exit codes, and the environment variables.
#pragma once

#include "win/types.h"

extern "C" {

#ifndef STILL_ACTIVE
// sync.h defines this and the next two under the same guards, so the headers can be included in
// either order. There the two rights carry an L suffix, so the first header included decides their
// type, but not their value.
#define STILL_ACTIVE 259
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000
#endif

#define PROCESS_TERMINATE 0x0001
#define PROCESS_QUERY_INFORMATION 0x0400
// Works out to 0x001F0FFF.
#define PROCESS_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFF)

#define DEBUG_PROCESS 0x00000001
#define DEBUG_ONLY_THIS_PROCESS 0x00000002
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_DEFAULT_ERROR_MODE 0x04000000
#define CREATE_NO_WINDOW 0x08000000

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESIZE 0x00000002
#define STARTF_USEPOSITION 0x00000004
#define STARTF_USESTDHANDLES 0x00000100

// cb holds the structure's size, and dwFlags says which other members count: wShowWindow needs
// STARTF_USESHOWWINDOW, and the three standard handles need STARTF_USESTDHANDLES. Zero the
// structure first so that unused members hold no stray values.
typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;

// Filled by CreateProcess. The caller owns both handles and closes each with CloseHandle, even if
// it only wants the process id; closing them does not end the process.
typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// The program's entry, called by the layer's main.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

KVT_API LPSTR WINAPI GetCommandLineA(void);
KVT_API void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo);

// The result is not a BOOL: values above 31 mean success, and lower ones are error codes.
KVT_API UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow);
// lpCommandLine is not const, because the call may write to it, so pass a writable buffer and not
// a string literal.
KVT_API BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                                   LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                   LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                   DWORD dwCreationFlags, LPVOID lpEnvironment,
                                   LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                                   LPPROCESS_INFORMATION lpProcessInformation);
KVT_API HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// A process still running reports STILL_ACTIVE. A program that exits with code 259 looks the same,
// so wait on the handle to be sure it has ended.
KVT_API BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
KVT_API BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
// The compiler may drop code placed after a call, so cleanup has to come before it.
[[noreturn]] KVT_API void WINAPI ExitProcess(UINT uExitCode);
KVT_API DWORD WINAPI GetCurrentProcessId(void);

// Returns the length without the NUL when the value fits, or the size needed with it when it does
// not: "abc" gives 3 with a buffer of 4, but 4 with a buffer of 3.
KVT_API DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
KVT_API BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
// The block is a run of NUL-terminated name=value strings ended by an empty one. Release it with
// FreeEnvironmentStrings.
KVT_API LPSTR WINAPI GetEnvironmentStrings(void);
KVT_API BOOL WINAPI FreeEnvironmentStringsA(LPSTR lpszEnvironmentBlock);
// Unlike GetEnvironmentVariable, the count returned includes the NUL.
KVT_API DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);

#define GetCommandLine GetCommandLineA
#define GetStartupInfo GetStartupInfoA
#define CreateProcess CreateProcessA
#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
// The alias runs the other way from its neighbours, because the function itself is declared
// without the A.
#define GetEnvironmentStringsA GetEnvironmentStrings
#define FreeEnvironmentStrings FreeEnvironmentStringsA
#define ExpandEnvironmentStrings ExpandEnvironmentStringsA
}
