#include "app/core/DisplayModes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const DWORD kDefaultShow = 588;  // address, search, tab and status bars

// Ten bars that can be shown, hidden or missing, and a window that is normal,
// full screen, minimized or hidden.
struct FakeFrame : CDisplayModeHost {
    bool shown[kFullScreenBarCount];
    bool exists[kFullScreenBarCount];
    bool bFullScreenWindow = false;
    bool bMinimized = false;
    bool bBringBackRefused = false;
    int nLayouts = 0;
    std::vector<std::string> log;

    FakeFrame()
    {
        for (int i = 0; i < kFullScreenBarCount; i++)
            shown[i] = exists[i] = true;
    }
    BOOL IsBarShown(int nBit) override { return exists[nBit] && shown[nBit]; }
    void ShowBar(int nBit, BOOL bShow) override
    {
        if (exists[nBit])
            shown[nBit] = bShow != FALSE;
    }
    void RecalcBarLayout() override { nLayouts++; }
    void EnterFullScreenWindow() override
    {
        log.push_back("enter window");
        bFullScreenWindow = true;
    }
    void LeaveFullScreenWindow() override
    {
        log.push_back("leave window");
        bFullScreenWindow = false;
    }
    BOOL BringBackWindow() override
    {
        if (bMinimized) {
            log.push_back("bring back");
            bMinimized = bBringBackRefused;
        }
        return !bMinimized;
    }
    // Bit i set for every bar shown.
    DWORD ShownMask() const
    {
        DWORD dw = 0;
        for (int i = 0; i < kFullScreenBarCount; i++)
            if (shown[i])
                dw |= (DWORD)1 << i;
        return dw;
    }
};

struct Modes {
    BOOL bFullScreen = FALSE, bFullScreenBarsHidden = FALSE, bAutoHide = FALSE, bAutoHideBarsHidden = FALSE;
    DWORD dwHidden = 0;
    DisplayModeState state{bFullScreen, bFullScreenBarsHidden, bAutoHide, bAutoHideBarsHidden, dwHidden,
                           kDefaultShow, kDefaultShow};
};

const DWORD kAllBars = (1u << kFullScreenBarCount) - 1;

TEST(DisplayModesTest, BarIdsAreTheViewToolbarsItems)
{
    const UINT expected[] = {59392, 32959, 32781, 32958, 32953, 32866, 32792, 32870, 32869, 59393};
    for (int i = 0; i < kFullScreenBarCount; i++)
        EXPECT_EQ(expected[i], g_aFullScreenBarIds[i]) << i;
}

TEST(DisplayModesTest, MasksKeepTheirBarsAndBringBackOnlyWhatWasShown)
{
    struct Case {
        const char* name;
        DWORD dwKeep;
        DWORD dwShownBefore;
        DWORD dwShownInMode;
    } const cases[] = {
        // toolbar, external, favorites, links, System Bar and menu bar go
        {"default masks", kDefaultShow, kAllBars, kDefaultShow},
        {"keep nothing", 0, kAllBars, 0},
        {"keep everything", kAllBars, kAllBars, kAllBars},
        // the links bar (bit 5) was hidden by the user: it stays hidden after
        {"user-hidden bar", kDefaultShow, kAllBars & ~(1u << 5), kDefaultShow},
        // a kept bar the user had hidden is not shown by the mode either
        {"user-hidden kept bar", kDefaultShow, kAllBars & ~(1u << 9), kDefaultShow & ~(1u << 9)},
    };
    for (const Case& c : cases) {
        FakeFrame frame;
        for (int i = 0; i < kFullScreenBarCount; i++)
            frame.shown[i] = (c.dwShownBefore >> i) & 1;
        DWORD dwHidden = 0xFFFF;
        HideModeBars(frame, dwHidden, c.dwKeep);
        EXPECT_EQ(c.dwShownInMode, frame.ShownMask()) << c.name;
        EXPECT_EQ(c.dwShownBefore & ~c.dwKeep, dwHidden) << c.name;
        RestoreModeBars(frame, dwHidden, c.dwKeep);
        EXPECT_EQ(c.dwShownBefore, frame.ShownMask()) << c.name;
    }
}

TEST(DisplayModesTest, MissingBarsAreSkipped)
{
    FakeFrame frame;
    frame.exists[1] = frame.exists[7] = false;  // external toolbar and System Bar not made
    frame.shown[1] = frame.shown[7] = false;
    DWORD dwHidden = 0;
    HideModeBars(frame, dwHidden, kDefaultShow);
    EXPECT_EQ(0u, dwHidden & ((1u << 1) | (1u << 7)));
    RestoreModeBars(frame, dwHidden, kDefaultShow);
    EXPECT_EQ(kAllBars & ~((1u << 1) | (1u << 7)), frame.ShownMask());
}

TEST(DisplayModesTest, FullScreenAndBackRestoresWindowAndBars)
{
    FakeFrame frame;
    Modes m;
    frame.shown[5] = false;  // the links bar, hidden by the user
    ToggleFullScreen(frame, m.state);
    EXPECT_TRUE(m.bFullScreen);
    EXPECT_TRUE(m.bFullScreenBarsHidden);
    EXPECT_TRUE(frame.bFullScreenWindow);
    EXPECT_EQ(kDefaultShow, frame.ShownMask());

    // The top edge shows the bars and leaving the rebar hides them, in full screen all along.
    LeaveFullScreenMode(frame, m.state, TRUE);
    EXPECT_FALSE(m.bFullScreenBarsHidden);
    EXPECT_EQ(kAllBars & ~(1u << 5), frame.ShownMask());
    EnterFullScreenMode(frame, m.state, TRUE);
    EXPECT_TRUE(m.bFullScreenBarsHidden);
    EXPECT_EQ(kDefaultShow, frame.ShownMask());
    EXPECT_EQ(std::vector<std::string>{"enter window"}, frame.log);

    ToggleFullScreen(frame, m.state);
    EXPECT_FALSE(m.bFullScreen);
    EXPECT_FALSE(frame.bFullScreenWindow);
    EXPECT_EQ(kAllBars & ~(1u << 5), frame.ShownMask());
}

TEST(DisplayModesTest, EachModeEndsTheOtherByItsLeaveStep)
{
    // F12 in full screen: the window comes back first, then auto hide hides its bars.
    FakeFrame frame;
    Modes m;
    m.state.dwAutoHideShow = 1u << 2;  // the address bar only
    ToggleFullScreen(frame, m.state);
    frame.log.clear();
    ToggleAutoHide(frame, m.state);
    EXPECT_EQ(std::vector<std::string>{"leave window"}, frame.log);
    EXPECT_FALSE(m.bFullScreen);
    EXPECT_FALSE(m.bFullScreenBarsHidden);
    EXPECT_FALSE(frame.bFullScreenWindow);
    EXPECT_TRUE(m.bAutoHide);
    EXPECT_TRUE(m.bAutoHideBarsHidden);
    EXPECT_EQ(1u << 2, frame.ShownMask());

    // F11 in auto hide: the bars come back, then full screen.
    frame.log.clear();
    ToggleFullScreen(frame, m.state);
    EXPECT_FALSE(m.bAutoHide);
    EXPECT_FALSE(m.bAutoHideBarsHidden);
    EXPECT_TRUE(m.bFullScreen);
    EXPECT_EQ(std::vector<std::string>{"enter window"}, frame.log);
    EXPECT_EQ(kDefaultShow, frame.ShownMask());

    // And F11 again ends in the normal window with every bar.
    ToggleFullScreen(frame, m.state);
    EXPECT_FALSE(m.bFullScreen);
    EXPECT_FALSE(m.bAutoHide);
    EXPECT_EQ(kAllBars, frame.ShownMask());
}

TEST(DisplayModesTest, AMinimizedWindowComesBackFirst)
{
    FakeFrame frame;
    Modes m;
    frame.bMinimized = true;
    ToggleFullScreen(frame, m.state);
    EXPECT_EQ((std::vector<std::string>{"bring back", "enter window"}), frame.log);
    EXPECT_TRUE(m.bFullScreen);

    // A window that stays away (a refused password) changes no mode.
    FakeFrame refused;
    Modes m2;
    refused.bMinimized = refused.bBringBackRefused = true;
    ToggleFullScreen(refused, m2.state);
    ToggleAutoHide(refused, m2.state);
    EXPECT_FALSE(m2.bFullScreen);
    EXPECT_FALSE(m2.bAutoHide);
    EXPECT_EQ(kAllBars, refused.ShownMask());
}

TEST(DisplayModesTest, StartUpWithBothStoredRestoresFullScreenOnly)
{
    struct Case {
        BOOL bFullScreen, bAutoHide;
        bool bWindow, bAutoHideAfter;
    } const cases[] = {
        {TRUE, TRUE, true, false},
        {TRUE, FALSE, true, false},
        {FALSE, TRUE, false, true},
        {FALSE, FALSE, false, false},
    };
    for (const Case& c : cases) {
        FakeFrame frame;
        Modes m;
        m.bFullScreen = c.bFullScreen;
        m.bAutoHide = c.bAutoHide;
        RestoreStoredMode(frame, m.state);
        EXPECT_EQ(c.bWindow, frame.bFullScreenWindow) << c.bFullScreen << c.bAutoHide;
        EXPECT_EQ(c.bAutoHideAfter, m.bAutoHide != FALSE) << c.bFullScreen << c.bAutoHide;
        EXPECT_EQ(c.bFullScreen || c.bAutoHide ? kDefaultShow : kAllBars, frame.ShownMask());

        // The close leaves whatever is on, once, and ends normal.
        LeaveDisplayModes(frame, m.state);
        EXPECT_FALSE(m.bFullScreen);
        EXPECT_FALSE(m.bAutoHide);
        EXPECT_FALSE(frame.bFullScreenWindow);
        EXPECT_EQ(kAllBars, frame.ShownMask());
        EXPECT_LE(frame.log.size(), 2u);
    }
}

} // namespace
