/*
 * Checks the table of options pages and the rule that picks the page the ad filter command opens
 * on. One pass over the rows compares each number with its index, gathers classes and templates in
 * sets so that a repeat shows up, and collects the parents to compare the whole tree at the end.
 * The second test gives AdFilterStartPage last-page numbers inside and outside the table.
 */
#include "options/core/OptionsPages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The tree is built from the table in one pass: a parent must already be
// there, and page numbers are the rows (they are stored between runs).
TEST(OptionsPagesTest, EveryRowIsItsNumberAndAParentComesBeforeItsChildren)
{
    const OptionsPageInfo* pTable = OptionsPageTable();
    std::set<std::string> classes;
    std::set<unsigned> templates;
    std::vector<int> parents;
    for (int i = 0; i < kOptionsPageCount; i++) {
        const OptionsPageInfo& row = pTable[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.nPage, i);
        EXPECT_LT(row.nParent, i);
        EXPECT_GE(row.nParent, -1);
        if (row.nParent >= 0)
            EXPECT_EQ(pTable[row.nParent].nParent, -1) << "the tree is two levels deep";
        // ASSERT stops here because a null pointer must not reach the std::string made on the next
        // line.
        ASSERT_NE(row.pszClass, nullptr);
        EXPECT_TRUE(classes.insert(row.pszClass).second) << row.pszClass;
        EXPECT_TRUE(templates.insert(row.nIDTemplate).second) << row.nIDTemplate;
        EXPECT_NE(row.nCaptionID, 0u);
        ASSERT_NE(row.pszSection, nullptr);
        EXPECT_EQ(std::strncmp(row.pszSection, "Dialog", 6), 0) << row.pszSection;
        parents.push_back(row.nParent);
    }
    // The pages other commands open by number, and the tree's shape.
    EXPECT_STREQ(pTable[kPageDelete].pszClass, "CDeleteProp");
    EXPECT_STREQ(pTable[kPagePopupFilter].pszClass, "CPopupDlg");
    EXPECT_STREQ(pTable[kPageContentFilter].pszClass, "CUrlFilterProp");
    // Read by index: rows 1 to 3 hang under 0, rows 5 to 8 under 4, and 10, 13, 15 and 17 each
    // under the row before.
    EXPECT_EQ(parents, (std::vector<int>{-1, 0, 0, 0, -1, 4, 4, 4, 4, -1, 9, -1, -1, 12, -1, 14, -1, 16, -1}));
}

TEST(OptionsPagesTest, SetAdFilterOpensOnThePopupFilterUnlessAFilterPageWasLast)
{
    const struct {
        int nLast;
        int nStart;
    } cases[] = {
        {kPageGeneral, kPagePopupFilter},     {kPageDelete, kPagePopupFilter}, {kPageMouseDrag, kPagePopupFilter},
        {kPagePopupFilter, kPagePopupFilter}, {kPageContentFilter, kPageContentFilter},
        {kPageElse, kPagePopupFilter},        {-1, kPagePopupFilter},          {99, kPagePopupFilter},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdFilterStartPage(c.nLast), c.nStart) << c.nLast;
}

} // namespace
