// Time: FILETIME and SYSTEMTIME conversions with their validity checks, local time at the
// zone offset of each instant, the time zone's rules, and the fake clock.
#include "clock.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <time.h>

namespace {

// The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32 is
// undefined. The tests compare times through this one integer, which counts units of 100 ns.
uint64_t value_of(const FILETIME& ft) {
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
// Inverse of value_of: the first cast keeps the low 32 bits, and the low half comes first in
// FILETIME.
FILETIME file_time(uint64_t v) {
    return {DWORD(v), DWORD(v >> 32)};
}

// wDayOfWeek stays 0 from the initialiser, so a test that compares whole structures has to fill in
// the weekday itself.
SYSTEMTIME date(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
    SYSTEMTIME st{};
    st.wYear = y, st.wMonth = mo, st.wDay = d, st.wHour = h, st.wMinute = mi, st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

TEST(TimeConversions, SystemTimeAndFileTimeAgree) {
    struct Case {
        SYSTEMTIME st;
        uint64_t value;
        WORD day_of_week;
    };
    // The first entry is the zero point of the count, a Monday. 1970 lies 11644473600 seconds
    // later, times 10000000 units per second. 2000 has a 29 February because it divides by 400,
    // while 1900 has none, so its 1 March is day 59 of that year counted from 0.
    const Case cases[] = {
        {date(1601, 1, 1), 0, 1},
        {date(1970, 1, 1), 116444736000000000ull, 4},
        {date(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ull, 2},
        {date(1900, 3, 1), 94405824000000000ull, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FILETIME ft{};
        SYSTEMTIME in = c.st;
        in.wDayOfWeek = 6; // ignored on the way in
        ASSERT_TRUE(SystemTimeToFileTime(&in, &ft));
        EXPECT_EQ(value_of(ft), c.value);
        SYSTEMTIME out{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &out));
        SYSTEMTIME expected = c.st;
        expected.wDayOfWeek = c.day_of_week;
        // SYSTEMTIME is eight WORDs without padding, so a bytewise comparison covers each field,
        // the computed weekday included.
        EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0)
            << out.wYear << "-" << out.wMonth << "-" << out.wDay << " dow " << out.wDayOfWeek;
    }
    // The upper end of the range: this last millisecond must survive the round trip, while the
    // next day, 1 January 30828, is among the refused dates below.
    SYSTEMTIME last = date(30827, 12, 31, 23, 59, 59, 999), back{};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&last, &ft));
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 30827);
    EXPECT_EQ(back.wMilliseconds, 999);
}

TEST(TimeConversions, InvalidTimesAreRefused) {
    // Each entry puts one field just outside its range. 1900 divides by 4 but is no leap year;
    // 2000 is one, so there it takes day 30 to fail. The last two are the days on either side of
    // the accepted years 1601 to 30827.
    const SYSTEMTIME invalid[] = {
        date(2021, 0, 1),           date(2021, 13, 1),
        date(2021, 1, 0),           date(1900, 2, 29),
        date(2000, 2, 30),          date(2021, 4, 31),
        date(2021, 1, 1, 24),       date(2021, 1, 1, 0, 60),
        date(2021, 1, 1, 0, 0, 60), date(2021, 1, 1, 0, 0, 0, 1000),
        date(1600, 12, 31),         date(30828, 1, 1),
    };
    for (const SYSTEMTIME& st : invalid) {
        // Arbitrary non-zero contents, so that a write to the output by a failing call shows up.
        FILETIME ft{123, 456};
        // Cleared in each round, or the error code of the previous entry would satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft))
            << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ft.dwLowDateTime, 123u) << "left alone";
    }
    // The smallest value with the top bit set, which is negative when read as a signed 64-bit
    // count.
    FILETIME too_big = file_time(0x8000000000000000ull);
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&too_big, &st));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

class TimeZoneTest : public ::testing::Test {
  protected:
    // Central European time as a rule, so the test needs no zone database.
    void SetUp() override {
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
};

TEST_F(TimeZoneTest, LocalTimeUsesTheOffsetOfEachInstant) {
    struct Case {
        SYSTEMTIME utc;
        WORD local_hour;
    };
    // Noon is 13:00 in January and 14:00 in July. The last two lie on either side of the spring
    // change: 00:59 UTC is 01:59 local time, and one minute later it is 03:00.
    const Case cases[] = {{date(2021, 1, 15, 12), 13},
                          {date(2021, 7, 15, 12), 14},
                          {date(2021, 3, 28, 0, 59), 1},
                          {date(2021, 3, 28, 1, 0), 3}};
    for (const Case& c : cases) {
        FILETIME utc{}, local{}, back{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        SYSTEMTIME st{};
        FileTimeToSystemTime(&local, &st);
        EXPECT_EQ(st.wHour, c.local_hour) << c.utc.wMonth << "/" << c.utc.wDay;
        // The way back is unambiguous for these cases; none falls in the October hour that local
        // clocks show twice.
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(value_of(back), value_of(utc));
    }
}

TEST_F(TimeZoneTest, ZoneInformationDescribesTheRules) {
    TIME_ZONE_INFORMATION tz{};
    // The answer depends on the day the test runs, so both halves of the year are accepted.
    DWORD id = GetTimeZoneInformation(&tz);
    EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
    // Bias is what must be added to local time to get UTC, in minutes, hence negative east of
    // Greenwich. DaylightBias comes on top of it: in summer the sum is -120.
    EXPECT_EQ(tz.Bias, -60);
    EXPECT_EQ(tz.DaylightBias, -60);
    EXPECT_EQ(std::u16string(tz.StandardName), u"CET");
    EXPECT_EQ(std::u16string(tz.DaylightName), u"CEST");
    // Last Sunday of March at 02:00 standard time; last Sunday of October at 03:00 summer time.
    EXPECT_EQ(tz.DaylightDate.wMonth, 3);
    // In this form wDay is not a day of the month but the occurrence of the weekday, with 5
    // meaning the last one.
    EXPECT_EQ(tz.DaylightDate.wDay, 5);
    EXPECT_EQ(tz.DaylightDate.wDayOfWeek, 0);
    EXPECT_EQ(tz.DaylightDate.wHour, 2);
    EXPECT_EQ(tz.StandardDate.wMonth, 10);
    EXPECT_EQ(tz.StandardDate.wDay, 5);
    EXPECT_EQ(tz.StandardDate.wHour, 3);
}

TEST(TimeZone, UtcHasNoDaylightTime) {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    TIME_ZONE_INFORMATION tz{};
    // A zone without a daylight rule reports "unknown", not "standard".
    EXPECT_EQ(GetTimeZoneInformation(&tz), DWORD(TIME_ZONE_ID_UNKNOWN));
    EXPECT_EQ(tz.Bias, 0);
}

class FakeClockTest : public ::testing::Test {
  protected:
    // The fake clock outlives the test body, so it is removed here, which also runs after a failed
    // assertion.
    void TearDown() override { kvt::clock::use_real_clock(); }
};

TEST_F(FakeClockTest, DrivesEveryReading) {
    SYSTEMTIME start = date(2001, 2, 3, 4, 5, 6, 7);
    FILETIME ft{};
    SystemTimeToFileTime(&start, &ft);
    // The tick count starts at 2^32 + 5, so the 32-bit reading shows 5 and the 64-bit one the full
    // value.
    kvt::clock::use_fake_clock(value_of(ft), 0x100000005ull);
    EXPECT_EQ(GetTickCount(), 5u) << "the tick count wraps at 32 bits";
    EXPECT_EQ(GetTickCount64(), 0x100000005ull);
    int calls = 0;
    kvt::clock::add_fake_clock_listener([&] { ++calls; });
    // One step must move all readings together: ticks go from 5 to 1255, the time from 6.007 to
    // 7.257 seconds, and the file time by 1250 * 10000 = 12500000 units. The listener runs once
    // for the whole step.
    kvt::clock::advance_fake_clock(std::chrono::milliseconds(1250));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(GetTickCount(), 1255u);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    EXPECT_EQ(now.wSecond, 7);
    EXPECT_EQ(now.wMilliseconds, 257);
    FILETIME now_ft{};
    GetSystemTimeAsFileTime(&now_ft);
    EXPECT_EQ(value_of(now_ft), value_of(ft) + 12500000);
}

} // namespace
