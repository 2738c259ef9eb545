/*
 * Pins down the date, grouping and naming rules of a history list with tables of fixed values. A
 * date becomes a day number, the day number together with today's week gives a group key, and the
 * keys and the site names decide where an entry goes in the list. Today is passed in as a value
 * and never read from the clock, so the results do not depend on the day the tests run. The last
 * test applies the same group rules to a refresh of the list.
 */
#include "chrome/core/HistoryRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the tables short. Months and days count from 1, and day 0 is the first day of 1970.
long Day(int y, int m, int d)
{
    return HistoryDayNumber(y, m, d);
}

// Weekdays run from 0 for Sunday to 6 for Saturday. Days before 1970 are negative and must still
// get a weekday in that range, as -1 does with 3, a Wednesday.
TEST(HistoryRulesTest, DayNumbersAndWeekdaysFollowTheCalendar)
{
    EXPECT_EQ(Day(1970, 1, 1), 0);
    EXPECT_EQ(HistoryWeekday(0), 4) << "a Thursday";
    EXPECT_EQ(Day(1969, 12, 31), -1);
    EXPECT_EQ(HistoryWeekday(-1), 3);
    EXPECT_EQ(Day(2024, 3, 1) - Day(2024, 2, 28), 2) << "a leap year";
    // A century year has a leap day only when 400 divides it: 2100 has none, while 2000 has one
    // and so 366 days.
    EXPECT_EQ(Day(2100, 3, 1) - Day(2100, 2, 28), 1) << "no leap day in 2100";
    EXPECT_EQ(Day(2001, 1, 1) - Day(2000, 1, 1), 366);
    EXPECT_EQ(HistoryWeekday(Day(2026, 12, 20)), 0) << "a Sunday";
    EXPECT_EQ(HistoryWeekday(Day(2027, 1, 2)), 6) << "a Saturday";
}

// Two ways of counting meet here. The week begins on Monday, but the weekday number runs from 1
// for Sunday to 7 for Saturday, so a Sunday has the number 1 and yet a week start six days back.
TEST(HistoryRulesTest, TheWeekStartsOnMondayAndTodayIsNumberedFromSunday)
{
    struct Case {
        long nToday;
        long nWeekStart;
        int nTodayWeekday;
    } cases[] = {
        {Day(2026, 12, 14), Day(2026, 12, 14), 2},   // Monday: itself
        {Day(2026, 12, 16), Day(2026, 12, 14), 4},   // Wednesday
        {Day(2026, 12, 19), Day(2026, 12, 14), 7},   // Saturday
        {Day(2026, 12, 20), Day(2026, 12, 14), 1},   // Sunday ends the week
        {Day(2027, 1, 1), Day(2026, 12, 28), 6},     // across the year
    };
    for (const Case& c : cases) {
        HistoryWeek week = HistoryWeekOf(c.nToday);
        EXPECT_EQ(week.nWeekStart, c.nWeekStart) << c.nToday;
        EXPECT_EQ(week.nTodayWeekday, c.nTodayWeekday) << c.nToday;
    }
}

TEST(HistoryRulesTest, EntriesGroupByDayInThisWeekAndByWeeksBefore)
{
    struct Case {
        long nToday;
        long nDay;
        // Monday to Sunday of this week have the keys -7 to -1, and an earlier week has -7 minus
        // the weeks back: one week gives -8, 52 weeks give -59. A later group thus has the greater
        // key.
        int nKey;
        // The weekday texts are reached as kHistorySundayId plus 0 to 6, so those ids must stay
        // consecutive and start at Sunday. Today's group has its own text in place of the
        // weekday's.
        UINT nTextId;
        // Counted in weeks from Monday, not in spans of seven days from today. With the week
        // starting on the 14th, the 13th is already one week back, though only three days before
        // today, the 16th.
        int nWeeks;
    } cases[] = {
        // Today a Wednesday.
        {Day(2026, 12, 16), Day(2026, 12, 16), -5, kHistoryTodayId, 0},
        {Day(2026, 12, 16), Day(2026, 12, 15), -6, kHistorySundayId + 2, 0},   // Tuesday
        {Day(2026, 12, 16), Day(2026, 12, 14), -7, kHistorySundayId + 1, 0},   // Monday
        {Day(2026, 12, 16), Day(2026, 12, 13), -8, kHistoryLastWeekId, 1},     // last Sunday
        {Day(2026, 12, 16), Day(2026, 12, 7), -8, kHistoryLastWeekId, 1},      // seven days before
        {Day(2026, 12, 16), Day(2026, 12, 6), -9, kHistoryWeeksAgoId, 2},      // eight days before
        {Day(2026, 12, 16), Day(2026, 11, 30), -9, kHistoryWeeksAgoId, 2},
        {Day(2026, 12, 16), Day(2026, 11, 29), -10, kHistoryWeeksAgoId, 3},
        {Day(2026, 12, 16), Day(2025, 12, 17), -59, kHistoryWeeksAgoId, 52},
        // Today a Sunday: Sunday's group comes after Saturday's.
        {Day(2026, 12, 20), Day(2026, 12, 20), -1, kHistoryTodayId, 0},
        {Day(2026, 12, 20), Day(2026, 12, 19), -2, kHistorySundayId + 6, 0},
        {Day(2026, 12, 20), Day(2026, 12, 13), -8, kHistoryLastWeekId, 1},
        // Today a Monday: yesterday is last week.
        {Day(2026, 12, 14), Day(2026, 12, 13), -8, kHistoryLastWeekId, 1},
        // A day later in the week than today (a clock set back) keeps its weekday.
        {Day(2026, 12, 16), Day(2026, 12, 18), -3, kHistorySundayId + 5, 0},
    };
    for (const Case& c : cases) {
        HistoryGroup group = HistoryGroupOf(c.nDay, HistoryWeekOf(c.nToday));
        EXPECT_EQ(group.nKey, c.nKey) << c.nToday << " " << c.nDay;
        EXPECT_EQ(group.nTextId, c.nTextId) << c.nToday << " " << c.nDay;
        EXPECT_EQ(group.nWeeks, c.nWeeks) << c.nToday << " " << c.nDay;
    }
}

TEST(HistoryRulesTest, TodaysKeyGivesTodaysWeekdayBack)
{
    // Runs from Monday to Sunday, so each of the seven keys is turned back once: -7 gives 2 for
    // Monday, and -1 gives 1 for Sunday.
    for (long nToday = Day(2026, 12, 14); nToday < Day(2026, 12, 21); nToday++) {
        HistoryWeek week = HistoryWeekOf(nToday);
        EXPECT_EQ(HistoryTodayKey(week), HistoryGroupOf(nToday, week).nKey) << nToday;
        EXPECT_EQ(HistoryTodayWeekdayFromKey(HistoryTodayKey(week)), week.nTodayWeekday) << nToday;
    }
}

// A port stays part of the host. The kind does not promise a name: "http:" counts as a Host with
// an empty one.
TEST(HistoryRulesTest, SitesAreHostsOfWebAddressesAndMyComputerForFiles)
{
    struct Case {
        const char* url;
        HistorySiteKind kind;
        const char* host;
    } cases[] = {
        {"http://www.example.com/a/b.htm", HistorySiteKind::Host, "www.example.com"},
        {"https://secure.example.com/login", HistorySiteKind::Host, "secure.example.com"},
        {"http://127.0.0.1:8080", HistorySiteKind::Host, "127.0.0.1:8080"},
        {"ftp://ftp.example.org/pub/", HistorySiteKind::Host, "ftp.example.org"},
        {"file:///C:/pages/a.htm", HistorySiteKind::MyComputer, ""},
        {"about:blank", HistorySiteKind::None, ""},
        {"javascript:void(0)", HistorySiteKind::None, ""},
        {"mailto:a@example.com", HistorySiteKind::None, ""},
        {"HTTP://UPPER.example.com/", HistorySiteKind::None, ""},   // prefixes compare exactly
        {"ftp:x", HistorySiteKind::None, ""},
        {"http:", HistorySiteKind::Host, ""},
        {"", HistorySiteKind::None, ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that the cases without a host also prove that the old text is
        // cleared.
        CString strHost = "stale";
        EXPECT_EQ(HistorySiteOf(c.url, strHost), c.kind) << c.url;
        EXPECT_STREQ((LPCTSTR)strHost, c.host) << c.url;
    }
}

TEST(HistoryRulesTest, GroupsGoByKeyAndSitesBySortedTextIgnoringCase)
{
    struct GroupCase {
        std::vector<int> keys;
        int nKey;
        // With bReuse this is the equal entry; without it, the entry to insert before, the first
        // that is greater. -1 means the end: -8 goes before -7 at index 1, but -1 after -2 has
        // nothing to go before.
        int nIndex;
        bool bReuse;
    } groups[] = {
        {{}, -5, -1, false},
        {{-9, -7, -1}, -7, 1, true},
        {{-9, -7, -1}, -8, 1, false},
        {{-9, -7, -1}, -10, 0, false},
        {{-9, -7, -2}, -1, -1, false},
    };
    for (const GroupCase& c : groups) {
        HistoryPlace place = HistoryGroupPlace(c.keys, c.nKey);
        EXPECT_EQ(place.nIndex, c.nIndex) << c.nKey;
        EXPECT_EQ(place.bReuse, c.bReuse) << c.nKey;
    }

    // In order only when case is ignored. By plain character codes Beta.com would come first,
    // since "B" is less than "a".
    const std::vector<CString> sites = {"alpha.com", "Beta.com", "zeta.org"};
    struct SiteCase {
        const char* site;
        int nIndex;
        bool bReuse;
    } cases[] = {
        {"beta.com", 1, true}, {"ALPHA.COM", 0, true}, {"aaa.net", 0, false},
        {"gamma.net", 2, false}, {"zz.net", -1, false},
    };
    for (const SiteCase& c : cases) {
        HistoryPlace place = HistorySitePlace(sites, c.site);
        EXPECT_EQ(place.nIndex, c.nIndex) << c.site;
        EXPECT_EQ(place.bReuse, c.bReuse) << c.site;
    }
    EXPECT_EQ(HistorySitePlace({}, "a").nIndex, -1);
}

// A title is taken as it is, whatever characters it holds. Without one, the text after the last
// "/" is used, even inside a query, so "q?a=1/2" shows "2". When nothing follows that "/", or
// there is none, the whole address is shown.
TEST(HistoryRulesTest, APageShowsItsTitleOrTheEndOfItsAddress)
{
    struct Case {
        const char* title;
        const char* url;
        const char* text;
    } cases[] = {
        {"Front page", "http://example.com/index.htm", "Front page"},
        {"", "http://example.com/news/today.htm", "today.htm"},
        {"", "http://example.com/q?a=1/2", "2"},
        {"", "http://example.com/", "http://example.com/"},
        {"", "file:C:\\pages\\a.htm", "file:C:\\pages\\a.htm"},
        {"Say \"hi\" ..\\..\\up", "http://example.com/", "Say \"hi\" ..\\..\\up"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ((LPCTSTR)HistoryPageText(c.title, c.url), c.text) << c.url;
}

TEST(HistoryRulesTest, ARefreshRebuildsTodayByTheEntrysOwnDayAndFillsAnewOnAnotherDate)
{
    const long nToday = Day(2026, 12, 16);
    const HistoryWeek week = HistoryWeekOf(nToday);
    struct Case {
        long nVisited;
        // 0 is a day far in the past, so in the cases that use it the day of the visit decides.
        long nUpdated;
        bool bAdded;
    } cases[] = {
        {nToday, nToday, true},
        {nToday - 1, nToday, true},    // updated today: listed under Today, so it comes back
        {nToday, nToday - 3, true},
        {nToday - 1, nToday - 1, false},
        {nToday - 7, 0, false},        // a week ago today: last week, not Today
        {nToday + 7, 0, true},         // a date a week ahead shares Today's weekday and group
        {nToday + 1, 0, false},
    };
    for (const Case& c : cases) {
        // One day stands for the entry, and the later of the two decides in these cases: visited
        // yesterday but updated today puts it under Today.
        long nDay = HistoryEntryDay(c.nVisited, c.nUpdated);
        EXPECT_EQ(HistoryRefreshAdds(nDay, week), c.bAdded) << c.nVisited << " " << c.nUpdated;
    }

    // The first argument is the day the list was made for, the second the present one. Once they
    // differ, in either direction, the Today group belongs to the wrong date and rebuilding it
    // alone is not enough.
    EXPECT_EQ(HistoryRefreshOf(nToday, nToday), HistoryRefresh::Today);
    EXPECT_EQ(HistoryRefreshOf(nToday - 1, nToday), HistoryRefresh::FillAnew) << "past midnight";
    EXPECT_EQ(HistoryRefreshOf(nToday + 1, nToday), HistoryRefresh::FillAnew) << "a clock set back";
}

} // namespace
