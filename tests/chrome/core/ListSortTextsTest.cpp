#include "chrome/core/ListSortTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

int Sign(int n)
{
    return (n > 0) - (n < 0);
}

TEST(CListSortTexts, ComparesTextsIgnoringCaseAndReversesWhenDescending)
{
    struct Case {
        const char* a;
        const char* b;
        int nAscending;  // sign of the ascending result
    } cases[] = {
        {"apple", "Banana", -1},
        {"BANANA", "apple", 1},
        {"Same", "sAME", 0},
        {"", "a", -1},
        {"abc", "ab", 1},
        {"a10", "a9", -1},  // text order, not number order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        CListSortTexts up(1), down(0);
        for (CListSortTexts* t : {&up, &down}) {
            t->Add(10, c.a);
            t->Add(20, c.b);
        }
        EXPECT_EQ(Sign(up.Compare(10, 20)), c.nAscending);
        EXPECT_EQ(Sign(up.Compare(20, 10)), -c.nAscending);
        EXPECT_EQ(Sign(down.Compare(10, 20)), -c.nAscending);
    }
}

TEST(CListSortTexts, SharedItemDataTakesTheFirstRowsText)
{
    CListSortTexts t(1);
    t.Add(1, "m");
    t.Add(2, "b");
    t.Add(1, "a");  // a later row with the same data is compared as "m"
    EXPECT_GT(t.Compare(1, 2), 0);
    EXPECT_EQ(t.Compare(1, 1), 0);
    // A value the list never had compares as the empty text.
    EXPECT_LT(t.Compare(99, 2), 0);
    EXPECT_EQ(t.Compare(98, 99), 0);
}

TEST(CListSortTexts, SortsRowsAsTheListWouldAskIt)
{
    // Item data that is not the row index, as after a sort without renumbering.
    std::vector<std::pair<DWORD_PTR, const char*>> rows = {
        {7, "delta"}, {3, "Alpha"}, {9, "charlie"}, {1, "BRAVO"}};
    CListSortTexts t(1, (int)rows.size());
    for (const auto& r : rows)
        t.Add(r.first, r.second);
    std::vector<DWORD_PTR> order = {7, 3, 9, 1};
    std::sort(order.begin(), order.end(), [&](DWORD_PTR a, DWORD_PTR b) { return t.Compare(a, b) < 0; });
    EXPECT_EQ(order, (std::vector<DWORD_PTR>{3, 1, 9, 7}));
}

} // namespace
