// The main frame's timers: the 750 ms refresh of the bars' command states
// (the framework's idle update does not run them) and the crash-recovery
// list of open pages, the load animation of the window icon, and the open
// queue that opens a long list of addresses a few at a time.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/core/MainFrameRules.h"
#include "favorites/GroupDrives.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

int g_nSavedNewSequence = 1;

namespace {

// The queue's world: the frame's timer, pages and shell.
class CFrameQueueHost : public COpenQueueHost {
public:
    explicit CFrameQueueHost(CMainFrame* pFrame) : m_pFrame(pFrame) {}
    UINT_PTR StartQueueTimer(unsigned nPeriodMs) override
    {
        return m_pFrame->SetTimer(TIMER_OPEN_QUEUE, nPeriodMs, nullptr);
    }
    void StopQueueTimer() override { m_pFrame->KillTimer(TIMER_OPEN_QUEUE); }
    BOOL OpenQueuedPage(const CString& strUrl) override
    {
        return m_pFrame->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, FALSE) != nullptr;
    }
    BOOL RunQueuedProgram(const CString& strUrl) override { return CMainFrame::ShellOpen(strUrl); }
    BOOL ConfirmRemoteProgram(const CString& strUrl) override
    {
        return CMainFrame::s_pfnConfirmRunGroupProgram(strUrl);
    }
    BOOL IsRemoteDrive(char chDrive) override { return IsMappedNetworkDrive(chDrive); }

private:
    CMainFrame* m_pFrame;
};

} // namespace

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case TIMER_UI_UPDATE:
        OnUiTimer();
        break;
    case TIMER_ANIMATE_ICON:
        OnAnimateIconTimer();
        break;
    case TIMER_OPEN_QUEUE:
        OnOpenQueueTimer();
        break;
    case TIMER_HOT_KEY_RELEASE:
        PollHotKeyRelease();
        break;
    }
    CMDIFrameWnd::OnTimer(nIDEvent);
}

void CMainFrame::OnUiTimer()
{
    if (!IsWindowVisible() || IsIconic())
        return;
    UpdateSideBarCmdUI();
    // At most every 41 ticks (30.75 s), while the window is the user's.
    UiTick tick = UiTimerTick(m_nUiTicks, m_bFrameActive != FALSE, g_bOpenPagesChanged != FALSE);
    if (tick.bRefreshBars && m_wndToolBar.m_hWnd)
        m_wndToolBar.PostMessage(WM_IDLEUPDATECMDUI, TRUE);
    if (tick.bSavePages) {
        SaveOpenPages(TRUE);
        g_bOpenPagesChanged = FALSE;
    }
    RefreshStatusBarOnTimer();
}

BOOL CMainFrame::IsAnyPageLoading()
{
    m_nTabCount = m_wndTabBar.m_hWnd ? m_wndTabBar.GetItemCount() : 0;
    for (int i = 0; i < m_nTabCount; i++) {
        CChildFrame* pFrame = GetTabFrame(i);
        if (pFrame && pFrame->m_pView && pFrame->m_pView->m_nProgress > 0 && pFrame->m_pView->m_nProgress < 100)
            return TRUE;
    }
    return FALSE;
}

void CMainFrame::OnAnimateIconTimer()
{
    if (!m_bAnimateIcon)
        return;
    AnimTick tick = AnimateIconTick(m_nBusyCheckTicks, m_bPagesBusy, [this] { return IsAnyPageLoading() != FALSE; });
    if (tick.bReset)
        m_imgAnimIcon.Reset();
    if (tick.bNextFrame)
        m_imgAnimIcon.NextFrame();
}

void CMainFrame::OnOpenQueueTimer()
{
    CFrameQueueHost host(this);
    OpenQueueState state{m_listOpenQueue, m_nOpenQueueTimer, m_nNewSequence, g_nSavedNewSequence, m_nInterval};
    OpenQueueTick(state, host);
}

void CMainFrame::OpenAddressesQueued(const CStringList& listAddresses)
{
    CFrameQueueHost host(this);
    OpenQueueState state{m_listOpenQueue, m_nOpenQueueTimer, m_nNewSequence, g_nSavedNewSequence, m_nInterval};
    BeginOpenAll(state);
    int nTaken = 0;
    for (POSITION pos = listAddresses.GetHeadPosition(); pos;) {
        const CString& strUrl = listAddresses.GetNext(pos);
        if (nTaken++ == 0)
            OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, FALSE);
        else
            m_listOpenQueue.AddTail(strUrl);
    }
    EndOpenAll(state, host, nTaken);
    if (m_wndToolBar.m_hWnd)
        m_wndToolBar.GetToolBarCtrl().EnableButton(ID_FILE_STOP_OPEN_WINDOWS, m_nOpenQueueTimer != 0);
}

int CMainFrame::GetNewSequenceToSave()
{
    OpenQueueState state{m_listOpenQueue, m_nOpenQueueTimer, m_nNewSequence, g_nSavedNewSequence, m_nInterval};
    return NewSequenceToSave(state);
}

void CMainFrame::OnFileStopOpenWindows()
{
    // The timer stops at its next tick, which also brings the tab order back.
    m_listOpenQueue.RemoveAll();
}

void CMainFrame::OnUpdateFileStopOpenWindows(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nOpenQueueTimer != 0);
}
