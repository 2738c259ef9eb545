// The History page's decisions without a window: which site and group a
// URL-history entry goes under, in which order groups and sites stand, what
// a page item says, and which entries a refresh of Today puts back.
#pragma once

#include "base/CString.h"

#include <vector>

// A local calendar day as a running number: 0 is 1 January 1970.
long HistoryDayNumber(int nYear, int nMonth, int nDay);
// 0 = Sunday ... 6 = Saturday.
int HistoryWeekday(long nDay);

// What the grouping knows of the clock.
struct HistoryWeek {
    long nWeekStart;     // Monday of the current week
    int nTodayWeekday;   // 1 = Sunday ... 7 = Saturday
};
HistoryWeek HistoryWeekOf(long nToday);

// The site an address is listed under: its host for http, https and ftp,
// "My Computer" for file; None: the address is not listed.
enum class HistorySiteKind { None, Host, MyComputer };
HistorySiteKind HistorySiteOf(const CString& strUrl, CString& strHost);

// A day or week group. The key is the group node's item data; keys sort
// from the oldest week to the latest day (Sunday last).
struct HistoryGroup {
    int nKey;
    UINT nTextId;   // the group's text, or what follows the number of weeks
    int nWeeks;     // more than 1: the number in decimal comes first
};
HistoryGroup HistoryGroupOf(long nDay, const HistoryWeek& week);
// The key Today's group has in this week.
int HistoryTodayKey(const HistoryWeek& week);
// Today's weekday number from the key of the group named Today.
int HistoryTodayWeekdayFromKey(int nKey);

// Where a node goes among its parent's children: reuse child nIndex, or
// insert before child nIndex (-1: last).
struct HistoryPlace {
    int nIndex;
    bool bReuse;
};
// Groups by key: the first larger key gets the new node before it.
HistoryPlace HistoryGroupPlace(const std::vector<int>& keys, int nKey);
// Sites by text, ignoring case, in sorted position.
HistoryPlace HistorySitePlace(const std::vector<CString>& texts, const CString& strSite);

// An entry's day: the later of its last-visited and last-updated days.
long HistoryEntryDay(long nVisitedDay, long nUpdatedDay);

// A refresh of the shown page: on the day of the last fill only Today is
// built again; on another day the whole tree is, since every group moved.
enum class HistoryRefresh { Today, FillAnew };
HistoryRefresh HistoryRefreshOf(long nFilledDay, long nToday);
// The entries a refresh of Today puts back: exactly those the grouping
// puts under Today, by the same day as a fill takes.
bool HistoryRefreshAdds(long nDay, const HistoryWeek& week);

// A page item's text: the title, or without one the part of the address
// after its last '/' (the whole address when that part is empty).
CString HistoryPageText(const CString& strTitle, const CString& strUrl);

// The string ids of the group texts.
const UINT kHistoryWeeksAgoId = 144;
const UINT kHistorySundayId = 145;
const UINT kHistoryTodayId = 152;
const UINT kHistoryLastWeekId = 153;
const UINT kHistoryMyComputerId = 759;
