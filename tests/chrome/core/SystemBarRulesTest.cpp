/*
 * Covers the rules behind the system buttons and the toolbar drop-downs: which buttons and
 * separators appear, which menu a drop-down opens, and how travel and Up lists are sized. Button
 * lists are turned into short strings so that a whole layout can be compared at once. Drop-downs
 * are checked in two steps, first the menu position for a button and then the command expected at
 * such a position. The Up list is tested with the real parent function and with one that never
 * settles.
 */
#include "chrome/core/SystemBarRules.h"

#include "app/core/UrlUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// "P N | C | m r x": the buttons by letter, '|' a separator, '*' after a drop-down.
std::string Describe(const std::vector<SystemBarButton>& buttons)
{
    std::string s;
    for (const SystemBarButton& b : buttons) {
        if (!s.empty())
            s += ' ';
        switch (b.nID) {
        case 0: s += '|'; break;
        case 32934: s += 'P'; break;
        case 32935: s += 'N'; break;
        case 32775: s += 'C'; break;
        case 32884: s += 'm'; break;
        case 32882: s += 'r'; break;
        case 32776: s += 'x'; break;
        // An unexpected id becomes visible in the string and fails the comparison instead of
        // vanishing.
        default: s += '?';
        }
        if (b.bDropDown)
            s += '*';
    }
    return s;
}

TEST(SystemBarRulesTest, ButtonsPerSwitchSet)
{
    struct Case {
        // The switches follow the letters P, N, C, m, r, x. A separator can end the list, as in "N
        // |" and "P | C* |", whereas C alone has none.
        BOOL w[kWinButtonCount];
        const char* expected;
    } const cases[] = {
        {{1, 1, 1, 1, 1, 1}, "P N | C* | m r x"},
        {{0, 0, 1, 0, 0, 0}, "C*"},
        {{1, 0, 1, 0, 0, 0}, "P | C* |"},
        {{0, 0, 1, 1, 0, 0}, "C* | m"},
        {{0, 1, 0, 0, 0, 0}, "N |"},
        {{0, 0, 0, 1, 1, 1}, "m r x"},
        {{1, 1, 0, 0, 0, 1}, "P N | x"},
        {{0, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Describe(SystemBarButtons(c.w)));
}

TEST(SystemBarRulesTest, ButtonImagesAreTheSystemBarStrip)
{
    const BOOL all[kWinButtonCount] = {1, 1, 1, 1, 1, 1};
    std::vector<int> images;
    for (const SystemBarButton& b : SystemBarButtons(all))
        images.push_back(b.nImage);
    // The images follow the button order, not the strip order: P and N take 5 and 4, C takes 3,
    // and m, r and x take 0 to 2. Each separator has -1.
    EXPECT_EQ((std::vector<int>{5, 4, -1, 3, -1, 0, 1, 2}), images);
}

TEST(SystemBarRulesTest, DropDownDispatch)
{
    struct Case {
        UINT nButton;
        // In these rows the flag matters for button 1: TRUE opens the web proxy menu and FALSE the
        // search menu. Id 61212 opens the search menu even with TRUE.
        BOOL bGoProxy;
        DropDownKind kind;
        // These are positions in the main menu, counted from 0. An nSub of -1 stands for the
        // top-level menu itself, as for 33024.
        int nTop, nSub;
        bool bAbove;
    } const cases[] = {
        {32828, TRUE, DropDownKind::ProxyMenu, 0, 0, false},
        {32830, FALSE, DropDownKind::WebProxyMenu, 0, 0, false},
        {1, TRUE, DropDownKind::WebProxyMenu, 0, 0, false},
        {1, FALSE, DropDownKind::SearchMenu, 0, 0, false},
        {61212, TRUE, DropDownKind::SearchMenu, 0, 0, false},
        {32787, TRUE, DropDownKind::TravelMenu, 0, 0, false},
        {32788, TRUE, DropDownKind::TravelMenu, 0, 0, false},
        {32821, TRUE, DropDownKind::MailClients, 0, 0, false},
        {32960, TRUE, DropDownKind::HtmlEditors, 0, 0, false},
        {32775, TRUE, DropDownKind::MainSubMenu, 0, 11, false},
        {32777, TRUE, DropDownKind::MainSubMenu, 0, 7, false},
        {32980, TRUE, DropDownKind::MainSubMenu, 0, 0, false},
        {32795, TRUE, DropDownKind::MainSubMenu, 2, 4, false},
        {32799, TRUE, DropDownKind::MainSubMenu, 2, 5, false},
        {32975, TRUE, DropDownKind::MainSubMenu, 2, 9, false},
        {33024, TRUE, DropDownKind::MainSubMenu, 4, -1, false},
        {32974, TRUE, DropDownKind::MainSubMenu, 5, 0, false},
        {33015, TRUE, DropDownKind::MainSubMenu, 5, 2, false},
        {32991, TRUE, DropDownKind::MainSubMenu, 5, 3, false},
        {32808, TRUE, DropDownKind::MainSubMenu, 5, 4, false},
        {32827, TRUE, DropDownKind::MainSubMenu, 5, 7, false},
        {33156, TRUE, DropDownKind::MainSubMenu, 5, 8, false},
        {60000, TRUE, DropDownKind::UpMenu, 0, 0, false},
        {61373, TRUE, DropDownKind::MainSubMenu, 5, 10, true},
        {32772, TRUE, DropDownKind::None, 0, 0, false},
        {0, TRUE, DropDownKind::None, 0, 0, false},
    };
    for (const Case& c : cases) {
        DropDownMenu menu = DropDownMenuFor(c.nButton, c.bGoProxy);
        EXPECT_EQ(c.kind, menu.kind) << c.nButton;
        // Other kinds have no place in the main menu, so their zeros in the table are fillers and
        // are not compared.
        if (c.kind != DropDownKind::MainSubMenu)
            continue;
        EXPECT_EQ(c.nTop, menu.nTop) << c.nButton;
        EXPECT_EQ(c.nSub, menu.nSub) << c.nButton;
        EXPECT_EQ(c.bAbove, menu.bAbove) << c.nButton;
    }
}

TEST(SystemBarRulesTest, SubMenusThatPositionsHoldToday)
{
    // Tools 0, 2 and 7 hold Ad Filter, Skin and Search until their own menus
    // are in: each asks for a command those do not hold.
    EXPECT_EQ(32974u, ExpectedSubMenuCommand(5, 0));
    EXPECT_EQ(33015u, ExpectedSubMenuCommand(5, 2));
    EXPECT_EQ(33026u, ExpectedSubMenuCommand(5, 7));
    // Position 10 names a command as well, while the zeros expected below mean that none is asked
    // for.
    EXPECT_EQ(32820u, ExpectedSubMenuCommand(5, 10));
    // The top-level menus and View's places hold nothing else.
    for (auto pos : {std::pair<int, int>{4, -1}, {2, 4}, {2, 5}, {2, 9}, {0, 0}, {0, 11}})
        EXPECT_EQ(0u, ExpectedSubMenuCommand(pos.first, pos.second)) << pos.first << "," << pos.second;
}

TEST(SystemBarRulesTest, TravelListsAndSteps)
{
    // Without a travel log the menu stops at 9 entries, with one at 256: 12 gives 9 or 12, and 300
    // gives 256. A negative count is treated as an empty list.
    struct Case {
        int nEntries;
        BOOL bTravelLog;
        int nItems;
    } const cases[] = {
        {12, FALSE, 9}, {9, FALSE, 9}, {3, FALSE, 3}, {0, FALSE, 0}, {-1, FALSE, 0},
        {12, TRUE, 12}, {256, TRUE, 256}, {300, TRUE, 256}, {40000, TRUE, 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nItems, TravelMenuCount(c.nEntries, c.bTravelLog)) << c.nEntries << " " << c.bTravelLog;
    // The step count is the id minus 0x7C00 plus 1, so 0x7C02 goes 3 steps. The 256 valid ids
    // match the largest menu above, and 0 marks an id outside them.
    EXPECT_EQ(1, TravelSteps(0x7C00));
    EXPECT_EQ(3, TravelSteps(0x7C02));
    EXPECT_EQ(256, TravelSteps(0x7C00 + 255));
    EXPECT_EQ(0, TravelSteps(0x7C00 + 256));
    EXPECT_EQ(0, TravelSteps(0x7BFF));
}

TEST(SystemBarRulesTest, UpListFollowsTheParents)
{
    auto up = [](const CString& s) { return GetUpLevelUrl(s); };
    std::vector<CString> list = UpLevelList("http://a.example/x/y/z/page.htm", up);
    // Without this the loop below would pass on an empty list without checking anything.
    ASSERT_FALSE(list.empty());
    // Every entry is the parent of the one before, and the list ends where the parent stops changing.
    CString strPrevious = "http://a.example/x/y/z/page.htm";
    for (const CString& s : list) {
        EXPECT_EQ(GetUpLevelUrl(strPrevious), s);
        EXPECT_NE(strPrevious, s);
        strPrevious = s;
    }
    EXPECT_EQ(GetUpLevelUrl(strPrevious), strPrevious);
    EXPECT_TRUE(UpLevelList("about:blank", up).empty());

    // An address whose parents never stop gives ten.
    int n = 0;
    // The counter makes each parent differ from the last, so the stop on an unchanged address
    // cannot trigger and the limit kUpMax has to end the list.
    auto endless = [&n](const CString&) {
        CString s;
        s.Format("http://h/%d", ++n);
        return s;
    };
    EXPECT_EQ((size_t)kUpMax, UpLevelList("http://h/", endless).size());
}

} // namespace
