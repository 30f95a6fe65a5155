// File times: FILETIME from and to Linux times, DOS date and time with their range and
// validity rules, CompareFileTime, and GetFileTime/SetFileTime on a handle.
#include "file_info.h"
#include "file_object.h"
#include "last_error.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kvt {
namespace {

// A FILETIME counts in units of 100 nanoseconds.
constexpr LONGLONG ticks_per_second = 10'000'000;
// FILETIME starts at 1601-01-01, which is 134,774 days of 86,400 seconds before the Linux epoch.
constexpr LONGLONG seconds_1601_to_1970 = 11'644'473'600;
constexpr LONGLONG seconds_per_day = 86'400;
constexpr int first_dos_year = 1980;
// The DOS date has seven bits for the year: 1980 + 127.
constexpr int last_dos_year = 2107;

struct CivilDate {
    int year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back (era-based arithmetic).
constexpr LONGLONG days_from_civil(CivilDate date) {
    // Years are counted from March, so a leap day falls at the end of its year; January and
    // February belong to the year before.
    LONGLONG y = date.year - (date.month <= 2 ? 1 : 0);
    LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    LONGLONG year_of_era = y - era * 400;
    LONGLONG month = date.month > 2 ? date.month - 3 : date.month + 9;
    // Gives the days before a March-based month without a table: for May, month 2, (306 + 2) / 5
    // is 61, the days of March and April.
    LONGLONG day_of_year = (153 * month + 2) / 5 + date.day - 1;
    LONGLONG day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 400 years hold 146,097 days, and 719,468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + day_of_era - 719468;
}

constexpr CivilDate civil_from_days(LONGLONG days) {
    days += 719468;
    LONGLONG era = (days >= 0 ? days : days - 146096) / 146097;
    LONGLONG day_of_era = days - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 is 145999, which gives year 399 and not 400.
    LONGLONG year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    LONGLONG day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    LONGLONG mp = (5 * day_of_year + 2) / 153;
    unsigned day = unsigned(day_of_year - (153 * mp + 2) / 5 + 1);
    // Months 10 and 11 of the March-based year are January and February, which belong to the next
    // calendar year; the return line adds that year.
    unsigned month = unsigned(mp < 10 ? mp + 3 : mp - 9);
    return {int(year_of_era + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}
static_assert(days_from_civil({1970, 1, 1}) == 0);
static_assert(civil_from_days(days_from_civil({2000, 2, 29})).day == 29);

constexpr bool leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table unchecked.
constexpr unsigned days_in_month(int year, unsigned month) {
    constexpr unsigned lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : lengths[month - 1];
}

FILETIME filetime_from_ticks(ULONGLONG ticks) {
    return FILETIME{DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
}

// A FILETIME that SetFileTime must leave alone: null, zero or all ones.
bool keeps_time(const FILETIME* time) {
    if (!time) return true;
    ULONGLONG value = filetime_value(*time);
    return value == 0 || value == ~ULONGLONG(0);
}

} // namespace

ULONGLONG filetime_value(const FILETIME& time) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME filetime_from_timespec(const timespec& time) {
    LONGLONG seconds = LONGLONG(time.tv_sec) + seconds_1601_to_1970;
    // A time before 1601 cannot be expressed and becomes zero.
    if (seconds < 0) return FILETIME{0, 0};
    return filetime_from_ticks(ULONGLONG(seconds) * ticks_per_second +
                               ULONGLONG(time.tv_nsec) / 100);
}

timespec timespec_from_filetime(const FILETIME& time) {
    ULONGLONG ticks = filetime_value(time);
    timespec out{};
    // The division is done unsigned and the epoch subtracted signed, so times before 1970 get
    // negative seconds while the nanoseconds stay between 0 and 999,999,900.
    out.tv_sec = time_t(LONGLONG(ticks / ticks_per_second) - seconds_1601_to_1970);
    out.tv_nsec = long(ticks % ticks_per_second) * 100;
    return out;
}

} // namespace kvt

using namespace kvt;

extern "C" {

KVT_API BOOL WINAPI FileTimeToDosDateTime(const FILETIME* file_time, LPWORD fat_date,
                                          LPWORD fat_time) {
    if (!file_time || !fat_date || !fat_time) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONGLONG seconds =
        LONGLONG(filetime_value(*file_time) / ticks_per_second) - seconds_1601_to_1970;
    // Rounds down rather than toward zero: one second before 1970 gives day -1 and second 86,399
    // of that day.
    LONGLONG days = seconds >= 0 ? seconds / seconds_per_day
                                 : (seconds - seconds_per_day + 1) / seconds_per_day;
    LONGLONG second_of_day = seconds - days * seconds_per_day;
    CivilDate date = civil_from_days(days);
    // Outside these years the offset would not fit its seven bits.
    if (date.year < first_dos_year || date.year > last_dos_year) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fat_date = WORD(((date.year - first_dos_year) << 9) | (date.month << 5) | date.day);
    unsigned hour = unsigned(second_of_day / 3600);
    unsigned minute = unsigned(second_of_day / 60 % 60);
    // Seconds are stored halved in five bits, so an odd second is lost: 59 is stored as 29 and
    // reads back as 58.
    unsigned second = unsigned(second_of_day % 60);
    *fat_time = WORD((hour << 11) | (minute << 5) | (second / 2));
    return TRUE;
}

KVT_API BOOL WINAPI DosDateTimeToFileTime(WORD fat_date, WORD fat_time, LPFILETIME file_time) {
    int year = first_dos_year + (fat_date >> 9);
    unsigned month = (fat_date >> 5) & 0x0F;
    unsigned day = fat_date & 0x1F;
    unsigned hour = fat_time >> 11;
    unsigned minute = (fat_time >> 5) & 0x3F;
    unsigned second = (fat_time & 0x1F) * 2;
    // The month is checked before days_in_month uses it. The five bits for seconds can hold up to
    // 31, or 62 seconds, so 30 and 31 are refused here.
    bool valid = file_time && month >= 1 && month <= 12 && day >= 1 &&
                 day <= days_in_month(year, month) && hour < 24 && minute < 60 && second < 60;
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONGLONG seconds = days_from_civil({year, month, day}) * seconds_per_day + hour * 3600 +
                       minute * 60 + second + seconds_1601_to_1970;
    *file_time = filetime_from_ticks(ULONGLONG(seconds) * ticks_per_second);
    return TRUE;
}

// Compares the full 64-bit values as unsigned numbers; if either pointer is null the result is 0,
// the same as for equal times.
KVT_API LONG WINAPI CompareFileTime(const FILETIME* first, const FILETIME* second) {
    if (!first || !second) return 0;
    ULONGLONG a = filetime_value(*first);
    ULONGLONG b = filetime_value(*second);
    return a < b ? -1 : a > b ? 1 : 0;
}

// Each output is optional, and a null pointer skips that time.
KVT_API BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access,
                                LPFILETIME last_write) {
    int fd = file_descriptor(file);
    if (fd < 0) return FALSE;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    // Linux keeps no creation time that every file system reports; the last write stands in.
    if (creation) *creation = filetime_from_timespec(st.st_mtim);
    if (last_access) *last_access = filetime_from_timespec(st.st_atim);
    if (last_write) *last_write = filetime_from_timespec(st.st_mtim);
    return TRUE;
}

// The creation time is accepted but has no effect, since futimens sets only access and
// modification times.
KVT_API BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* last_access,
                                const FILETIME* last_write) {
    int fd = file_descriptor(file);
    if (fd < 0) return FALSE;
    timespec times[2];
    // futimens expects the access time first and the modification time second. UTIME_OMIT leaves
    // the stored time as it is, so one can be set without reading the other.
    times[0] =
        keeps_time(last_access) ? timespec{0, UTIME_OMIT} : timespec_from_filetime(*last_access);
    times[1] =
        keeps_time(last_write) ? timespec{0, UTIME_OMIT} : timespec_from_filetime(*last_write);
    if (::futimens(fd, times) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
