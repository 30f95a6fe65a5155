// Synchronisation: events, semaphores and mutexes (named and unnamed), waits and the current
// thread's id.
#pragma once

#include "win/types.h"

extern "C" {

// The same bits as WAIT_FAILED, but this is a timeout passed in and that is a result.
#define INFINITE 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64
// A wait result is a base plus an object's index. With at most 64 objects, signalled ones span 0
// to 0x3F and abandoned ones 0x80 to 0xBF, so the ranges never meet. Success on the first object
// is 0, so compare with the constants instead of testing for nonzero.
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)

#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000L
#endif

#define EVENT_MODIFY_STATE 0x0002
// Works out to 0x001F0003; the mutex form below is 0x001F0001.
#define EVENT_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1)

// If the name exists, the call opens that event, ignores both BOOL arguments and sets the last
// error to ERROR_ALREADY_EXISTS.
KVT_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                                   BOOL bInitialState, LPCSTR lpName);
KVT_API HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
KVT_API BOOL WINAPI SetEvent(HANDLE hEvent);
KVT_API BOOL WINAPI ResetEvent(HANDLE hEvent);
// Wakes only threads waiting at that moment; one that starts to wait just after misses it.
KVT_API BOOL WINAPI PulseEvent(HANDLE hEvent);

KVT_API HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes,
                                       LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName);
KVT_API HANDLE WINAPI OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// A release that would pass the maximum fails and adds nothing: at 4 of 5, releasing 2 leaves 4.
KVT_API BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

KVT_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                                   LPCSTR lpName);
KVT_API HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// Only the owning thread may release, once for each wait it made.
KVT_API BOOL WINAPI ReleaseMutex(HANDLE hMutex);

KVT_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

KVT_API DWORD WINAPI GetCurrentThreadId(void);

#define CreateEvent CreateEventA
#define OpenEvent OpenEventA
#define CreateSemaphore CreateSemaphoreA
#define OpenSemaphore OpenSemaphoreA
#define CreateMutex CreateMutexA
#define OpenMutex OpenMutexA
}
