// Synchronisation: events, semaphores and mutexes (named and unnamed), critical sections,
// waits, threads, thread-local storage and the interlocked operations.
#pragma once

#include "win/types.h"

extern "C" {

#define INFINITE 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)

#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259
#endif
#ifndef CREATE_SUSPENDED
#define CREATE_SUSPENDED 0x00000004
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000L
#endif

#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1)

#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)
#define TLS_MINIMUM_AVAILABLE 64

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

// The record keeps Win32's fields; DebugInfo holds the lock that does the work.
typedef struct _RTL_CRITICAL_SECTION {
    PVOID DebugInfo;
    LONG LockCount;
    LONG RecursionCount;
    HANDLE OwningThread;
    HANDLE LockSemaphore;
    ULONG_PTR SpinCount;
} RTL_CRITICAL_SECTION, CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

KVT_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                                   BOOL bInitialState, LPCSTR lpName);
KVT_API HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
KVT_API BOOL WINAPI SetEvent(HANDLE hEvent);
KVT_API BOOL WINAPI ResetEvent(HANDLE hEvent);
KVT_API BOOL WINAPI PulseEvent(HANDLE hEvent);

KVT_API HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes,
                                       LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName);
KVT_API HANDLE WINAPI OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
KVT_API BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

KVT_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                                   LPCSTR lpName);
KVT_API HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
KVT_API BOOL WINAPI ReleaseMutex(HANDLE hMutex);

KVT_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
KVT_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                                          DWORD dwSpinCount);
KVT_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
KVT_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
KVT_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
KVT_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

KVT_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
KVT_API DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                            DWORD dwMilliseconds);

KVT_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                   LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                   DWORD dwCreationFlags, LPDWORD lpThreadId);
KVT_API DWORD WINAPI ResumeThread(HANDLE hThread);
KVT_API void WINAPI ExitThread(DWORD dwExitCode);
KVT_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
KVT_API DWORD WINAPI GetCurrentThreadId(void);

KVT_API DWORD WINAPI TlsAlloc(void);
KVT_API LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex);
KVT_API BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);
KVT_API BOOL WINAPI TlsFree(DWORD dwTlsIndex);

KVT_API LONG WINAPI InterlockedIncrement(LONG volatile* lpAddend);
KVT_API LONG WINAPI InterlockedDecrement(LONG volatile* lpAddend);
KVT_API LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value);
KVT_API LONG WINAPI InterlockedExchangeAdd(LONG volatile* Addend, LONG Value);
KVT_API LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange,
                                               LONG Comperand);

#define CreateEvent CreateEventA
#define OpenEvent OpenEventA
#define CreateSemaphore CreateSemaphoreA
#define OpenSemaphore OpenSemaphoreA
#define CreateMutex CreateMutexA
#define OpenMutex OpenMutexA
}
