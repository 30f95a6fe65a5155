// Time: the tick count, system and local time, FILETIME and SYSTEMTIME conversions, the
// time zone, sleeping and the performance counter.
#pragma once

#include "win/types.h"

extern "C" {

#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
// Zero is a success here: the zone has no daylight saving. Only TIME_ZONE_ID_INVALID is a failure.
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

// Biases are minutes with UTC = local time + bias. One hour east of UTC has Bias -60, and a
// DaylightBias of -60 makes it -120 in summer.
typedef struct _TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

// Wraps to 0 after about 49.7 days. Subtract as DWORDs to stay right across the wrap: 0x10 -
// 0xFFFFFFF0 is 0x20.
KVT_API DWORD WINAPI GetTickCount(void);
KVT_API ULONGLONG WINAPI GetTickCount64(void);
KVT_API void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
KVT_API void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
KVT_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
KVT_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
KVT_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
KVT_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
KVT_API BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
KVT_API DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);
KVT_API void WINAPI Sleep(DWORD dwMilliseconds);
}
