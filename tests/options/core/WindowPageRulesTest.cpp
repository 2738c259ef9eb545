#include "options/core/WindowPageRules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(WindowPageRules, OnlyTheThreeSeparatorsOfTheNewWindowListAreRefused)
{
    // Positions 1, 4 and 7 are the separators of File / New; positions
    // outside the list are no separator (the page shows no entry for them).
    const std::set<int> separators = {1, 4, 7};
    for (int nPosition = -2; nPosition <= kNewWindowEntryCount + 1; nPosition++)
        EXPECT_EQ(IsNewWindowSeparator(nPosition), separators.count(nPosition) == 1) << nPosition;
}

TEST(WindowPageRules, ClipboardBoxKeepsTheValueWhileItStillAgrees)
{
    const struct {
        int nValue;
        bool bChecked;
        int nExpected;
    } cases[] = {
        {0, false, 0}, {0, true, 1},   // newly checked: address-like text
        {1, true, 1},  {1, false, 0},
        {2, true, 2},                  // "any text" is kept by a box that stays checked
        {2, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsClipBoxChecked(c.nValue), c.nValue != 0) << c.nValue;
        EXPECT_EQ(ClipValueFromBox(c.nValue, c.bChecked), c.nExpected) << c.nValue << " " << c.bChecked;
    }
}

TEST(WindowPageRules, BarMaskBoxesShowAndSetOnlyBitsZeroToNine)
{
    // 588 = bits 2, 3, 6 and 9: Address Bar, Search Bar, Tab Bar, Status Bar.
    std::set<int> checked;
    for (int nBox = 0; nBox < kBarMaskBoxCount; nBox++) {
        if (IsBarMaskBoxChecked(588, nBox))
            checked.insert(nBox);
    }
    EXPECT_EQ(checked, (std::set<int>{2, 3, 6, 9}));
    // A bit above 9 has no box.
    EXPECT_FALSE(IsBarMaskBoxChecked(0x400, 10));
    EXPECT_FALSE(IsBarMaskBoxChecked(0xFFFFFFFF, -1));

    const struct {
        DWORD dwOld, dwBoxes, dwExpected;
    } cases[] = {
        {588, 588, 588},                          // untouched: the same mask
        {588 | 0x400 | 0x80000000, 0, 0x400 | 0x80000000},  // boxes cleared, high bits stay
        {0x400, 0x3FF, 0x7FF},
        {0, 0x1000 | 0x1, 0x1},                   // only the ten box bits come from the boxes
        {0xFFFFFFFF, 0x200, 0xFFFFFE00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarMaskFromBoxes(c.dwOld, c.dwBoxes), c.dwExpected) << std::hex << c.dwOld << " " << c.dwBoxes;
}

} // namespace
