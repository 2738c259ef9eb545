#ifdef _WIN32
#include <windows.h>
#endif

#include "base/CTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

bool UtcFields(time_t t, struct tm* out)
{
#ifdef _WIN32
    return gmtime_s(out, &t) == 0;
#else
    return gmtime_r(&t, out) != nullptr;
#endif
}

// Central European time of 2023: UTC+1, and UTC+2 from 26 March 01:00 UTC
// to 29 October 01:00 UTC.
const time_t kSummerStart = 1679792400;
const time_t kSummerEnd = 1698541200;

BOOL CentralEurope2023(time_t t, struct tm* out)
{
    bool summer = t >= kSummerStart && t < kSummerEnd;
    if (!UtcFields(t + (summer ? 7200 : 3600), out))
        return FALSE;
    out->tm_isdst = summer;
    return TRUE;
}

BOOL FixedMinusFive(time_t t, struct tm* out)
{
    return UtcFields(t - 5 * 3600, out);
}

struct PinnedZone {
    explicit PinnedZone(LocalTimeHook hook) { SetLocalTimeHook(hook); }
    ~PinnedZone() { SetLocalTimeHook(NULL); }
};

FILETIME Ticks(unsigned long long ticks)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)ticks;
    ft.dwHighDateTime = (DWORD)(ticks >> 32);
    return ft;
}

unsigned long long TicksOf(const FILETIME& ft)
{
    return ((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

SYSTEMTIME MakeSystemTime(int y, int mo, int d, int h, int mi, int s, int ms)
{
    SYSTEMTIME st = {};
    st.wYear = (WORD)y;
    st.wMonth = (WORD)mo;
    st.wDay = (WORD)d;
    st.wHour = (WORD)h;
    st.wMinute = (WORD)mi;
    st.wSecond = (WORD)s;
    st.wMilliseconds = (WORD)ms;
    return st;
}

TEST(CTime, FieldsAreLocalTimeFromTheHook)
{
    PinnedZone zone(CentralEurope2023);
    struct Case {
        time_t t;
        int year, month, day, hour, minute, second, dayOfWeek;
    } cases[] = {
        {1700000000, 2023, 11, 14, 23, 13, 20, 3},  // winter: +1
        {1690000000, 2023, 7, 22, 6, 26, 40, 7},    // summer: +2
        {1704063599, 2023, 12, 31, 23, 59, 59, 1},
        {1704063600, 2024, 1, 1, 0, 0, 0, 2},       // the offset carries into the next year
        {1709208000, 2024, 2, 29, 13, 0, 0, 5},
        {0, 1970, 1, 1, 1, 0, 0, 5},
        {kSummerStart - 1, 2023, 3, 26, 1, 59, 59, 1},
        {kSummerStart, 2023, 3, 26, 3, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        CTime time(c.t);
        EXPECT_EQ(time.GetYear(), c.year);
        EXPECT_EQ(time.GetMonth(), c.month);
        EXPECT_EQ(time.GetDay(), c.day);
        EXPECT_EQ(time.GetHour(), c.hour);
        EXPECT_EQ(time.GetMinute(), c.minute);
        EXPECT_EQ(time.GetSecond(), c.second);
        EXPECT_EQ(time.GetDayOfWeek(), c.dayOfWeek);
        EXPECT_EQ(CTime(c.year, c.month, c.day, c.hour, c.minute, c.second).GetTime(), c.t);
    }
}

TEST(CTime, LocalFieldsAroundTheClockChanges)
{
    PinnedZone zone(CentralEurope2023);
    // 02:30 on 26 March never happens: the clocks go from 02:00 to 03:00.
    CTime skipped(2023, 3, 26, 2, 30, 0);
    EXPECT_EQ(skipped.GetTime(), kSummerStart + 1800);
    EXPECT_EQ(skipped.GetHour(), 3);
    // 02:30 on 29 October happens twice; the first is still summer time.
    EXPECT_EQ(CTime(2023, 10, 29, 2, 30, 0).GetTime(), kSummerEnd - 1800);
    EXPECT_EQ(CTime(2023, 10, 29, 3, 0, 0).GetTime(), kSummerEnd + 3600);
    // Out-of-range fields carry over.
    EXPECT_EQ(CTime(2023, 13, 1, 0, 0, 0), CTime(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(CTime(2024, 2, 30, 0, 0, 0), CTime(2024, 3, 1, 0, 0, 0));
    EXPECT_EQ(CTime(2024, 1, 1, 0, 0, -1), CTime(2023, 12, 31, 23, 59, 59));
}

TEST(CTime, SystemTimeIsLocalAndFileTimeIsUtc)
{
    PinnedZone zone(CentralEurope2023);
    SYSTEMTIME st = MakeSystemTime(2023, 11, 14, 23, 13, 20, 999);
    st.wDayOfWeek = 6;  // wrong on purpose: ignored
    EXPECT_EQ(CTime(st).GetTime(), 1700000000);

    // 1700000000.9999999 s after 1970, as a FILETIME.
    FILETIME ft = Ticks((1700000000ULL + 11644473600ULL) * 10000000ULL + 9999999ULL);
    EXPECT_EQ(CTime(ft).GetTime(), 1700000000);
    SetLocalTimeHook(FixedMinusFive);
    EXPECT_EQ(CTime(ft).GetTime(), 1700000000) << "no zone enters a UTC value";
    EXPECT_EQ(CTime(st).GetTime(), 1700000000 + 6 * 3600);
}

TEST(CTime, DefaultHookIsTheSystemsLocalTime)
{
    SetLocalTimeHook(FixedMinusFive);
    SetLocalTimeHook(NULL);
    time_t t = 1700000000;
    struct tm expected;
#ifdef _WIN32
    ASSERT_EQ(localtime_s(&expected, &t), 0);
#else
    ASSERT_NE(localtime_r(&t, &expected), nullptr);
#endif
    CTime time(t);
    EXPECT_EQ(time.GetDay(), expected.tm_mday);
    EXPECT_EQ(time.GetHour(), expected.tm_hour);
    EXPECT_EQ(time.GetMinute(), expected.tm_min);
}

TEST(CTime, SpansAndComparisons)
{
    CTime a(1000);
    CTime b(1000 + 90061);
    CTimeSpan span = b - a;
    EXPECT_EQ(span, CTimeSpan(1, 1, 1, 1));
    EXPECT_EQ(span.GetTotalSeconds(), 90061);
    EXPECT_EQ(span.GetTotalMinutes(), 1501);
    EXPECT_EQ(span.GetTotalHours(), 25);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 1);
    EXPECT_EQ(span.GetMinutes(), 1);
    EXPECT_EQ(span.GetSeconds(), 1);
    EXPECT_EQ(a + span, b);
    EXPECT_EQ(b - span, a);
    EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b);
    EXPECT_TRUE(a - b < CTimeSpan(0));

    time_t before = time(nullptr);
    CTime now = CTime::GetCurrentTime();
    EXPECT_GE(now.GetTime(), before);
    EXPECT_LE(now.GetTime(), time(nullptr));
}

// FILETIME counts 100 ns from 1601-01-01 UTC, time_t seconds from 1970.
TEST(TimeConversion, FileTimeAndTimeT)
{
    struct Case {
        long long t;
        unsigned long long ticks;
    } cases[] = {
        {0, 116444736000000000ULL},
        {1, 116444736010000000ULL},
        {-11644473600LL, 0},
        {-1, 116444735990000000ULL},
        {1679792400, 133242660000000000ULL},
        {4107542400LL, 157520160000000000ULL},  // past 2038
    };
    const bool wide = sizeof(time_t) >= 8;  // not so in a 32-bit time_t build
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        if ((long long)(time_t)c.t != c.t)
            continue;
        EXPECT_EQ((long long)TimeFromFileTime(Ticks(c.ticks)), c.t);
        FILETIME ft = Ticks(1);
        ASSERT_TRUE(FileTimeFromTime((time_t)c.t, ft));
        EXPECT_EQ(TicksOf(ft), c.ticks);
    }
    EXPECT_EQ(TimeFromFileTime(Ticks(116444735999999999ULL)), -1) << "rounds down, also before 1970";
    if (wide) {
        EXPECT_EQ((long long)TimeFromFileTime(Ticks(~0ULL)), (long long)(~0ULL / 10000000ULL) - 11644473600LL);
        FILETIME untouched = Ticks(42);
        EXPECT_FALSE(FileTimeFromTime((time_t)-11644473601LL, untouched)) << "before 1601";
        EXPECT_EQ(TicksOf(untouched), 42u);
    }
}

TEST(TimeConversion, SystemTimeAndFileTime)
{
    struct Case {
        unsigned long long ticks;
        SYSTEMTIME st;
        int dayOfWeek;
    } cases[] = {
        {0, MakeSystemTime(1601, 1, 1, 0, 0, 0, 0), 1},
        {116444736000000000ULL, MakeSystemTime(1970, 1, 1, 0, 0, 0, 0), 4},
        {116444735995000000ULL, MakeSystemTime(1969, 12, 31, 23, 59, 59, 500), 3},
        {125963012967890000ULL, MakeSystemTime(2000, 2, 29, 12, 34, 56, 789), 2},
        {157520160000000000ULL, MakeSystemTime(2100, 3, 1, 0, 0, 0, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        SYSTEMTIME st = {};
        ASSERT_TRUE(SystemTimeFromFileTime(Ticks(c.ticks), st));
        EXPECT_EQ(st.wYear, c.st.wYear);
        EXPECT_EQ(st.wMonth, c.st.wMonth);
        EXPECT_EQ(st.wDay, c.st.wDay);
        EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek);
        EXPECT_EQ(st.wHour, c.st.wHour);
        EXPECT_EQ(st.wMinute, c.st.wMinute);
        EXPECT_EQ(st.wSecond, c.st.wSecond);
        EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
        FILETIME ft = {};
        ASSERT_TRUE(FileTimeFromSystemTime(c.st, ft));
        EXPECT_EQ(TicksOf(ft), c.ticks);
    }
}

TEST(TimeConversion, OutOfRangeValuesAreRefused)
{
    const SYSTEMTIME invalid[] = {
        MakeSystemTime(1600, 12, 31, 23, 59, 59, 0), MakeSystemTime(2023, 0, 1, 0, 0, 0, 0),
        MakeSystemTime(2023, 13, 1, 0, 0, 0, 0),     MakeSystemTime(1900, 2, 29, 0, 0, 0, 0),
        MakeSystemTime(2023, 2, 29, 0, 0, 0, 0),     MakeSystemTime(2023, 4, 31, 0, 0, 0, 0),
        MakeSystemTime(2023, 1, 0, 0, 0, 0, 0),      MakeSystemTime(2023, 1, 1, 24, 0, 0, 0),
        MakeSystemTime(2023, 1, 1, 0, 60, 0, 0),     MakeSystemTime(2023, 1, 1, 0, 0, 60, 0),
        MakeSystemTime(2023, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& st : invalid) {
        SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":"
                                        << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds);
        FILETIME ft = Ticks(42);
        EXPECT_FALSE(FileTimeFromSystemTime(st, ft));
        EXPECT_EQ(TicksOf(ft), 42u);
    }
    SYSTEMTIME st = MakeSystemTime(1, 1, 1, 1, 1, 1, 1);
    EXPECT_FALSE(SystemTimeFromFileTime(Ticks(0x8000000000000000ULL), st));
    EXPECT_EQ(st.wYear, 1);
}

#ifdef _WIN32
TEST(TimeConversion, AgreesWithTheSystem)
{
    const unsigned long long ticks[] = {
        0, 116444736000000000ULL, 125963012967890000ULL, 133242660000000000ULL, 0x7FFFFFFFFFFFFFFFULL,
        864000000000ULL * 365 * 400 + 12345678,
    };
    for (unsigned long long t : ticks) {
        SCOPED_TRACE(t);
        FILETIME ft = Ticks(t);
        SYSTEMTIME ours = {}, system = {};
        ASSERT_TRUE(SystemTimeFromFileTime(ft, ours));
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &system));
        EXPECT_EQ(memcmp(&ours, &system, sizeof ours), 0)
            << ours.wYear << "-" << ours.wMonth << "-" << ours.wDay << " vs " << system.wYear << "-"
            << system.wMonth << "-" << system.wDay;
        FILETIME back = {};
        ASSERT_TRUE(FileTimeFromSystemTime(ours, back));
        FILETIME systemBack = {};
        ASSERT_TRUE(SystemTimeToFileTime(&system, &systemBack));
        EXPECT_EQ(TicksOf(back), TicksOf(systemBack));
    }
}
#endif

} // namespace
