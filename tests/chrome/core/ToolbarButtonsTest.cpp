#include "chrome/core/ToolbarButtons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

typedef std::map<std::string, int> Profile;

std::vector<int> Read(const Profile& profile)
{
    return ReadToolbarOrder([&profile](const CString& key, int nDefault) {
        auto it = profile.find((LPCTSTR)key);
        return it == profile.end() ? nDefault : it->second;
    });
}

std::vector<int> AllInTableOrder()
{
    std::vector<int> order;
    for (int i = 0; i < TOOLBAR_BUTTON_COUNT; i++)
        order.push_back(i);
    return order;
}

TEST(ToolbarButtons, StoredOrderDecodes)
{
    Profile full;
    for (int i = 0; i < 44; i++)
        full["B" + std::to_string(i)] = 43 - i;
    std::vector<int> reversed;
    for (int i = 43; i >= 0; i--)
        reversed.push_back(i);

    struct Case {
        const char* name;
        Profile profile;
        std::vector<int> order;
    } cases[] = {
        {"no section: every entry in table order", {}, AllInTableOrder()},
        {"New, a separator, end", {{"B0", 0}, {"B1", 1}, {"B2", -1}}, {0, 1}},
        {"44 values without an end", full, reversed},
        {"50 is a separator", {{"B0", 50}, {"B1", 44}, {"B2", 43}, {"B3", -1}}, {1, 1, 43}},
        {"-3 ends the buttons there", {{"B0", 5}, {"B1", -3}, {"B2", 6}, {"B3", -1}}, {5}},
        {"a missing key stands for its position", {{"B0", 9}, {"B2", -1}}, {9, 1}},
        {"an empty list", {{"B0", -1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.profile), c.order);
    }
}

TEST(ToolbarButtons, TableSeparatorsAndLabels)
{
    std::vector<int> separators, labels;
    for (int i = 0; i < TOOLBAR_BUTTON_COUNT; i++) {
        const ToolbarButtonInfo& b = g_aToolbarButtons[i];
        EXPECT_EQ(b.nCommand == 0, b.nStyle == TOOLBAR_STYLE_SEPARATOR) << i;
        if (b.nCommand == 0)
            separators.push_back(i);
        if (ShowsToolbarText(TEXT_LABEL_SELECTIVE, b.bLabel))
            labels.push_back(i);
        EXPECT_TRUE(ShowsToolbarText(TEXT_LABEL_ALL, b.bLabel));
        EXPECT_FALSE(ShowsToolbarText(TEXT_LABEL_NONE, b.bLabel));
    }
    EXPECT_EQ(separators, (std::vector<int>{1, 7, 13, 26}));
    // Back, Forward, Favorites, History, Folder and Paste.
    EXPECT_EQ(labels, (std::vector<int>{2, 3, 9, 10, 11, 43}));
}

TEST(ToolbarButtons, TextsAndSizes)
{
    EXPECT_EQ(ToolbarButtonText("\nNew"), CString("New"));
    EXPECT_EQ(ToolbarButtonText("Go back a page\nBack"), CString("Back"));
    EXPECT_EQ(ToolbarButtonText("Only\nfirst\nnewline"), CString("first\nnewline"));
    EXPECT_EQ(ToolbarButtonText("No tooltip part"), CString("No tooltip part"));

    struct Case {
        int nMode;
        BOOL bSmall;
        int cx, cy;
    } cases[] = {
        {1, TRUE, 58, 36}, {1, FALSE, 58, 44}, {0, TRUE, 20, 18},
        {0, FALSE, 24, 22}, {2, TRUE, 20, 18}, {2, FALSE, 24, 22},
    };
    for (const Case& c : cases) {
        ToolbarButtonSize size = ToolbarButtonSizeFor(c.nMode, c.bSmall);
        EXPECT_EQ(size.cx, c.cx) << c.nMode << c.bSmall;
        EXPECT_EQ(size.cy, c.cy) << c.nMode << c.bSmall;
    }
}

TEST(ToolbarButtons, CustomizeListsStartFromTheStoredOrder)
{
    CToolbarCustomizeModel model({0, 1, 2, 43, 1});
    EXPECT_EQ(model.Current(), (std::vector<int>{0, 1, 2, 43, 1, -1}));
    // The separator row first, then every button not shown: all 44 entries are offered.
    const std::vector<int>& available = model.Available();
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available[0], 1);
    EXPECT_EQ(available.size(), 1u + 40 - 3);
    for (int n : {0, 2, 43, 7})
        EXPECT_EQ(std::count(available.begin() + 1, available.end(), n), 0) << n;
    EXPECT_EQ(std::count(available.begin(), available.end(), 42), 1);

    // Unchanged lists write the stored order and the closing -1; every
    // separator entry is written as the separator entry 1.
    std::vector<int> stored = AllInTableOrder();
    std::vector<int> expected = stored;
    for (int& n : expected)
        if (g_aToolbarButtons[n].nCommand == 0)
            n = TOOLBAR_SEPARATOR_ENTRY;
    expected.push_back(-1);
    EXPECT_EQ(CToolbarCustomizeModel(stored).Values(), expected);
    EXPECT_EQ(CToolbarCustomizeModel({}).Values(), std::vector<int>{-1});
}

TEST(ToolbarButtons, CustomizeAddRemoveAndMove)
{
    CToolbarCustomizeModel model({0, 4});   // New, Stop; blank row at 2
    // Row 1 of the available list is Back (index 2).
    ASSERT_EQ(model.Available()[1], 2);
    EXPECT_EQ(model.Add(1, -1), 2);          // none selected: before the blank row
    EXPECT_EQ(model.Current(), (std::vector<int>{0, 4, 2, -1}));
    EXPECT_EQ(std::count(model.Available().begin(), model.Available().end(), 2), 0);
    EXPECT_EQ(model.Add(0, 1), 1);           // a separator before Stop; the row stays available
    EXPECT_EQ(model.Current(), (std::vector<int>{0, 1, 4, 2, -1}));
    EXPECT_EQ(model.Available()[0], 1);
    EXPECT_EQ(model.Add(-1, 0), -1);         // nothing selected in the available list
    EXPECT_EQ(model.Add(99, 0), -1);

    // Moves: the blank row and the row above it do not go down; the first does not go up.
    EXPECT_EQ(model.MoveDown(3), -1);
    EXPECT_EQ(model.MoveDown(4), -1);
    EXPECT_EQ(model.MoveUp(0), -1);
    EXPECT_EQ(model.MoveUp(4), -1);
    EXPECT_EQ(model.MoveDown(0), 1);
    EXPECT_EQ(model.Current(), (std::vector<int>{1, 0, 4, 2, -1}));
    EXPECT_EQ(model.MoveUp(3), 2);
    EXPECT_EQ(model.Current(), (std::vector<int>{1, 0, 2, 4, -1}));

    // Remove: a button goes back to the end of the available list, a separator goes, the blank row stays.
    size_t nAvailable = model.Available().size();
    EXPECT_EQ(model.Remove(4), -1);
    EXPECT_EQ(model.Remove(0), 0);
    EXPECT_EQ(model.Available().size(), nAvailable);
    EXPECT_EQ(model.Remove(1), 1);
    EXPECT_EQ(model.Available().back(), 2);
    EXPECT_EQ(model.Values(), (std::vector<int>{0, 4, -1}));
}

} // namespace
