#include "pages/core/TabCommandRules.h"

#include "pages/core/PageRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One tab per letter: the page's address is "http://<letter>.example/" plus
// the address part, its title the title part.
//   'L' locked, 'C' closing, 'M' showing the marked image, '-' no page, '.' plain
struct TabSpec {
    char state;
    const char* url;
    const char* title;
};

std::vector<TabDescription> Tabs(const std::vector<TabSpec>& specs)
{
    std::vector<TabDescription> tabs;
    for (const TabSpec& s : specs) {
        TabDescription tab;
        tab.bPage = s.state != '-';
        tab.bLocked = s.state == 'L';
        tab.bClosing = s.state == 'C';
        tab.nImage = s.state == 'M' ? TAB_IMAGE_MARKED : TAB_IMAGE_READ;
        tab.strUrl = s.url;
        tab.strTitle = s.title;
        tabs.push_back(tab);
    }
    return tabs;
}

// Five pages: a plain news page, a locked news page, a marked mail page, a
// page already closing and a plain shop page.
const std::vector<TabSpec> kFive = {
    {'.', "http://news.example/a", "News A"},
    {'L', "http://news.example/b", "News B"},
    {'M', "http://mail.example/", "Inbox"},
    {'C', "http://news.example/c", "News C"},
    {'.', "http://shop.example/", "Shop"},
};

TEST(TabPicks, EachCloseAndMarkCommandTakesItsTabsFromTheLastToTheFirst)
{
    struct {
        const char* name;
        TabPick pick;
        int target;
        const char* text;
        std::vector<int> expected;
    } const cases[] = {
        {"close all skips locked and closing tabs", TabPick::CloseAll, -1, "", {4, 2, 0}},
        {"keep current keeps the target", TabPick::CloseAllKeepCurrent, 4, "", {2, 0}},
        {"keep current on a locked target", TabPick::CloseAllKeepCurrent, 1, "", {4, 2, 0}},
        {"left of the target, the target stays", TabPick::CloseLeft, 2, "", {0}},
        {"left of the first tab", TabPick::CloseLeft, 0, "", {}},
        {"right of the target", TabPick::CloseRight, 0, "", {4, 2}},
        {"right of the last tab", TabPick::CloseRight, 4, "", {}},
        {"alike address", TabPick::CloseAlikeUrl, -1, "news.example", {0}},
        {"alike address is case-sensitive", TabPick::CloseAlikeUrl, -1, "NEWS", {}},
        {"alike title", TabPick::CloseAlikeTitle, -1, "Inbox", {2}},
        {"alike title matches a part", TabPick::CloseAlikeTitle, -1, "ho", {4}},
        {"unmarked spares the marked image", TabPick::CloseUnmarked, -1, "", {4, 0}},
        {"mark alike takes locked and closing tabs too", TabPick::MarkAlikeUrl, -1, "news", {3, 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickTabs(c.pick, Tabs(kFive), c.target, c.text), c.expected) << c.name;
}

TEST(TabPicks, AnEmptyTextTakesNoTab)
{
    for (TabPick pick : {TabPick::CloseAlikeUrl, TabPick::CloseAlikeTitle, TabPick::MarkAlikeUrl})
        EXPECT_TRUE(PickTabs(pick, Tabs(kFive), 0, "").empty()) << (int)pick;
}

TEST(TabPicks, ATargetThatIsNoTabTakesNothing)
{
    for (TabPick pick : {TabPick::CloseAllKeepCurrent, TabPick::CloseLeft, TabPick::CloseRight}) {
        EXPECT_TRUE(PickTabs(pick, Tabs(kFive), -1).empty()) << (int)pick;
        EXPECT_TRUE(PickTabs(pick, Tabs(kFive), 5).empty()) << (int)pick;
    }
}

TEST(TabPicks, TabsWithoutAPageAreNeverTaken)
{
    const std::vector<TabSpec> specs = {
        {'-', "http://news.example/", "News"},
        {'.', "http://news.example/", "News"},
    };
    EXPECT_EQ(PickTabs(TabPick::CloseAll, Tabs(specs), -1), std::vector<int>{1});
    EXPECT_EQ(PickTabs(TabPick::MarkAlikeUrl, Tabs(specs), -1, "news"), std::vector<int>{1});
    EXPECT_EQ(PickTabs(TabPick::CloseRight, Tabs(specs), 0), std::vector<int>{1});
}

TEST(TabNeighbours, PreviousAndNextWrapAround)
{
    struct {
        int selected;
        int count;
        bool next;
        int expected;
    } const cases[] = {
        {0, 3, false, 2},   // before the first: the last
        {2, 3, true, 0},    // after the last: the first
        {1, 3, false, 0},
        {1, 3, true, 2},
        {0, 1, true, 0},
        {0, 1, false, 0},
        {-1, 3, true, 0},   // no selection
        {-1, 3, false, 2},
        {0, 0, true, -1},   // no tabs
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeighbourTab(c.selected, c.count, c.next), c.expected)
            << c.selected << " of " << c.count << (c.next ? " next" : " previous");
}

// A tab's image through a sequence of lock, mark and protect flips.
struct ImageTab {
    int nShown = TAB_IMAGE_READ;
    int nSaved = TAB_IMAGE_NONE;
    bool bLocked = false, bMarked = false, bProtected = false;
    void Lock() { bLocked = !bLocked; nShown = LockedTabImage(bLocked, nShown, nSaved); }
    void Mark()
    {
        if (bMarked && nShown != TAB_IMAGE_MARKED)
            bMarked = false;
        bMarked = !bMarked;
        nShown = MarkedTabImage(bMarked, nShown, nSaved);
    }
    void Protect() { bProtected = !bProtected; nShown = ProtectedTabImage(bProtected, nShown, nSaved); }
};

TEST(TabImages, LockMarkAndProtectShowTheirImageAndGiveTheOldOneBack)
{
    struct {
        const char* steps;   // l lock, m mark, p protect (each a flip)
        int shown;
    } const cases[] = {
        {"l", TAB_IMAGE_LOCKED},
        {"ll", TAB_IMAGE_READ},
        {"m", TAB_IMAGE_MARKED},
        {"mm", TAB_IMAGE_READ},
        {"p", TAB_IMAGE_PROTECTED},
        {"pp", TAB_IMAGE_READ},
        {"lp", TAB_IMAGE_PROTECTED},
        {"lpp", TAB_IMAGE_LOCKED},       // still locked
        {"ml", TAB_IMAGE_LOCKED},
        {"mll", TAB_IMAGE_MARKED},       // still marked
        // The lock took the mark's image: a second mark marks again.
        {"mlm", TAB_IMAGE_MARKED},
        // Mark and unmark while locked saved the lock's image: unlocking
        // must not leave the lock showing.
        {"lmml", TAB_IMAGE_READ},
        {"lppl", TAB_IMAGE_READ},
    };
    for (const auto& c : cases) {
        ImageTab tab;
        for (const char* p = c.steps; *p; p++) {
            if (*p == 'l')
                tab.Lock();
            else if (*p == 'm')
                tab.Mark();
            else
                tab.Protect();
        }
        EXPECT_EQ(tab.nShown, c.shown) << c.steps;
    }
}

TEST(TabImages, AMarkSavedAsTheImageToGoBackToBecomesRead)
{
    // Marked, then marked again over an image another state set: the saved
    // image is the mark's own, and unmarking shows read instead.
    int nSaved = TAB_IMAGE_MARKED;
    EXPECT_EQ(MarkedTabImage(false, TAB_IMAGE_MARKED, nSaved), TAB_IMAGE_READ);
    EXPECT_EQ(nSaved, TAB_IMAGE_READ);
}

TEST(TabImages, AStopEndsOnlyALoadingImage)
{
    struct {
        int image;
        bool foreground;
        int expected;
        bool changed;
    } const cases[] = {
        {TAB_IMAGE_LOADING1, true, TAB_IMAGE_READ, true},
        {TAB_IMAGE_LOADING3, false, TAB_IMAGE_UNREAD, true},
        {TAB_IMAGE_LOADING2, false, TAB_IMAGE_UNREAD, true},
        {TAB_IMAGE_START, true, TAB_IMAGE_START, false},
        {TAB_IMAGE_LOCKED, false, TAB_IMAGE_LOCKED, false},
        {TAB_IMAGE_NONE, true, TAB_IMAGE_NONE, false},
    };
    for (const auto& c : cases) {
        bool bChanged = !c.changed;
        EXPECT_EQ(StoppedTabImage(c.image, c.foreground, &bChanged), c.expected) << c.image;
        EXPECT_EQ(bChanged, c.changed) << c.image;
    }
}

} // namespace
