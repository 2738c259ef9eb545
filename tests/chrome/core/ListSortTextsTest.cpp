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

// Lead bytes 0x81-0x9F as in a double-byte code page; their trail bytes
// include capital letters, which must not be folded.
bool FakeLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0x9F;
}

TEST(CListSortTexts, AgreesWithCompareNoCaseForEveryPair)
{
    const char* texts[] = {"", "a", "A", "ab", "aB", "B", "b", "Zeta", "zet", "caf\xC9", "caf\xE9", "x\x83" "Ay",
                           "x\x83" "ay", "X\x83" "A", "\x83", "\x9F" "Z", "~", "_",
                           // Longer than the eight bytes compared first.
                           "Longer common prefix A", "longer common prefix b", "LONGER COMMON PREFIX",
                           "longer c", "longer co", "longer c\xFF", "longer\x83" "Ab", "longer\x83" "aB"};
    for (bool bDoubleByte : {false, true}) {
        if (bDoubleByte) {
            CCodePageHooks hooks = {};
            hooks.IsLeadByte = FakeLeadByte;
            SetCodePageHooks(hooks);
        }
        CListSortTexts up(1), down(0);
        for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
            up.Add(i, texts[i]);
            down.Add(i, texts[i]);
        }
        for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
            for (size_t j = 0; j < sizeof texts / sizeof texts[0]; j++) {
                SCOPED_TRACE(testing::Message() << bDoubleByte << " \"" << texts[i] << "\" vs \"" << texts[j] << "\"");
                int expected = Sign(CString(texts[i]).CompareNoCase(texts[j]));
                EXPECT_EQ(Sign(up.Compare(i, j)), expected);
                EXPECT_EQ(Sign(down.Compare(i, j)), -expected);
            }
        }
    }
    ResetCodePageHooks();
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

TEST(CListSortTexts, LargeItemDataValuesAreFoundAsWellAsRowIndexes)
{
    // Owners may store pointers or ids as item data; row indexes are the usual case.
    const DWORD_PTR kBig = (DWORD_PTR)1 << 31;
    CListSortTexts t(1, 2);
    t.Add(kBig + 5, "b");
    t.Add(1, "c");
    t.Add(kBig + 7, "a");
    t.Add(kBig + 5, "z");
    EXPECT_LT(t.Compare(kBig + 7, kBig + 5), 0);
    EXPECT_LT(t.Compare(kBig + 5, 1), 0);
    EXPECT_GT(t.Compare(1, kBig + 7), 0);
    EXPECT_LT(t.Compare(kBig + 6, kBig + 7), 0) << "an unknown value compares as \"\"";
    EXPECT_LT(t.Compare(0, 1), 0);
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
