/*
 * Pins how a right click on a menu item is classified and what the window list holds. A table of
 * item facts goes through the classifier one row at a time, then a list is built from 300 pages
 * and its surviving entries are inspected, and last the choice of a page's text is checked alone.
 * Items and pages are plain values and the text trimmer is passed in as a function, so the tests
 * create no menu or window.
 */
#include "chrome/core/MenuRightClick.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MenuRightClick, DispatchesByIdAndRefusesWhatCannotBeChosen)
{
    struct Case {
        const char* name;
        MenuItemFacts item;
        bool bShowMember;
        MenuRightClick expected;
    } const cases[] = {
        {"favorite", {5120, false, false, false}, true, MenuRightClick::Favorite},
        {"last favorite", {24575, false, false, false}, true, MenuRightClick::Favorite},
        {"group, members hidden", {24576, false, false, false}, false, MenuRightClick::GroupMembers},
        {"group, members shown", {24600, false, false, false}, true, MenuRightClick::PostCommand},
        {"first Up entry", {31232, false, false, false}, true, MenuRightClick::UpAddress},
        {"tenth Up entry", {31241, false, false, false}, true, MenuRightClick::UpAddress},
        {"past the tenth Up entry", {31242, false, false, false}, true, MenuRightClick::Nothing},
        {"end of the Up range", {31487, false, false, false}, true, MenuRightClick::Nothing},
        {"Load Images", {32808, false, false, false}, true, MenuRightClick::LoadImages},
        {"a command", {32772, false, false, false}, true, MenuRightClick::PostCommand},
        {"a window list page", {3073, false, false, false}, true, MenuRightClick::PostCommand},
        {"disabled command", {32772, false, false, true}, true, MenuRightClick::Nothing},
        {"disabled Load Images", {32808, false, false, true}, true, MenuRightClick::Nothing},
        {"separator", {0, false, true, false}, true, MenuRightClick::Nothing},
        {"sub-menu", {0xFFFFFFFFu, true, false, false}, true, MenuRightClick::Nothing},
        {"favorites folder", {5200, true, false, false}, true, MenuRightClick::Nothing},
    };
    // The last argument is the length of the Up list. With 10, id 31232 + 9 = 31241 is still an
    // address, while 31242 gives Nothing instead of being posted as a command.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyMenuRightClick(c.item, c.bShowMember, 10), c.expected) << c.name;
    EXPECT_EQ(ClassifyMenuRightClick({31232, false, false, false}, true, 0), MenuRightClick::Nothing) << "no list";
}

TEST(MenuRightClick, WindowListShowsTheFirst250PagesWithViews)
{
    std::vector<WindowListPage> pages(300, WindowListPage{true, "", "Page", 2});
    pages[1].bHasView = false;
    pages[2].strFixedTitle = "Fixed";
    pages[3].strTitle = "";
    pages[4].strTitle = "A long page title";
    // Six characters is shorter than "about:blank", so the whole text expected for the untitled
    // page also shows that this fallback bypasses the trimmer.
    auto trim = [](CString& s) {
        if (s.GetLength() > 6)
            s = s.Left(6) + "...";
    };
    std::vector<WindowListEntry> entries = BuildWindowList(pages, 3, trim);
    ASSERT_EQ(entries.size(), 249u) << "250 tabs listed, one without a view";
    EXPECT_EQ(entries[0].nID, 3072u);
    EXPECT_EQ(entries[1].nID, 3074u) << "ids keep the tab's index";
    EXPECT_STREQ(entries[1].strText, "Fixed");
    EXPECT_STREQ(entries[2].strText, "about:blank");
    EXPECT_STREQ(entries[3].strText, "A long...");
    // The limit counts tabs, not entries: page 249 is the last one listed, and skipping page 1
    // does not let page 250 in.
    EXPECT_EQ(entries.back().nID, 3072u + 249);
    EXPECT_EQ(entries[0].nImage, 2);
    // The active page is given by tab index, so index 3 marks id 3072 + 3 = 3075, although that
    // entry sits at position 2 in the list.
    for (const auto& e : entries)
        EXPECT_EQ(e.bDefault, e.nID == 3075u) << e.nID;
    EXPECT_TRUE(BuildWindowList({}, -1, trim).empty());
}

TEST(MenuRightClick, WindowListTextPrefersTheFixedTitle)
{
    EXPECT_STREQ(WindowListText("Fixed", "Title"), "Fixed");
    EXPECT_STREQ(WindowListText("", "Title"), "Title");
    EXPECT_STREQ(WindowListText("", ""), "about:blank");
}

} // namespace
