/*
 * Holds the side bar's decisions to tables: whether a command toggles the bar, which page it
 * stands for, when that page is refreshed or filled, how its menu item is checked, and how a saved
 * caption and width are restored. The caption links these rules, since it is compared with page
 * titles for toggling, for check marks and for reopening. Commands, captions and sizes go in as
 * plain values, so no bar has to exist.
 */
#include "chrome/core/SideBarRules.h"

#include <gtest/gtest.h>

namespace {

TEST(SideBarRulesTest, ACommandTogglesOnlyTheSamePageByItsExactCaption)
{
    struct Case {
        bool bHasPage;
        const char* caption;
        const char* title;
        bool bToggles;
    } cases[] = {
        {true, "Resource", "Resource", true},
        {false, "Resource", "Resource", false},   // the page's window failed: a new one
        {true, "History", "Resource", false},
        {true, "resource", "Resource", false},    // case counts
        {true, "Resource", "Ressource", false},   // a language change
        {true, "", "Resource", false},
        {false, "", "", false},
    };
    // Both conditions are needed: a live page and an exactly equal caption. The last row shows
    // that two equal but empty strings do not toggle without a page.
    for (const Case& c : cases)
        EXPECT_EQ(SideBarCommandToggles(c.bHasPage, c.caption, c.title), c.bToggles) << c.caption << "|" << c.title;
}

TEST(SideBarRulesTest, PagesAndTheirRefreshAndFillOrder)
{
    EXPECT_EQ(SideBarPageOf(32842), SideBarPage::History);
    EXPECT_EQ(SideBarPageOf(32793), SideBarPage::Favorites);
    EXPECT_EQ(SideBarPageOf(32964), SideBarPage::Folder);
    EXPECT_EQ(SideBarPageOf(32969), SideBarPage::Resource);
    // The id right after Resource's belongs to no page, so the mapping goes by single ids and not
    // by an open range.
    EXPECT_EQ(SideBarPageOf(32970), SideBarPage::None);

    struct Case {
        SideBarPage page;
        bool bVisible;
        bool bRefresh;
        BOOL bAll;
    } cases[] = {
        {SideBarPage::History, true, false, FALSE},  // hiding
        {SideBarPage::History, false, true, FALSE},  // showing again: today
        {SideBarPage::Resource, true, true, TRUE},
        {SideBarPage::Resource, false, true, FALSE},
        {SideBarPage::Favorites, true, false, FALSE},
        {SideBarPage::Favorites, false, false, FALSE},
        {SideBarPage::Folder, false, false, FALSE},
    };
    for (const Case& c : cases) {
        // The flag is the bar's state before the toggle. History therefore refreshes on the way in
        // but not on the way out, while Resource refreshes both ways and asks for everything when
        // it was visible.
        SideBarToggleRefresh r = ToggleRefreshOf(c.page, c.bVisible);
        EXPECT_EQ(r.bRefresh, c.bRefresh) << (int)c.page << " " << c.bVisible;
        // Without a refresh bAll has no meaning, so the FALSE in those rows is a filler and is not
        // compared.
        if (r.bRefresh) {
            EXPECT_EQ(r.bAll, c.bAll) << (int)c.page << " " << c.bVisible;
        }
    }
    EXPECT_FALSE(FillsBeforeShow(SideBarPage::History));
    EXPECT_TRUE(FillsBeforeShow(SideBarPage::Favorites));
    EXPECT_TRUE(FillsBeforeShow(SideBarPage::Folder));
    EXPECT_TRUE(FillsBeforeShow(SideBarPage::Resource));
}

TEST(SideBarRulesTest, AnItemIsCheckedWhileTheBarShowsItsTitle)
{
    struct Case {
        bool bHasWindow;
        bool bVisible;
        const char* caption;
        // -1 means there is no window to report on, even if the visible flag is set; 0 is
        // unchecked and 1 is checked.
        int nCheck;
    } cases[] = {
        {false, false, "Favorites", -1},
        {false, true, "Favorites", -1},
        {true, true, "Favorites", 1},
        {true, false, "Favorites", 0},
        {true, true, "Resource", 0},
        {true, true, "favorites", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SideBarItemCheck(c.bHasWindow, c.bVisible, c.caption, "Favorites"), c.nCheck) << c.caption;
}

TEST(SideBarRulesTest, ASavedCaptionReopensThePageOfTheSameTitle)
{
    // The place in the array decides the command, so both languages must list their titles in the
    // same order. "Resource" is spelt alike in both and still reopens after a language change,
    // while "History" finds no match among the other titles.
    const CString english[4] = {"History", "Favorites", "Folder", "Resource"};
    const CString other[4] = {"Verlauf", "Favoriten", "Ordner", "Resource"};
    struct Case {
        const char* caption;
        const CString* titles;
        UINT nCommand;
    } cases[] = {
        {"History", english, 32842},   {"Favorites", english, 32793}, {"Folder", english, 32964},
        {"Resource", english, 32969},  {"history", english, 0},       {"Resource ", english, 0},
        {"", english, 0},              {"Bookmarks", english, 0},     {"History", other, 0},
        {"Favoriten", other, 32793},   {"Resource", other, 32969},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SideBarCommandForCaption(c.caption, c.titles), c.nCommand) << c.caption;

    // A language file with an empty title reopens nothing from an empty caption.
    const CString blank[4] = {"", "Favorites", "Folder", "Resource"};
    EXPECT_EQ(SideBarCommandForCaption("", blank), 0u);
}

TEST(SideBarRulesTest, ASavedWidthIsHeldBetweenTheMinimumAndTheFrame)
{
    struct Case {
        int nWidth;
        int nFrame;
        int nExpected;
    } cases[] = {
        {200, 800, 200}, {32, 800, 32},   {5, 800, 32},    {0, 800, 32},   {-300, 800, 32},
        {800, 800, 800}, {5000, 800, 800}, {5000, 0, 5000}, {5000, 20, 5000}, {10, 0, 32},
    };
    // The frame is an upper bound only if it is not below the minimum: 5000 becomes 800 in a frame
    // of 800 but stays 5000 in one of 20 or 0. The minimum holds regardless, so 10 becomes 32 even
    // with a frame of 0.
    for (const Case& c : cases)
        EXPECT_EQ(ClampSideBarWidth(c.nWidth, 32, c.nFrame), c.nExpected) << c.nWidth << " in " << c.nFrame;
}

} // namespace
