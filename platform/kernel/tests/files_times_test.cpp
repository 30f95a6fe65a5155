// File times: DOS date and time to FILETIME and back with Win32's range and validity rules,
// CompareFileTime, and the times of an open file.
#include "files_fixture.h"

namespace {

// Joins the two halves into one count. The cast comes before the shift because a 32-bit DWORD
// can't be shifted by 32 bits.
ULONGLONG value(const FILETIME& time) {
    return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Splits a tick count the other way: the first DWORD cast drops the upper 32 bits, which the
// second one keeps. FILETIME holds its low half first, so the order of the two values matters.
FILETIME filetime(ULONGLONG ticks) {
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

// A FILETIME counts steps of 100 nanoseconds from 1601-01-01.
constexpr ULONGLONG ticks_per_second = 10'000'000;
// 1980-01-01 00:00:00 UTC, the first DOS date.
constexpr ULONGLONG dos_epoch = 11'960'006'400ull * ticks_per_second;

// One packed DOS date and time with the moment it stands for. The date holds year minus 1980 from
// bit 9, month from bit 5 and day below; the time holds hour from bit 11, minute from bit 5 and
// seconds halved. 0x1ECF splits into 15, 6 and 15, so 1995-06-15.
struct DosCase {
    WORD date;
    WORD time;
    ULONGLONG seconds_after_dos_epoch;
};

void PrintTo(const DosCase& c, std::ostream* out) {
    *out << c.date << "/" << c.time;
}

class DosDateTimes : public ::testing::TestWithParam<DosCase> {};

TEST_P(DosDateTimes, ConvertBothWays) {
    const DosCase& c = GetParam();
    FILETIME converted{};
    ASSERT_TRUE(DosDateTimeToFileTime(c.date, c.time, &converted));
    EXPECT_EQ(value(converted), dos_epoch + c.seconds_after_dos_epoch * ticks_per_second);
    WORD date = 0, time = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&converted, &date, &time));
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DosDateTimes,
    ::testing::Values(DosCase{0x0021, 0x0000, 0},                  // 1980-01-01 00:00:00
                      DosCase{0x0021, 0x0001, 2},                  // two-second steps
                      DosCase{0x005D, 0xBF7D, 59 * 86400 + 86398}, // 1980-02-29 23:59:58
                      DosCase{0x1ECF, 0x63C5, 487686610},          // 1995-06-15 12:30:10
                      DosCase{0xFF9F, 0xBF7D, 4039286398}));       // 2107-12-31 23:59:58

// The seconds field holds 22, meaning 44 seconds. Adding 1.5 seconds stays short of the next
// two-second step, so converting back must give the same two words.
TEST(FileTimes, DosDateTimeRoundsSecondsDownAndKnowsLeapYears) {
    // 2000-02-29 12:30:45.5 becomes 12:30:44.
    FILETIME leap_day{};
    ASSERT_TRUE(DosDateTimeToFileTime(WORD((20 << 9) | (2 << 5) | 29),
                                      WORD((12 << 11) | (30 << 5) | 22), &leap_day));
    FILETIME later = filetime(value(leap_day) + ticks_per_second + ticks_per_second / 2);
    WORD date = 0, time = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&later, &date, &time));
    EXPECT_EQ(date, WORD((20 << 9) | (2 << 5) | 29));
    EXPECT_EQ(time, WORD((12 << 11) | (30 << 5) | 22));
}

TEST(FileTimes, InvalidDosDatesAndTimesAreRefused) {
    struct Case {
        WORD date;
        WORD time;
    };
    // Does no range checks, so month 0 or 13 reaches the function under test as a bit pattern the
    // field can hold.
    auto date = [](int year, int month, int day) {
        return WORD(((year - 1980) << 9) | (month << 5) | day);
    };
    auto time = [](int hour, int minute, int second) {
        return WORD((hour << 11) | (minute << 5) | (second / 2));
    };
    // Each case breaks one rule. The last passes a raw seconds field of 30, which would mean
    // second 60.
    for (const Case& c :
         {Case{date(1990, 0, 1), 0}, Case{date(1990, 13, 1), 0}, Case{date(1990, 1, 0), 0},
          Case{date(2001, 2, 29), 0}, Case{date(1990, 4, 31), 0},
          Case{date(1990, 1, 1), time(24, 0, 0)}, Case{date(1990, 1, 1), time(0, 60, 0)},
          Case{date(1990, 1, 1), WORD(30)}}) {
        // Recognizable contents show that a refused conversion leaves the output alone.
        FILETIME out{123, 456};
        SetLastError(0);
        EXPECT_FALSE(DosDateTimeToFileTime(c.date, c.time, &out)) << c.date << " " << c.time;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(out.dwLowDateTime, 123u);
    }
    EXPECT_FALSE(DosDateTimeToFileTime(date(1990, 1, 1), 0, nullptr));
}

TEST(FileTimes, TimesOutsideTheDosRangeAreRefused) {
    FILETIME last_dos_second{};
    ASSERT_TRUE(DosDateTimeToFileTime(0xFF9F, 0xBF7D, &last_dos_second));
    // The values are the year 1601, one tick before 1980, and 2108-01-01 00:00:00, two seconds
    // after the last DOS time.
    for (ULONGLONG ticks :
         {ULONGLONG(0), dos_epoch - 1, value(last_dos_second) + 2 * ticks_per_second}) {
        FILETIME time = filetime(ticks);
        WORD date = 1, dos_time = 1;
        SetLastError(0);
        EXPECT_FALSE(FileTimeToDosDateTime(&time, &date, &dos_time)) << ticks;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

// The smaller value has the larger low half, so comparing low halves first would give the wrong
// order.
TEST(FileTimes, CompareFileTimeOrdersFullValues) {
    FILETIME low = filetime(0x00000001FFFFFFFFull);
    FILETIME high = filetime(0x0000000200000000ull);
    EXPECT_EQ(CompareFileTime(&low, &high), -1);
    EXPECT_EQ(CompareFileTime(&high, &low), 1);
    EXPECT_EQ(CompareFileTime(&low, &low), 0);
}

TEST_F(FilesTest, FileTimesOfAHandleRoundTrip) {
    HANDLE file = CreateFileA("C:\\times.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written{};
    ASSERT_TRUE(DosDateTimeToFileTime(WORD((15 << 9) | (7 << 5) | 4), WORD(10 << 11), &written));
    FILETIME keep{0, 0};
    // The null pointer leaves out the creation time. The zero access time must not be stored as
    // such, which the nonzero check below relies on.
    ASSERT_TRUE(SetFileTime(file, nullptr, &keep, &written));
    FILETIME creation{}, access{}, last_write{};
    ASSERT_TRUE(GetFileTime(file, &creation, &access, &last_write));
    EXPECT_EQ(value(last_write), value(written));
    EXPECT_NE(value(access), 0u);
    CloseHandle(file);
    EXPECT_FALSE(GetFileTime(file, nullptr, nullptr, &last_write));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

} // namespace
