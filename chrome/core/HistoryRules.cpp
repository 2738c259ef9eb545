/*
 * Turns calendar dates into running day numbers, gives history entries a group key and a site, and
 * finds where their nodes go. HistoryWeekOf fixes the Monday and the weekday that the grouping
 * measures against, so its result holds for one day only. The place functions stop at the first
 * larger element and therefore need lists in ascending order.
 */
#include "chrome/core/HistoryRules.h"

#include <cstring>

long HistoryDayNumber(int nYear, int nMonth, int nDay)
{
    // Days from the civil calendar, March-based years so that the leap day
    // comes last.
    long y = nMonth <= 2 ? nYear - 1 : nYear;
    // Division truncates towards zero; taking off 399 first rounds negative years down, so year -1
    // falls in era -1.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long m = nMonth;
    // March counts as month 0: 1 March gives 0 and 1 January gives 306.
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970, era is 4 and doe is 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

int HistoryWeekday(long nDay)
{
    // 1 January 1970 was a Thursday.
    long w = (nDay + 4) % 7;
    // The remainder keeps the sign of its operand: day -5 gives -1, which becomes 6, a Saturday.
    return (int)(w < 0 ? w + 7 : w);
}

HistoryWeek HistoryWeekOf(long nToday)
{
    int w = HistoryWeekday(nToday);
    // Monday gives 0 and Sunday 6, so Sunday closes the week.
    int nSinceMonday = (w + 6) % 7;
    return HistoryWeek{nToday - nSinceMonday, w + 1};
}

namespace {

bool StartsWith(const CString& str, const char* psz)
{
    int n = (int)std::strlen(psz);
    return str.GetLength() >= n && std::strncmp(str, psz, (size_t)n) == 0;
}

CString HostAfter(const CString& strUrl, int nStart)
{
    if (strUrl.GetLength() <= nStart)
        return CString();
    CString strRest = strUrl.Mid(nStart);
    int nSlash = strRest.Find('/');
    return nSlash < 0 ? strRest : strRest.Left(nSlash);
}

} // namespace

HistorySiteKind HistorySiteOf(const CString& strUrl, CString& strHost)
{
    strHost.Empty();
    if (StartsWith(strUrl, "https")) {
        // The start index is the length of the scheme with its slashes. A port stays part of the
        // host.
        strHost = HostAfter(strUrl, 8);
        return HistorySiteKind::Host;
    }
    if (StartsWith(strUrl, "http:")) {
        strHost = HostAfter(strUrl, 7);
        return HistorySiteKind::Host;
    }
    if (StartsWith(strUrl, "ftp:/")) {
        strHost = HostAfter(strUrl, 6);
        return HistorySiteKind::Host;
    }
    if (StartsWith(strUrl, "file:"))
        return HistorySiteKind::MyComputer;
    return HistorySiteKind::None;
}

HistoryGroup HistoryGroupOf(long nDay, const HistoryWeek& week)
{
    if (nDay < week.nWeekStart) {
        // Rounds up to whole weeks: 1 to 7 days before Monday give 1, 8 days give 2 and the key
        // -9.
        int nWeeks = (int)((week.nWeekStart - nDay + 6) / 7);
        if (nWeeks == 1)
            return HistoryGroup{-8, kHistoryLastWeekId, 1};
        return HistoryGroup{-(nWeeks + 7), kHistoryWeeksAgoId, nWeeks};
    }
    int w = HistoryWeekday(nDay);
    // Monday to Saturday get -7 to -2 and Sunday -1, all above last week's -8.
    int nKey = w == 0 ? -1 : w - 8;
    UINT nTextId = w + 1 == week.nTodayWeekday ? kHistoryTodayId : kHistorySundayId + (UINT)w;
    return HistoryGroup{nKey, nTextId, 0};
}

int HistoryTodayKey(const HistoryWeek& week)
{
    int w = week.nTodayWeekday - 1;
    return w == 0 ? -1 : w - 8;
}

int HistoryTodayWeekdayFromKey(int nKey)
{
    // Undoes the key: -7 gives 2, Monday. Sunday needs its own case, as -1 + 9 would give 8.
    return nKey == -1 ? 1 : nKey + 9;
}

long HistoryEntryDay(long nVisitedDay, long nUpdatedDay)
{
    return nUpdatedDay > nVisitedDay ? nUpdatedDay : nVisitedDay;
}

HistoryRefresh HistoryRefreshOf(long nFilledDay, long nToday)
{
    return nFilledDay == nToday ? HistoryRefresh::Today : HistoryRefresh::FillAnew;
}

bool HistoryRefreshAdds(long nDay, const HistoryWeek& week)
{
    return HistoryGroupOf(nDay, week).nKey == HistoryTodayKey(week);
}

HistoryPlace HistoryGroupPlace(const std::vector<int>& keys, int nKey)
{
    for (size_t i = 0; i < keys.size(); i++) {
        if (keys[i] == nKey)
            return HistoryPlace{(int)i, true};
        if (keys[i] > nKey)
            return HistoryPlace{(int)i, false};
    }
    return HistoryPlace{-1, false};
}

HistoryPlace HistorySitePlace(const std::vector<CString>& texts, const CString& strSite)
{
    for (size_t i = 0; i < texts.size(); i++) {
        int nCompare = strSite.CompareNoCase(texts[i]);
        if (nCompare == 0)
            return HistoryPlace{(int)i, true};
        if (nCompare < 0)
            return HistoryPlace{(int)i, false};
    }
    return HistoryPlace{-1, false};
}

CString HistoryPageText(const CString& strTitle, const CString& strUrl)
{
    if (!strTitle.IsEmpty())
        return strTitle;
    // Without a "/" ReverseFind gives -1, so Mid starts at 0 and keeps the whole address.
    CString strLast = strUrl.Mid(strUrl.ReverseFind('/') + 1);
    return strLast.IsEmpty() ? strUrl : strLast;
}
