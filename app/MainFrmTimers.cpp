// The main frame's timers: the 750 ms refresh of the bars' command states
// (the framework's idle update does not run them) and the crash-recovery
// list of open pages.
#include "app/MainFrm.h"

#include "app/AppMessages.h"

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_UI_UPDATE)
        OnUiTimer();
    CMDIFrameWnd::OnTimer(nIDEvent);
}

void CMainFrame::OnUiTimer()
{
    if (!IsWindowVisible() || IsIconic())
        return;
    if (m_nUiTicks % 2 == 0 && m_bFrameActive) {
        if (m_wndToolBar.m_hWnd)
            m_wndToolBar.PostMessage(WM_IDLEUPDATECMDUI, TRUE);
        // At most every 41 ticks (30.75 s), while the window is the user's.
        if (g_bOpenPagesChanged && m_nUiTicks == 40) {
            SaveOpenPages(TRUE);
            g_bOpenPagesChanged = FALSE;
        }
    }
    RefreshStatusBarOnTimer();
    if (++m_nUiTicks > 40)
        m_nUiTicks = 0;
}
