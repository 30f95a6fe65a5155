// FILETIME and SYSTEMTIME: the conversions between them (proleptic Gregorian calendar,
// 1601 to 30827, with Win32's validity checks), between UTC and local time using the zone
// offset of the instant converted, and the current time from the process clock.
#include "clock.h"
#include "time_zone.h"

#include "win/kernel/errors.h"
#include "win/kernel/time.h"

#include <time.h>

namespace {

using kvt::clock::ticks_per_second;

constexpr uint64_t ticks_per_ms = 10000;
constexpr uint64_t ticks_per_day = ticks_per_second * 86400;
// 369 years of 365 days plus 89 leap days: 134685 + 89.
constexpr int64_t days_1601_to_1970 = 134774;
// The largest value that still fits a signed 64-bit integer, in which the local time conversions
// do their arithmetic.
constexpr uint64_t max_file_time = 0x7FFFFFFFFFFFFFFFull;

uint64_t value_of(const FILETIME& ft) {
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME file_time_of(uint64_t value) {
    return FILETIME{DWORD(value & 0xFFFFFFFF), DWORD(value >> 32)};
}

// Days since 1970-01-01 of a civil date, and back.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // therefore belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to make the 400-year era
    // round down.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    auto yoe = unsigned(y - era * 400);
    // The fraction yields the days in the months since March: 31 for April, 61 for May.
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the day number of 1970-01-01 counted from March 1 of
    // year 0. That date gives era 4 and day 135080 in it: 584388 + 135080 - 719468 = 0.
    return era * 146097 + int64_t(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = unsigned(z - era * 146097);
    // The terms take out the leap days so that dividing by 365 gives the year of the era. On the
    // last day, 146096, they give 145999 / 365 = 399; without the final term it would be 400, one
    // year too many.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula of days_from_civil, with March as 0: day 30 gives 0 (March 31) and
    // day 31 gives 1 (April 1).
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool leap_year(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be 1 to 12, since it indexes the table unchecked.
unsigned days_in_month(unsigned y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap_year(y) ? 29 : days[m - 1];
}

SYSTEMTIME system_time_of(uint64_t value) {
    uint64_t days = value / ticks_per_day;
    uint64_t rest = value % ticks_per_day;
    int64_t y;
    unsigned m, d;
    civil_from_days(int64_t(days) - days_1601_to_1970, y, m, d);
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    // Sunday is 0, so day 0 has to give 1.
    st.wDayOfWeek = WORD((days + 1) % 7); // 1601-01-01 was a Monday
    st.wHour = WORD(rest / (ticks_per_second * 3600));
    st.wMinute = WORD(rest / (ticks_per_second * 60) % 60);
    st.wSecond = WORD(rest / ticks_per_second % 60);
    st.wMilliseconds = WORD(rest / ticks_per_ms % 1000);
    return st;
}

// Returns false so that a caller can set the error and fail in one statement.
bool invalid_parameter() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

} // namespace

namespace kvt {

// The unsigned division comes before the subtraction, so fractions round down on both sides of
// 1970: one tick before it gives -1, not 0.
int64_t unix_seconds_of_file_time(uint64_t value) {
    return int64_t(value / ticks_per_second) - int64_t(clock::seconds_1601_to_1970);
}

} // namespace kvt

extern "C" {

KVT_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time) {
    if (!file_time || !system_time || value_of(*file_time) > max_file_time)
        return invalid_parameter();
    *system_time = system_time_of(value_of(*file_time));
    return TRUE;
}

KVT_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME file_time) {
    if (!st || !file_time) return invalid_parameter();
    // The order matters: the month is checked before days_in_month uses it. 1900-02-29 fails, as
    // 1900 is no leap year. The weekday is not looked at, so a wrong one does no harm.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > days_in_month(st->wYear, st->wMonth) || st->wHour > 23 ||
        st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999)
        return invalid_parameter();
    // 1601-01-02 is day -134773 from 1970, which becomes day 1.
    int64_t days = days_from_civil(st->wYear, st->wMonth, st->wDay) + days_1601_to_1970;
    uint64_t value =
        uint64_t(days) * ticks_per_day +
        (uint64_t(st->wHour) * 3600 + st->wMinute * 60u + st->wSecond) * ticks_per_second +
        uint64_t(st->wMilliseconds) * ticks_per_ms;
    *file_time = file_time_of(value);
    return TRUE;
}

KVT_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* file_time, LPFILETIME local) {
    if (!file_time || !local) return invalid_parameter();
    // The input is copied before the output is written, so both pointers may name the same
    // FILETIME.
    uint64_t value = value_of(*file_time);
    int64_t offset = kvt::zone_offset_seconds(kvt::unix_seconds_of_file_time(value));
    int64_t shifted = int64_t(value) + offset * int64_t(ticks_per_second);
    // The first hours of 1601 have no local value in a zone behind UTC; the target is then left
    // untouched.
    if (shifted < 0 || uint64_t(shifted) > max_file_time) return invalid_parameter();
    *local = file_time_of(uint64_t(shifted));
    return TRUE;
}

KVT_API BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME file_time) {
    if (!local || !file_time) return invalid_parameter();
    uint64_t value = value_of(*local);
    // The offset that applies is the one at the UTC instant sought: guess it from the local
    // reading, then take the offset at the guess.
    int64_t guess = kvt::unix_seconds_of_file_time(value);
    // Take a zone going from +1 to +2 hours at 01:00 UTC. Local 01:30 read as UTC finds +2 and
    // guesses 23:30 the day before; the offset there is +1, giving the right 00:30. A local time
    // that occurs twice yields just one of its two instants.
    guess -= kvt::zone_offset_seconds(guess);
    int64_t offset = kvt::zone_offset_seconds(guess);
    int64_t shifted = int64_t(value) - offset * int64_t(ticks_per_second);
    if (shifted < 0 || uint64_t(shifted) > max_file_time) return invalid_parameter();
    *file_time = file_time_of(uint64_t(shifted));
    return TRUE;
}

KVT_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME file_time) {
    if (file_time) *file_time = file_time_of(kvt::clock::system_time());
}

KVT_API void WINAPI GetSystemTime(LPSYSTEMTIME system_time) {
    if (system_time) *system_time = system_time_of(kvt::clock::system_time());
}

KVT_API void WINAPI GetLocalTime(LPSYSTEMTIME system_time) {
    if (!system_time) return;
    // The clock is read once, so the offset and the time shown belong to the same instant.
    uint64_t now = kvt::clock::system_time();
    int64_t offset = kvt::zone_offset_seconds(kvt::unix_seconds_of_file_time(now));
    *system_time = system_time_of(uint64_t(int64_t(now) + offset * int64_t(ticks_per_second)));
}
}
