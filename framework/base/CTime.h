// CTime and CTimeSpan: seconds since 1970-01-01 UTC in a time_t, with the
// fields read in local time. time_t has 64 bits natively and on x86_64; the
// 32-bit Windows build has them only when the CRT headers are asked for them
// (__MINGW_USE_VC2005_COMPAT), and ends in 2038 otherwise.
//
// Local time comes from a hook, localtime_r or localtime_s by default, so
// that tests can pin a time zone. FILETIME (100 ns units since 1601-01-01
// UTC) and SYSTEMTIME are the system's structures on Windows; the native
// build defines the same structures with the same field names.
//
// <windows.h> defines GetCurrentTime() as a macro for GetTickCount(). This
// header keeps CTime::GetCurrentTime working where the Win32 headers are
// included first (win/WinTypes.h does that); include the Win32 headers before
// this one, not after it.
#pragma once

#include "base/CharModel.h"

#include <ctime>

#ifdef _WIN32
#include <minwinbase.h>
#include <minwindef.h>
#else
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;
#endif

// Fills *ptm with the local time of t; FALSE when it cannot.
typedef BOOL (*LocalTimeHook)(time_t t, struct tm* ptm);
// NULL puts the default back.
void SetLocalTimeHook(LocalTimeHook hook);

class CTimeSpan {
public:
    CTimeSpan() : m_timeSpan(0) {}
    CTimeSpan(time_t time) : m_timeSpan(time) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    LONGLONG GetDays() const { return m_timeSpan / (24 * 3600); }
    LONGLONG GetTotalHours() const { return m_timeSpan / 3600; }
    LONGLONG GetTotalMinutes() const { return m_timeSpan / 60; }
    LONGLONG GetTotalSeconds() const { return m_timeSpan; }
    // The parts below a day, hour and minute.
    LONG GetHours() const { return (LONG)(GetTotalHours() - GetDays() * 24); }
    LONG GetMinutes() const { return (LONG)(GetTotalMinutes() - GetTotalHours() * 60); }
    LONG GetSeconds() const { return (LONG)(GetTotalSeconds() - GetTotalMinutes() * 60); }

    bool operator==(CTimeSpan o) const { return m_timeSpan == o.m_timeSpan; }
    bool operator!=(CTimeSpan o) const { return m_timeSpan != o.m_timeSpan; }
    bool operator<(CTimeSpan o) const { return m_timeSpan < o.m_timeSpan; }
    bool operator>(CTimeSpan o) const { return m_timeSpan > o.m_timeSpan; }
    bool operator<=(CTimeSpan o) const { return m_timeSpan <= o.m_timeSpan; }
    bool operator>=(CTimeSpan o) const { return m_timeSpan >= o.m_timeSpan; }

private:
    time_t m_timeSpan;
};

class CTime {
public:
    // Inline so that both spellings agree when <windows.h> renames it.
    static CTime GetCurrentTime() { return CTime(::time(nullptr)); }

    CTime() : m_time(0) {}
    CTime(time_t time) : m_time(time) {}
    // Local time fields; out-of-range values carry over as mktime does
    // (month 13 is January of the next year). A time that the clocks skip
    // when summer time starts gives the moment one step later; a time that
    // occurs twice when it ends gives the first of them.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    // Local time fields; wDayOfWeek and wMilliseconds are ignored.
    CTime(const SYSTEMTIME& sysTime);
    // A UTC file time, to the second below it.
    CTime(const FILETIME& fileTime);

    time_t GetTime() const { return m_time; }
    // Local time fields; 0 where the hook cannot convert the time.
    int GetYear() const;
    int GetMonth() const;       // 1-12
    int GetDay() const;         // 1-31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;   // 1 = Sunday ... 7 = Saturday

    bool operator==(CTime o) const { return m_time == o.m_time; }
    bool operator!=(CTime o) const { return m_time != o.m_time; }
    bool operator<(CTime o) const { return m_time < o.m_time; }
    bool operator>(CTime o) const { return m_time > o.m_time; }
    bool operator<=(CTime o) const { return m_time <= o.m_time; }
    bool operator>=(CTime o) const { return m_time >= o.m_time; }

    CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTotalSeconds()); }
    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTotalSeconds()); }

private:
    bool GetLocal(struct tm* ptm) const;

    time_t m_time;
};

// Conversions between the system's time structures and time_t, all in UTC,
// with the system's limits: a FILETIME counts from 1601, and only those below
// 2^63 (September 30828) have a SYSTEMTIME. They return FALSE, leaving the
// output unchanged, when the value has no counterpart or a field is out of
// range.
time_t TimeFromFileTime(const FILETIME& fileTime);          // rounds down to the second
BOOL FileTimeFromTime(time_t time, FILETIME& fileTime);
BOOL SystemTimeFromFileTime(const FILETIME& fileTime, SYSTEMTIME& sysTime);
BOOL FileTimeFromSystemTime(const SYSTEMTIME& sysTime, FILETIME& fileTime);
