// The zone offset of an instant and GetTimeZoneInformation. The C library keeps zones as
// rules or tables; Win32 describes a zone by its bias and, when it has daylight saving time,
// the "n-th weekday of a month" on which each change happens. We find this year's changes
// by scanning the offsets and describe them that way.
#include "time_zone.h"

#include "clock.h"
#include "code_page.h"

#include "win/kernel/time.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>
#include <time.h>

namespace kvt {
namespace {

std::mutex& zone_mutex() {
    static auto* mutex = new std::mutex; // tzset and tzname are not thread-safe
    return *mutex;
}

struct Change {
    int64_t at = 0; // first second with the new offset
    int64_t offset_before = 0;
    int64_t offset_after = 0;
};

// The first second in (low, high] whose offset differs from low's.
int64_t first_change(int64_t low, int64_t high) {
    int64_t before = zone_offset_seconds(low);
    while (high - low > 1) {
        int64_t middle = low + (high - low) / 2;
        if (zone_offset_seconds(middle) == before)
            low = middle;
        else
            high = middle;
    }
    return high;
}

SYSTEMTIME day_in_month_rule(const Change& change) {
    time_t local = time_t(change.at + change.offset_before);
    tm t{};
    ::gmtime_r(&local, &t);
    SYSTEMTIME rule{};
    rule.wMonth = WORD(t.tm_mon + 1);
    rule.wDayOfWeek = WORD(t.tm_wday);
    int days_in_month = 31;
    for (int d : {28, 29, 30, 31}) {
        tm probe = t;
        probe.tm_mday = d;
        time_t when = ::timegm(&probe);
        tm back{};
        ::gmtime_r(&when, &back);
        if (back.tm_mon == t.tm_mon) days_in_month = d;
    }
    rule.wDay = WORD(t.tm_mday + 7 > days_in_month ? 5 : (t.tm_mday - 1) / 7 + 1);
    rule.wHour = WORD(t.tm_hour);
    rule.wMinute = WORD(t.tm_min);
    rule.wSecond = WORD(t.tm_sec);
    return rule;
}

void copy_name(WCHAR* target, const char* name) {
    std::u16string wide = to_utf16(name ? name : "", code_page_utf8);
    size_t length = std::min<size_t>(wide.size(), 31);
    std::copy_n(wide.begin(), length, target);
    target[length] = 0;
}

} // namespace

int64_t zone_offset_seconds(int64_t unix_seconds) {
    time_t t = time_t(unix_seconds);
    tm local{};
    if (!::localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

} // namespace kvt

extern "C" {

KVT_API DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
    if (!info) return TIME_ZONE_ID_INVALID;
    *info = {};
    int64_t now = kvt::unix_seconds_of_file_time(kvt::clock::system_time());
    time_t now_t = time_t(now);
    tm local_now{};
    ::localtime_r(&now_t, &local_now);
    tm year_start{};
    year_start.tm_year = local_now.tm_year;
    year_start.tm_mday = 1;
    int64_t start = ::timegm(&year_start);
    year_start.tm_year += 1;
    int64_t end = ::timegm(&year_start);

    std::vector<kvt::Change> changes;
    constexpr int64_t day = 86400;
    for (int64_t t = start; t < end && changes.size() < 2; t += day) {
        int64_t before = kvt::zone_offset_seconds(t), after = kvt::zone_offset_seconds(t + day);
        if (before == after) continue;
        int64_t at = kvt::first_change(t, t + day);
        changes.push_back({at, before, after});
    }

    {
        std::lock_guard lock(kvt::zone_mutex());
        ::tzset();
        kvt::copy_name(info->StandardName, tzname[0]);
        kvt::copy_name(info->DaylightName, tzname[1]);
    }
    if (changes.size() != 2) {
        info->Bias = LONG(-kvt::zone_offset_seconds(now) / 60);
        return TIME_ZONE_ID_UNKNOWN;
    }
    // The change to the larger offset starts daylight time.
    const kvt::Change& to_daylight =
        changes[0].offset_after > changes[0].offset_before ? changes[0] : changes[1];
    const kvt::Change& to_standard = &to_daylight == &changes[0] ? changes[1] : changes[0];
    int64_t standard_offset = to_daylight.offset_before;
    int64_t daylight_offset = to_daylight.offset_after;
    info->Bias = LONG(-standard_offset / 60);
    info->StandardBias = 0;
    info->DaylightBias = LONG(-(daylight_offset - standard_offset) / 60);
    info->DaylightDate = kvt::day_in_month_rule(to_daylight);
    info->StandardDate = kvt::day_in_month_rule(to_standard);
    return local_now.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}
}
