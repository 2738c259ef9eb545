#include "pages/core/PageCommandRules.h"

#include "res/resource.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(PageCommandRules, DownloadTogglesFlipTheirBitAndReloadUnlessCtrl)
{
    struct {
        unsigned id;
        uint32_t before;
        bool ctrl;
        uint32_t after;
        bool reload;
        bool checkedAfter;
    } const cases[] = {
        {ID_TOOLS_DLCTL_IMAGES, 0x70, false, 0x60, true, false},
        {ID_TOOLS_DLCTL_IMAGES, 0x60, true, 0x70, false, true},
        {ID_TOOLS_DLCTL_VIDEOS, 0x70, false, 0x50, true, false},
        {ID_TOOLS_DLCTL_SOUNDS, 0x30, false, 0x70, true, true},
        // The forbidding bits: set means the item is not checked.
        {ID_TOOLS_DLCTL_SCRIPTS, 0x70, false, 0xF0, true, false},
        {ID_TOOLS_DLCTL_SCRIPTS, 0xF0, true, 0x70, false, true},
        {ID_TOOLS_DLCTL_JAVA, 0x170, false, 0x70, true, true},
        {ID_TOOLS_DLCTL_ACTIVEX, 0x70, false, 0x270, true, false},
        // Another command changes nothing and reloads nothing.
        {ID_TOOLS_PROXY_ENABLE_WEB, 0x70, false, 0x70, false, false},
    };
    for (const auto& c : cases) {
        DownloadToggle t = ToggleDownloadFlag(c.id, c.before, c.ctrl);
        EXPECT_EQ(t.dwFlags, c.after) << c.id;
        EXPECT_EQ(t.bReload, c.reload) << c.id;
        EXPECT_EQ(IsDownloadToggleChecked(c.id, t.dwFlags), c.checkedAfter) << c.id;
    }
}

TEST(PageCommandRules, AutoScrollPeriodFromSpeedSeedAndMouse)
{
    struct {
        double seed;
        int speed;
        bool mouse;
        int period;
    } const cases[] = {
        {1.0, 1, false, 100},
        {1.0, 2, false, 25},
        {1.0, 3, false, 11},  // 11.1 truncated
        {2.5, 3, false, 27},
        {1.0, 0, false, 0},   // speed 0: no timer rather than a division by zero
        {1.0, 0, true, 950},  // the mouse sets the speed
        {1.0, 3, true, 950},
        {0.0, 2, false, 0},
        {1e12, 1, false, INT_MAX},  // a seed too large for an int keeps the longest period
        {1.0, -2, false, 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoScrollPeriod(c.seed, c.speed, c.mouse), c.period) << c.seed << " " << c.speed << " " << c.mouse;
}

TEST(PageCommandRules, MouseOnTheScrollBarSetsThePeriod)
{
    // A 600 x 400 view with a 16-pixel bar each way: the bar runs x 584..600, y 1..384.
    struct {
        int x, y;
        int period;
    } const cases[] = {
        {590, 1, 101},    // the top: slow
        {590, 192, 51},   // the middle
        {590, 384, 1},    // the bottom: fast
        {584, 96, 76},    // the bar's left edge counts
        {600, 96, 76},
        {583, 96, 950},   // left of the bar: no scrolling
        {601, 96, 950},
        {590, 0, 950},    // above the bar
        {590, 385, 950},  // the corner below it
        {-5, -5, 950},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MouseScrollPeriod(c.x, c.y, 600, 400, 16, 16), c.period) << c.x << "," << c.y;
    // A view too low for a bar has none.
    EXPECT_EQ(MouseScrollPeriod(590, 5, 600, 16, 16, 16), 950);

    EXPECT_FALSE(MouseScrollPeriodChanged(50, 55));
    EXPECT_FALSE(MouseScrollPeriodChanged(55, 50));
    EXPECT_TRUE(MouseScrollPeriodChanged(50, 56));
    EXPECT_TRUE(MouseScrollPeriodChanged(56, 50));
}

TEST(PageCommandRules, PagedScrollBurstsAPageHeightAtATime)
{
    struct {
        int height;
        int divisor;
        int ticksToBurst;  // ticks counted before the burst comes
        int steps;         // 2-pixel steps of the burst
    } const cases[] = {
        {400, 1, 400, 200},  // one page: 400 pixels
        {400, 2, 200, 100},  // half
        {400, 4, 100, 50},   // quarter
        {401, 4, 100, 50},
        {3, 4, 1, 0},        // a view lower than the divisor: nothing to scroll
    };
    for (const auto& c : cases) {
        int nTicks = 0;
        for (int i = 1; i < c.ticksToBurst; i++)
            ASSERT_EQ(CountPagedScrollTick(nTicks, c.height, c.divisor), 0) << c.height << "/" << c.divisor << " tick " << i;
        EXPECT_EQ(CountPagedScrollTick(nTicks, c.height, c.divisor), c.steps) << c.height << "/" << c.divisor;
        EXPECT_EQ(nTicks, 0) << "the count starts again";
        EXPECT_EQ(CountPagedScrollTick(nTicks, c.height, c.divisor), c.ticksToBurst == 1 ? c.steps : 0);
    }
    // One line never counts towards a burst.
    int nTicks = 0;
    for (int i = 0; i < 1000; i++)
        EXPECT_EQ(CountPagedScrollTick(nTicks, 400, 0), 0);
    EXPECT_EQ(nTicks, 0);
}

TEST(PageCommandRules, AutoRefreshPeriodFitsATimer)
{
    EXPECT_EQ(AutoRefreshPeriod(60), 60000u);
    EXPECT_EQ(AutoRefreshPeriod(1), 1000u);
    EXPECT_EQ(AutoRefreshPeriod(0), 0u);
    EXPECT_EQ(AutoRefreshPeriod(-5), 0u);
    // Seconds whose milliseconds overflow 32 bits must not come out short:
    // 4294968 s x 1000 wraps to 704 ms.
    EXPECT_EQ(AutoRefreshPeriod(4294968), 0x7FFFFFFFu);
    EXPECT_EQ(AutoRefreshPeriod(10000000), 0x7FFFFFFFu);
    EXPECT_EQ(AutoRefreshPeriod(INT_MAX), 0x7FFFFFFFu);

    EXPECT_EQ(RefreshDialogSeconds(60), 60);
    EXPECT_EQ(RefreshDialogSeconds(10000000), 10000);
    EXPECT_EQ(RefreshDialogSeconds(0), 1);
}

TEST(PageCommandRules, ZoomMoreAndLessStepTenPoints)
{
    struct {
        const char* zoom;
        int more;
        int less;
    } const cases[] = {
        {"100%", 110, 90},
        {"", 110, 90},        // no zoom yet: from 100
        {"normal", 110, 90},  // not a number
        {"19%", 28, 9},       // More takes 19 as 18
        {"18%", 28, 8},
        {"12%", 22, 8},       // Less never goes below 8
        {"-40%", 10, 8},      // More counts below 0 as 0
        {"  150%", 160, 140},
        {"1.5", 11, 8},       // the integer of the text, as a page script reads it
        {"250px", 260, 240},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SteppedZoom(c.zoom, true), c.more) << c.zoom;
        EXPECT_EQ(SteppedZoom(c.zoom, false), c.less) << c.zoom;
    }
}

TEST(PageCommandRules, TheZoomOfAStyleAttribute)
{
    struct {
        const char* style;
        const char* zoom;
    } const cases[] = {
        {"zoom: 150%", "150%"},
        {"color: red; ZOOM:80%; margin: 0", "80%"},
        {"zoom: 50%; zoom: 70%", "70%"},
        {"color: red", ""},
        {"", ""},
        {"xzoom: 50%", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string((LPCTSTR)StyleZoomText(c.style)), c.zoom) << c.style;
}

TEST(PageCommandRules, TheControlSitsTwoPixelsBeyondTheView)
{
    struct {
        const char* name;
        bool atCorner;
        long width, height;
        int cx, cy;
        bool maxBranch;
        bool move;
        long setWidth, setHeight;
    } const cases[] = {
        {"not there yet: moved", false, 100, 100, 600, 400, false, true, -1, -1},
        {"there, right size", true, 604, 404, 600, 400, false, false, -1, -1},
        {"there, new width", true, 504, 404, 600, 400, false, false, 604, -1},
        {"there, new height", true, 604, 304, 600, 400, true, false, -1, 404},
        {"minimized outside the maximized branch: nothing", true, 604, 404, 0, 0, false, false, -1, -1},
        {"zero sides set in the maximized branch", true, 604, 404, 0, 0, true, false, 4, 4},
        {"zero width only", true, 504, 304, 0, 400, false, false, -1, 404},
    };
    for (const auto& c : cases) {
        ControlFit fit = FitControl(c.atCorner, c.width, c.height, c.cx, c.cy, c.maxBranch);
        EXPECT_EQ(fit.bMove, c.move) << c.name;
        EXPECT_EQ(fit.nWidth, c.setWidth) << c.name;
        EXPECT_EQ(fit.nHeight, c.setHeight) << c.name;
    }
}

TEST(PageCommandRules, SizingMaximizesOrResizesTheOthers)
{
    struct {
        const char* name;
        bool maxBranch, hasMaximize;
        int pageMax;
        int after;
        bool others;
    } const cases[] = {
        {"a maximized frame outside the branch marks the pages maximized", false, true, 0, 1, false},
        {"and stops before the others", false, true, 3, 1, false},
        {"after a system-menu restore the others follow", false, false, 3, 0, true},
        {"plain sizing", false, false, 0, 0, false},
        {"maximized pages stay maximized", true, true, 1, 1, false},
        {"tiled pages", false, false, 2, 2, false},
    };
    for (const auto& c : cases) {
        SizingAfter a = DecideSizingAfter(c.maxBranch, c.hasMaximize, c.pageMax);
        EXPECT_EQ(a.nPageMax, c.after) << c.name;
        EXPECT_EQ(a.bResizeOthers, c.others) << c.name;
    }
}

} // namespace
