/*
 * Checks the frame window's rules as plain functions, with no window, timer or shell behind them.
 * The queue tests go through a fixture that owns the list and the sequence values and a fake host
 * that logs what it is asked to do. An open-all begins, opens its first address, queues the rest
 * and ends, and then a simulated clock drives the ticks until the host's timer is stopped. The
 * remaining tests feed counters or tables of flags to the timer, system command, hot key, app
 * command and selection rules and compare the answers.
 */
#include "app/core/MainFrameRules.h"

#include "res/resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fake timer, opener and shell; the clock fires the queue timer at its period.
struct FakeQueueHost : COpenQueueHost {
    unsigned nPeriodMs = 0;
    bool bRunning = false;
    // Set before a fill, this makes the timer fail to start, so the queue has no clock to drain
    // it.
    bool bRefuseTimer = false;
    BOOL bConfirm = FALSE;
    unsigned nNow = 0;
    std::vector<std::string> log;  // "page <url> @<ms>", "run <url>", "ask <url>"

    UINT_PTR StartQueueTimer(unsigned nPeriod) override
    {
        // Returns before the period and running flag are set, so a refused timer leaves the clock
        // stopped. A result of 0 means failure, as with the system's SetTimer.
        if (bRefuseTimer)
            return 0;
        nPeriodMs = nPeriod;
        bRunning = true;
        return 1000;
    }
    void StopQueueTimer() override { bRunning = false; }
    BOOL OpenQueuedPage(const CString& strUrl) override
    {
        // Logged before the result is known, so an address that fails to open still leaves its
        // entry and its time.
        log.push_back("page " + std::string((LPCTSTR)strUrl) + " @" + std::to_string(nNow));
        return strUrl != "bad";
    }
    BOOL RunQueuedProgram(const CString& strUrl) override
    {
        // Programs are logged without a time, unlike pages, so expected entries for them carry no
        // "@" part.
        log.push_back("run " + std::string((LPCTSTR)strUrl));
        return TRUE;
    }
    BOOL ConfirmRemoteProgram(const CString& strUrl) override
    {
        // The question is logged whatever the answer: a refusal leaves "ask" alone, a consent
        // leaves "ask" followed by "run".
        log.push_back("ask " + std::string((LPCTSTR)strUrl));
        return bConfirm;
    }
    // Z: is a mapped network share.
    BOOL IsRemoteDrive(char chDrive) override { return chDrive == 'Z' || chDrive == 'z'; }
};

// Holds the values that outlive a single call. Each OpenQueueState is only a view of them, so what
// the queue functions change shows up in these fields, and a fresh state can be made for every
// tick.
struct QueueFixture {
    CStringList list;
    UINT_PTR nTimer = 0;
    // Stands for the user's own setting. While a queue runs it reads 0, and it must be 2 again
    // when the queue is done.
    int nNewSequence = 2;
    // Differs from both 2 and 0, so a later 2 here proves that the fill stored the user's value.
    int nSaved = -7;
    FakeQueueHost host;
    OpenQueueState State(int nInterval) { return OpenQueueState{list, nTimer, nNewSequence, nSaved, nInterval}; }

    // An open-all of n addresses "u0".."u<n-1>": the first opens at once.
    void Fill(int nInterval, int n, const char* pszStem = "u")
    {
        // One state serves both the begin and the end call, with the list filled in between.
        OpenQueueState state = State(nInterval);
        BeginOpenAll(state);
        for (int i = 0; i < n; i++) {
            CString strUrl = CString(pszStem) + std::to_string(i).c_str();
            if (i == 0)
                host.OpenQueuedPage(strUrl);
            else
                list.AddTail(strUrl);
        }
        // The count includes the address opened directly. With n = 1 the list is empty and no
        // timer is needed; with n = 20 there are 19 left to queue.
        EndOpenAll(state, host, n);
    }
    // Runs the clock until the timer stops or the time is up.
    void Run(int nInterval, unsigned nUntilMs = 60000)
    {
        // The time limit ends the loop if a tick never stops the timer. The longest queue here
        // needs 38000 ms, well under the default 60000.
        while (host.bRunning && host.nNow < nUntilMs) {
            // The clock moves before the tick, so the first queued address opens one period after
            // the fill, not at 0.
            host.nNow += host.nPeriodMs;
            OpenQueueState state = State(nInterval);
            OpenQueueTick(state, host);
        }
    }
};

TEST(OpenQueueTest, TwentyFavoritesOpenSixPerQuickTickOrOnePerInterval)
{
    struct Case {
        int nInterval;
        unsigned nPeriod;
        std::vector<std::string> expectedTail;  // the last three opened
        unsigned nLastAt;
    } const cases[] = {
        // 1 at once, then 6 + 6 + 6 + 1 at 20, 40, 60, 80 ms.
        {0, 20, {"page u17 @60", "page u18 @60", "page u19 @80"}, 80},
        // One every 2 s: u1 at 2 s ... u19 at 38 s.
        {2, 2000, {"page u17 @34000", "page u18 @36000", "page u19 @38000"}, 38000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nInterval);
        QueueFixture f;
        f.Fill(c.nInterval, 20);
        EXPECT_EQ(f.host.nPeriodMs, c.nPeriod);
        EXPECT_EQ(f.nNewSequence, 0);  // new tabs at the end while it runs
        // The fill overwrote the -7 with the 2 that was in force before the sequence went to 0.
        EXPECT_EQ(f.nSaved, 2);
        EXPECT_EQ(f.host.log.front(), "page u0 @0");
        f.Run(c.nInterval);
        // Asserted, not just expected, because the slice of the last three entries below needs a
        // log at least that long.
        ASSERT_EQ(f.host.log.size(), 20u);
        EXPECT_EQ(std::vector<std::string>(f.host.log.end() - 3, f.host.log.end()), c.expectedTail);
        EXPECT_EQ(f.host.nNow, c.nLastAt);  // it stops on the tick that empties it
        EXPECT_FALSE(f.host.bRunning);
        EXPECT_EQ(f.nTimer, 0u);
        EXPECT_EQ(f.nNewSequence, 2);
    }
}

TEST(OpenQueueTest, ProgramsRunInAnySpellingAndAskWhenNotLocal)
{
    struct Case {
        const char* url;
        BOOL bConfirm;
        std::vector<std::string> expected;
    } const cases[] = {
        {"C:\\Tools\\a.exe", FALSE, {"run C:\\Tools\\a.exe"}},
        {"C:\\Tools\\a.EXE", FALSE, {"run C:\\Tools\\a.EXE"}},
        {"C:\\Tools\\a.Exe", FALSE, {"run C:\\Tools\\a.Exe"}},
        {"C:\\Tools\\a.exe.html", FALSE, {"page C:\\Tools\\a.exe.html @20"}},
        {"Z:\\Tools\\a.exe", FALSE, {"ask Z:\\Tools\\a.exe"}},
        {"\\\\server\\share\\a.exe", FALSE, {"ask \\\\server\\share\\a.exe"}},
        {"\\\\server\\share\\a.exe", TRUE, {"ask \\\\server\\share\\a.exe", "run \\\\server\\share\\a.exe"}},
        {"http://example.test/setup.exe", FALSE, {"ask http://example.test/setup.exe"}},
        {"file://host/share/a.EXE", TRUE, {"ask file://host/share/a.EXE", "run file://host/share/a.EXE"}},
        {"file:///C:/Tools/a.exe", FALSE, {"run file:///C:/Tools/a.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        QueueFixture f;
        f.host.bConfirm = c.bConfirm;
        OpenQueueState state = f.State(0);
        BeginOpenAll(state);
        f.list.AddTail(c.url);
        // Only one address is queued, but 2 is passed, as if another had opened at once. That
        // starts the timer while keeping the log down to the address under test.
        EndOpenAll(state, f.host, 2);
        f.Run(0);
        EXPECT_EQ(f.host.log, c.expected);
    }
}

TEST(OpenQueueTest, StopEmptiesTheQueueAndTheNextTickRestoresTheSequence)
{
    // Five addresses: u0 opens at once and four wait. Emptying the list does not itself stop the
    // timer; the next tick finds nothing to open, stops it and puts the 2 back. The log therefore
    // keeps its single entry.
    QueueFixture f;
    f.Fill(2, 5);
    f.list.RemoveAll();  // Stop Open Windows
    EXPECT_TRUE(f.host.bRunning);
    f.Run(2);
    EXPECT_EQ(f.host.log.size(), 1u);
    EXPECT_FALSE(f.host.bRunning);
    EXPECT_EQ(f.nNewSequence, 2);
}

TEST(OpenQueueTest, ASecondFillOrACloseWhileItRunsKeepsTheUsersSequence)
{
    QueueFixture f;
    f.Fill(2, 3);
    {
        OpenQueueState state = f.State(2);
        // The live sequence is 0 at this point, so the answer has to come from the saved value.
        EXPECT_EQ(NewSequenceToSave(state), 2);  // a close now saves the user's value, not 0
    }
    // The sequence already reads 0 here. Saving it again would replace the user's 2 with 0, and
    // the end of the queue would then restore the wrong value.
    f.Fill(2, 4, "v");  // while the first still runs
    EXPECT_EQ(f.nSaved, 2);
    f.Fill(2, 1, "w");  // a single page does not end the running queue's order
    EXPECT_EQ(f.nNewSequence, 0);
    f.Run(2);
    // Three u, four v and one w. The first of each fill opens at once, and the five others share
    // one queue.
    EXPECT_EQ(f.host.log.size(), 8u);
    EXPECT_EQ(f.nNewSequence, 2);
    OpenQueueState state = f.State(2);
    EXPECT_EQ(NewSequenceToSave(state), 2);
}

TEST(OpenQueueTest, OneAddressOrNoTimerLeavesNoQueue)
{
    QueueFixture f;
    f.Fill(0, 1);
    EXPECT_FALSE(f.host.bRunning);
    EXPECT_EQ(f.nNewSequence, 2);

    QueueFixture g;
    g.host.bRefuseTimer = true;
    g.Fill(0, 4);
    // With no timer no tick would ever come, so the three waiting addresses are dropped and the
    // sequence goes straight back to 2.
    EXPECT_TRUE(g.list.IsEmpty());
    EXPECT_EQ(g.nTimer, 0u);
    EXPECT_EQ(g.nNewSequence, 2);
}

TEST(OpenQueueTest, AnEntryThatCannotOpenIsDropped)
{
    QueueFixture f;
    f.Fill(0, 1);
    f.Fill(0, 2, "y");
    // Put in front of y1, so the failing entry is the first that the tick takes.
    f.list.AddHead("bad");
    f.Run(0);
    // Both queued entries carry @20: the failure neither ends the tick's batch nor puts the
    // address back for another try.
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"page u0 @0", "page y0 @0", "page bad @20", "page y1 @20"}));
    EXPECT_TRUE(f.list.IsEmpty());
}

TEST(FrameTimerTicksTest, BusyCheckOnEverySeventhTickResetsWhenLoadingEnds)
{
    // The caller keeps the tick count and the last answer between calls. The callback is used only
    // on every seventh tick, and the ticks between rely on the stored answer.
    int nTicks = 0;
    BOOL bBusy = FALSE;
    bool bLoading = true;
    int nAsked = 0;
    auto ask = [&] {
        nAsked++;
        return bLoading;
    };
    std::vector<AnimTick> ticks;
    for (int i = 0; i < 21; i++)
        ticks.push_back(AnimateIconTick(nTicks, bBusy, ask));
    // Asked on ticks 7, 14, 21 (indexes 6, 13, 20); animated from the first answer on.
    EXPECT_EQ(nAsked, 3);
    EXPECT_FALSE(ticks[5].bNextFrame);
    EXPECT_TRUE(ticks[6].bNextFrame);
    EXPECT_TRUE(ticks[12].bNextFrame);
    bLoading = false;
    // These six ticks still animate although loading has ended, because nobody has asked yet. The
    // seventh asks, gets false and resets the icon.
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(AnimateIconTick(nTicks, bBusy, ask).bNextFrame);
    AnimTick end = AnimateIconTick(nTicks, bBusy, ask);
    EXPECT_TRUE(end.bReset);
    EXPECT_FALSE(end.bNextFrame);
    // Seven more ticks include another question, also answered false. The reset marks the change
    // from busy to idle, not the idle state.
    for (int i = 0; i < 7; i++)
        EXPECT_FALSE(AnimateIconTick(nTicks, bBusy, ask).bReset);  // reset once only
}

TEST(FrameTimerTicksTest, BarsEveryOtherActiveTickPagesOnTheFortyFirst)
{
    int nTicks = 0;
    int nRefreshes = 0, nSaves = 0, nSaveAt = -1;
    for (int i = 0; i < 41; i++) {
        UiTick tick = UiTimerTick(nTicks, true, true);
        nRefreshes += tick.bRefreshBars;
        if (tick.bSavePages) {
            nSaves++;
            nSaveAt = i;
        }
    }
    // Ticks 0, 2, 4 and so on to 40 refresh, which makes 21 of 41; alternation starting with the
    // second tick would give 20.
    EXPECT_EQ(nRefreshes, 21);
    EXPECT_EQ(nSaves, 1);
    EXPECT_EQ(nSaveAt, 40);
    // The count wraps to 0 on the tick that saves, so the next round of 41 starts afresh.
    EXPECT_EQ(nTicks, 0);
    for (int i = 0; i < 41; i++) {
        EXPECT_FALSE(UiTimerTick(nTicks, false, true).bRefreshBars);  // inactive: the status bar only
    }
    for (int i = 0; i < 41; i++)
        EXPECT_FALSE(UiTimerTick(nTicks, true, false).bSavePages);
}

TEST(FrameDecisionsTest, SysCommands)
{
    // The system uses the low four bits of a system command for itself, so they must be masked off
    // before comparing. The row with kMin | 2 checks that.
    const UINT kMin = 0xF020, kClose = 0xF060, kRestore = 0xF120, kMax = 0xF030;
    // The flags are matched by position, so reordering the context's fields would silently change
    // every row. Minimizing hides only with both of the first two flags set, and restoring asks
    // only with both of the last two.
    struct Case {
        UINT nCommand;
        SysCommandContext context;
        SysCommandAction expected;
    } const cases[] = {
        {kMin, {true, true, true, false, false, false}, SysCommandAction::HideToTray},
        {kMin | 2, {true, true, true, false, false, false}, SysCommandAction::HideToTray},
        // No way back: minimized to the task bar as usual.
        {kMin, {false, true, true, false, false, false}, SysCommandAction::Default},
        {kMin, {true, false, true, false, false, false}, SysCommandAction::Default},
        {kClose, {true, true, true, false, false, false}, SysCommandAction::HideToTray},
        {kClose, {true, true, true, true, false, false}, SysCommandAction::CloseAllAndHide},
        {kClose, {false, true, true, true, false, false}, SysCommandAction::Default},
        {kClose, {true, true, false, true, false, false}, SysCommandAction::Default},
        // A protected page asks on restore, with or without a way back.
        {kRestore, {true, true, true, false, true, true}, SysCommandAction::AskPassword},
        {kRestore, {false, false, false, false, true, true}, SysCommandAction::AskPassword},
        {kRestore, {true, true, true, false, false, true}, SysCommandAction::Default},
        {kRestore, {true, true, true, false, true, false}, SysCommandAction::Default},
        {kMax, {true, true, true, false, true, true}, SysCommandAction::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nCommand << " " << c.context.bWayBack);
        EXPECT_EQ(ChooseSysCommandAction(c.nCommand, c.context), c.expected);
    }
}

TEST(FrameDecisionsTest, HotKeyActionsAndRepeats)
{
    // With the first flag off the window comes back, after a password if the second is on and the
    // third is off. With it on, the fourth or the fifth flag is enough to hide, and neither means
    // nothing happens.
    struct Case {
        HotKeyContext context;
        HotKeyAction expected;
    } const cases[] = {
        {{false, false, false, true, false}, HotKeyAction::Restore},
        {{false, true, false, true, false}, HotKeyAction::AskPassword},
        {{false, true, true, true, false}, HotKeyAction::Restore},  // a later copy's hand-off
        {{true, true, false, true, false}, HotKeyAction::Hide},
        {{true, false, false, false, false}, HotKeyAction::Nothing},
        {{true, false, false, false, true}, HotKeyAction::Hide},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseHotKeyAction(c.context), c.expected);

    // Press takes whether the key is down now and tells whether the press counts. Repeats of a
    // held key are swallowed until a poll sees the key up; a poll that still finds it down changes
    // nothing.
    CHotKeyRepeatFilter filter;
    EXPECT_TRUE(filter.Press(true));
    EXPECT_FALSE(filter.Press(true));
    filter.Poll(true);
    EXPECT_FALSE(filter.Press(true));
    filter.Poll(false);
    EXPECT_FALSE(filter.IsHeld());
    EXPECT_TRUE(filter.Press(true));
    // Pressed again and let go before the release was seen.
    EXPECT_TRUE(filter.Press(false));
}

TEST(FrameDecisionsTest, AppCommands)
{
    // Only Post carries a command id. The other kinds must give 0, and so must codes that are not
    // handled, such as 5, which lies between two handled ones.
    struct Case {
        int nAppCommand;
        AppCommandKind kind;
        UINT nCommand;
    } const cases[] = {
        {1, AppCommandKind::Back, 0},        {2, AppCommandKind::Forward, 0},
        {3, AppCommandKind::Refresh, 0},     {4, AppCommandKind::Post, ID_VIEW_STOP},
        {7, AppCommandKind::Post, ID_FILE_NEW_HOME},
        {28, AppCommandKind::Post, 57636},   {29, AppCommandKind::Post, ID_FILE_NEW_BLANK},
        {30, AppCommandKind::Post, 32892},   {31, AppCommandKind::Post, ID_FILE_CLOSE_WINDOW},
        {32, AppCommandKind::Post, ID_FILE_SAVE_PAGE_AS},
        {33, AppCommandKind::Post, ID_FILE_PRINT},
        {36, AppCommandKind::Post, 57634},   {37, AppCommandKind::Post, 57635},
        {38, AppCommandKind::Post, 57637},
        // Volume, mute, media keys: not ours.
        {8, AppCommandKind::None, 0},        {9, AppCommandKind::None, 0},
        {10, AppCommandKind::None, 0},       {0, AppCommandKind::None, 0},
        {5, AppCommandKind::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nAppCommand);
        AppCommandAction action = MapAppCommand(c.nAppCommand);
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(action.nCommand, c.nCommand);
    }
}

TEST(FrameDecisionsTest, SelectionAfterDelete)
{
    // The selection stays at the deleted index, where the next item has moved up, but not beyond
    // the last item. Deleting 3 with 3 left gives 2, and an empty list gives -1.
    struct Case {
        int nDeleted, nCountAfter, expected;
    } const cases[] = {
        {0, 3, 0}, {1, 3, 1}, {3, 3, 2}, {2, 2, 1}, {0, 0, -1}, {0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionAfterDelete(c.nDeleted, c.nCountAfter), c.expected) << c.nDeleted << " " << c.nCountAfter;
}

} // namespace
