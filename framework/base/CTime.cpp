/*
 * Converts between time_t, local calendar fields, FILETIME and SYSTEMTIME with its own day
 * arithmetic, asking the system only for the local time of a given moment. That question goes
 * through g_localTime, a shared pointer read without locking, so set the hook before other threads
 * use CTime. Local fields become a time_t by probing the hook for zone offsets and checking each
 * guess, while the FILETIME and SYSTEMTIME functions work in UTC and skip the hook.
 */
#include "base/CTime.h"

namespace {

// 100 ns units between 1601-01-01 and 1970-01-01.
const long long kSecondsFrom1601To1970 = 11644473600LL;
const long long kFileTicksPerSecond = 10000000LL;

BOOL DefaultLocalTime(time_t t, struct tm* ptm)
{
#ifdef _WIN32
    return localtime_s(ptm, &t) == 0;
#else
    return localtime_r(&t, ptm) != nullptr;
#endif
}

LocalTimeHook g_localTime = DefaultLocalTime;

// Rounds toward minus infinity where C++ division truncates toward zero: -1 / 86400 gives day -1,
// not 0, which leaves second 86399 of 1969-12-31.
long long FloorDiv(long long a, long long b)
{
    long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar
// (month 1-12), by counting from March so the leap day ends each year.
long long DaysFromCivil(long long y, int m, int d)
{
    y -= m <= 2;
    long long era = FloorDiv(y, 400);
    long long yoe = y - era * 400;
    // (153 * mp + 2) / 5 is the number of days before month mp counted from March: 0 for March, 31
    // for April, 61 for May. For 1970-01-01, y is 1969, so era is 4, yoe 369, doy 306 and doe
    // 135080, and 584388 + 135080 - 719468 is 0.
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, long long* py, int* pm, int* pd)
{
    z += 719468;
    long long era = FloorDiv(z, 146097);
    long long doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. The last term matters only on day 146096,
    // the 29 February that closes an era: without it yoe would be 400 instead of 399.
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    *pd = (int)(doy - (153 * mp + 2) / 5 + 1);
    *pm = (int)(mp < 10 ? mp + 3 : mp - 9);
    *py = yoe + era * 400 + (*pm <= 2);
}

bool IsLeapYear(long long y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1-12, as it indexes the table.
int DaysInMonth(long long y, int m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

// The fields read as if they were UTC, carrying out-of-range values over.
long long FieldsAsUtc(long long year, long long month, long long day, long long hour, long long min, long long sec)
{
    // Counting months from zero lets one floor division carry both ways: month 13 of 2024 gives
    // 24300, hence January 2025, and month 0 gives December of the year before.
    long long months = year * 12 + (month - 1);
    long long y = FloorDiv(months, 12);
    int m = (int)(months - y * 12) + 1;
    long long days = DaysFromCivil(y, m, 1) + (day - 1);
    return days * 86400 + hour * 3600 + min * 60 + sec;
}

// How far local time is ahead of UTC at t.
long long LocalOffset(time_t t)
{
    struct tm tm = {};
    // A failing hook counts as offset 0, so the fields are then taken as UTC.
    if (!g_localTime(t, &tm))
        return 0;
    return FieldsAsUtc(tm.tm_year + 1900LL, tm.tm_mon + 1LL, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec) - (long long)t;
}

// Local fields to time_t. Zone offsets change at most a few times a year, so
// the offsets a day either side are the only candidates.
time_t LocalFieldsToTime(long long year, long long month, long long day, long long hour, long long min, long long sec)
{
    long long local = FieldsAsUtc(year, month, day, hour, min, sec);
    long long before = LocalOffset((time_t)(local - 86400));
    long long after = LocalOffset((time_t)(local + 86400));
    long long tBefore = local - before;
    long long tAfter = local - after;
    // A guess holds only if the offset in force at the resulting moment is the one it assumed.
    // With +1 changing to +2 at 02:00, 02:30 fits neither; the +1 guess, 01:30 UTC, is returned
    // and reads 03:30.
    bool okBefore = LocalOffset((time_t)tBefore) == before;
    bool okAfter = LocalOffset((time_t)tAfter) == after;
    // Both hold when the offset did not change, and the results are equal, or when the hour occurs
    // twice, and the smaller is the first.
    if (okBefore && okAfter)
        return (time_t)(tBefore < tAfter ? tBefore : tAfter);
    if (okAfter)
        return (time_t)tAfter;
    // Valid with the earlier offset, or skipped by the clocks: then the
    // earlier offset puts it as far past the jump as it was past the hour.
    return (time_t)tBefore;
}

unsigned long long FileTimeTicks(const FILETIME& ft)
{
    return ((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

void SetFileTimeTicks(FILETIME& ft, unsigned long long ticks)
{
    ft.dwLowDateTime = (DWORD)ticks;
    ft.dwHighDateTime = (DWORD)(ticks >> 32);
}

} // namespace

void SetLocalTimeHook(LocalTimeHook hook)
{
    g_localTime = hook ? hook : DefaultLocalTime;
}

// Widening to long long comes first because 24856 days already exceed a signed 32-bit count of
// seconds.
CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_timeSpan((time_t)(((long long)lDays * 24 + nHours) * 3600 + (long long)nMins * 60 + nSecs))
{
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
    : m_time(LocalFieldsToTime(nYear, nMonth, nDay, nHour, nMin, nSec))
{
}

CTime::CTime(const SYSTEMTIME& sysTime)
    : m_time(LocalFieldsToTime(sysTime.wYear, sysTime.wMonth, sysTime.wDay, sysTime.wHour, sysTime.wMinute,
                               sysTime.wSecond))
{
}

CTime::CTime(const FILETIME& fileTime) : m_time(TimeFromFileTime(fileTime))
{
}

// Clears the fields again on failure, so nothing a failing hook wrote is left in *ptm.
bool CTime::GetLocal(struct tm* ptm) const
{
    *ptm = tm();
    if (g_localTime(m_time, ptm))
        return true;
    *ptm = tm();
    return false;
}

int CTime::GetYear() const
{
    struct tm tm;
    return GetLocal(&tm) ? tm.tm_year + 1900 : 0;
}

int CTime::GetMonth() const
{
    struct tm tm;
    return GetLocal(&tm) ? tm.tm_mon + 1 : 0;
}

int CTime::GetDay() const
{
    struct tm tm;
    return GetLocal(&tm) ? tm.tm_mday : 0;
}

int CTime::GetHour() const
{
    struct tm tm;
    return GetLocal(&tm) ? tm.tm_hour : 0;
}

int CTime::GetMinute() const
{
    struct tm tm;
    return GetLocal(&tm) ? tm.tm_min : 0;
}

int CTime::GetSecond() const
{
    struct tm tm;
    return GetLocal(&tm) ? tm.tm_sec : 0;
}

int CTime::GetDayOfWeek() const
{
    struct tm tm;
    return GetLocal(&tm) ? tm.tm_wday + 1 : 0;
}

time_t TimeFromFileTime(const FILETIME& fileTime)
{
    // Unsigned division first: the tick count may exceed LLONG_MAX.
    unsigned long long seconds = FileTimeTicks(fileTime) / (unsigned long long)kFileTicksPerSecond;
    return (time_t)((long long)seconds - kSecondsFrom1601To1970);
}

BOOL FileTimeFromTime(time_t time, FILETIME& fileTime)
{
    long long t = (long long)time;
    const long long maxSeconds = (long long)(0xFFFFFFFFFFFFFFFFULL / (unsigned long long)kFileTicksPerSecond);
    // Comparing t with shifted limits keeps the addition below from overflowing, and the upper
    // limit keeps the product within 64 unsigned bits. Results of 2^63 ticks or more still pass
    // here, though SystemTimeFromFileTime refuses them.
    if (t < -kSecondsFrom1601To1970 || t > maxSeconds - kSecondsFrom1601To1970)
        return FALSE;
    SetFileTimeTicks(fileTime, (unsigned long long)(t + kSecondsFrom1601To1970) * (unsigned long long)kFileTicksPerSecond);
    return TRUE;
}

BOOL SystemTimeFromFileTime(const FILETIME& fileTime, SYSTEMTIME& sysTime)
{
    unsigned long long ticks = FileTimeTicks(fileTime);
    // The system refuses values with the top bit set (past September 30828).
    if (ticks >> 63)
        return FALSE;
    long long seconds = (long long)(ticks / (unsigned long long)kFileTicksPerSecond);
    long long sub = (long long)(ticks % (unsigned long long)kFileTicksPerSecond);
    long long unixSeconds = seconds - kSecondsFrom1601To1970;
    long long days = FloorDiv(unixSeconds, 86400);
    long long rest = unixSeconds - days * 86400;
    long long y;
    int m, d;
    CivilFromDays(days, &y, &m, &d);
    sysTime.wYear = (WORD)y;
    sysTime.wMonth = (WORD)m;
    sysTime.wDay = (WORD)d;
    // 1970-01-01 was a Thursday.
    sysTime.wDayOfWeek = (WORD)(((days % 7) + 7 + 4) % 7);
    sysTime.wHour = (WORD)(rest / 3600);
    sysTime.wMinute = (WORD)(rest / 60 % 60);
    sysTime.wSecond = (WORD)(rest % 60);
    sysTime.wMilliseconds = (WORD)(sub / 10000);
    return TRUE;
}

BOOL FileTimeFromSystemTime(const SYSTEMTIME& sysTime, FILETIME& fileTime)
{
    const SYSTEMTIME& st = sysTime;
    // The month is checked before DaysInMonth uses it as an index; wDayOfWeek is not looked at.
    if (st.wYear < 1601 || st.wYear > 30828 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999)
        return FALSE;
    long long unixSeconds = DaysFromCivil(st.wYear, st.wMonth, st.wDay) * 86400 + st.wHour * 3600LL +
                            st.wMinute * 60LL + st.wSecond;
    unsigned long long ticks = (unsigned long long)(unixSeconds + kSecondsFrom1601To1970) *
                                   (unsigned long long)kFileTicksPerSecond +
                               st.wMilliseconds * 10000ULL;
    if (ticks >> 63)
        return FALSE;
    SetFileTimeTicks(fileTime, ticks);
    return TRUE;
}
