/*
 * Turns timer counts, flags and command numbers into decisions for the main frame; its state lives
 * in variables the caller passes in and in the hot-key filter. The open queue depends on order:
 * BeginOpenAll sets the new-tab policy to 0, the list is filled, EndOpenAll starts the timer or
 * restores the policy, and OpenQueueTick empties the list in batches. A nonzero nOpenQueueTimer
 * marks a running queue, and until it stops the user's policy is held in nSavedNewSequence.
 */
#include "app/core/MainFrameRules.h"

#include "favorites/core/GroupFile.h"
#include "res/resource.h"

namespace {

// Must be even: the save is decided inside the even-tick branch and would never come up on an odd
// count.
const int kLastUiTick = 40;
const int kBusyCheckEvery = 6;
const int kPagesPerQuickTick = 6;
const unsigned kQuickPeriodMs = 20;

// The system's command ids (winuser.h), and the application commands
// (APPCOMMAND_*) the frame maps.
const UINT kScMinimize = 0xF020;
const UINT kScClose = 0xF060;
const UINT kScRestore = 0xF120;

void StopQueue(OpenQueueState& state, COpenQueueHost& host)
{
    host.StopQueueTimer();
    state.nOpenQueueTimer = 0;
    state.nNewSequence = state.nSavedNewSequence;
}

} // namespace

UiTick UiTimerTick(int& nUiTicks, bool bFrameActive, bool bOpenPagesChanged)
{
    UiTick tick{false, false};
    if (nUiTicks % 2 == 0 && bFrameActive) {
        tick.bRefreshBars = true;
        tick.bSavePages = bOpenPagesChanged && nUiTicks == kLastUiTick;
    }
    // The wrap goes from 40 to 0, both even, so an active window refreshes its bars on two ticks
    // in a row there.
    if (++nUiTicks > kLastUiTick)
        nUiTicks = 0;
    return tick;
}

AnimTick AnimateIconTick(int& nBusyCheckTicks, BOOL& bPagesBusy, const std::function<bool()>& isAnyPageLoading)
{
    AnimTick tick{false, false};
    // The count goes from 0 to 6 and the pages are asked at 6; between checks the last answer in
    // bPagesBusy decides whether the icon moves on.
    if (nBusyCheckTicks >= kBusyCheckEvery) {
        bool bLoading = isAnyPageLoading();
        nBusyCheckTicks = 0;
        if (!bLoading && bPagesBusy)
            tick.bReset = true;
        bPagesBusy = bLoading;
    } else {
        nBusyCheckTicks++;
    }
    tick.bNextFrame = bPagesBusy != FALSE;
    return tick;
}

int OpenQueueBatch(int nInterval)
{
    return nInterval ? 1 : kPagesPerQuickTick;
}

unsigned OpenQueuePeriod(int nInterval)
{
    return nInterval > 0 ? (unsigned)nInterval * 1000u : kQuickPeriodMs;
}

void BeginOpenAll(OpenQueueState& state)
{
    if (!state.nOpenQueueTimer)
        state.nSavedNewSequence = state.nNewSequence;
    state.nNewSequence = 0;
}

void EndOpenAll(OpenQueueState& state, COpenQueueHost& host, int nTaken)
{
    if (nTaken > 1 && !state.listOpenQueue.IsEmpty()) {
        UINT_PTR nTimer = host.StartQueueTimer(OpenQueuePeriod(state.nInterval));
        if (nTimer) {
            state.nOpenQueueTimer = nTimer;
            return;
        }
        // Without a timer nothing would ever open the rest.
        state.listOpenQueue.RemoveAll();
    }
    // Also reached when the timer could not be set. If an earlier queue's timer still runs, its
    // next tick finds the list empty and restores the policy.
    if (!state.nOpenQueueTimer)
        state.nNewSequence = state.nSavedNewSequence;
}

void OpenQueueTick(OpenQueueState& state, COpenQueueHost& host)
{
    if (state.listOpenQueue.IsEmpty()) {
        StopQueue(state, host);
        return;
    }
    // Eight addresses without an interval go as six on one tick and two on the next, which also
    // stops the timer below.
    for (int i = OpenQueueBatch(state.nInterval); i > 0 && !state.listOpenQueue.IsEmpty(); i--) {
        CString strUrl = state.listOpenQueue.RemoveHead();
        // An address that cannot open is dropped: the queue goes on.
        if (IsGroupProgram(strUrl)) {
            if (!IsRemoteProgram(strUrl, [&](char chDrive) { return host.IsRemoteDrive(chDrive); }) ||
                host.ConfirmRemoteProgram(strUrl))
                host.RunQueuedProgram(strUrl);
        } else {
            host.OpenQueuedPage(strUrl);
        }
    }
    if (state.listOpenQueue.IsEmpty() && state.nOpenQueueTimer)
        StopQueue(state, host);
}

int NewSequenceToSave(const OpenQueueState& state)
{
    // While a queue runs nNewSequence is the temporary 0, and saving that would lose the user's
    // choice.
    return state.nOpenQueueTimer ? state.nSavedNewSequence : state.nNewSequence;
}

SysCommandAction ChooseSysCommandAction(UINT nCommand, const SysCommandContext& context)
{
    // 0xF063 becomes 0xF060 here and so matches kScClose.
    UINT nSystem = nCommand & 0xFFF0;
    if (context.bWayBack) {
        if (nSystem == kScMinimize && context.bMinimizeToTray)
            return SysCommandAction::HideToTray;
        if (nSystem == kScClose && context.bCloseToTray)
            return context.bCloseAllWhenCloseToTray ? SysCommandAction::CloseAllAndHide : SysCommandAction::HideToTray;
    }
    if (nSystem == kScRestore && context.bIconic && context.bActivePageProtected)
        return SysCommandAction::AskPassword;
    return SysCommandAction::Default;
}

HotKeyAction ChooseHotKeyAction(const HotKeyContext& context)
{
    if (!context.bShown)
        return context.bActivePageProtected && !context.bNoPassword ? HotKeyAction::AskPassword
                                                                   : HotKeyAction::Restore;
    return CanHideMainWindow(context.bWayBack, context.bMonitorVisible) ? HotKeyAction::Hide : HotKeyAction::Nothing;
}

bool CanHideMainWindow(bool bWayBack, bool bMonitorVisible)
{
    return bWayBack || bMonitorVisible;
}

// The first message counts even when the key is already up. After it, a message with the key down
// is a repeat until Poll has seen the key up.
bool CHotKeyRepeatFilter::Press(bool bKeyDown)
{
    if (m_bHeld && bKeyDown)
        return false;
    m_bHeld = true;
    return true;
}

void CHotKeyRepeatFilter::Poll(bool bKeyDown)
{
    if (!bKeyDown)
        m_bHeld = false;
}

AppCommandAction MapAppCommand(int nAppCommand)
{
    // Back, Forward and Refresh are kinds of their own and carry no command id; a number not
    // listed, such as 5, gives None.
    switch (nAppCommand) {
    case 1: return {AppCommandKind::Back, 0};
    case 2: return {AppCommandKind::Forward, 0};
    case 3: return {AppCommandKind::Refresh, 0};
    case 4: return {AppCommandKind::Post, ID_VIEW_STOP};
    case 7: return {AppCommandKind::Post, ID_FILE_NEW_HOME};
    case 28: return {AppCommandKind::Post, ID_EDIT_FIND};
    case 29: return {AppCommandKind::Post, ID_FILE_NEW_BLANK};
    case 30: return {AppCommandKind::Post, ID_FILE_OPEN_URL};
    case 31: return {AppCommandKind::Post, ID_FILE_CLOSE_WINDOW};
    case 32: return {AppCommandKind::Post, ID_FILE_SAVE_PAGE_AS};
    case 33: return {AppCommandKind::Post, ID_FILE_PRINT};
    case 36: return {AppCommandKind::Post, ID_EDIT_COPY};
    case 37: return {AppCommandKind::Post, ID_EDIT_CUT};
    case 38: return {AppCommandKind::Post, ID_EDIT_PASTE};
    default: return {AppCommandKind::None, 0};
    }
}

int SelectionAfterDelete(int nDeleted, int nCountAfter)
{
    if (nCountAfter <= 0)
        return -1;
    // Deleting item 1 with 4 left keeps index 1; deleting item 4 with 4 left gives 3.
    return nDeleted < nCountAfter ? nDeleted : nCountAfter - 1;
}
