// The main frame's status bar: its panes, the secure icon, showing and
// hiding it, and the progress display of the page in front.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MonitorDlg.h"
#include "win/Dialog.h"

#include <cstdio>

namespace {

// The order here is the order of the panes. SetPaneInfo and SetPaneText address them by index, 0
// to 3, also in the status text code, so a new pane in between would shift those numbers.
const UINT kIndicators[] = {ID_INDICATOR_STATUS, ID_INDICATOR_PROGRESS, ID_INDICATOR_TOOLBAR, ID_INDICATOR_INFO};

} // namespace

BOOL CMainFrame::CreateStatusBar()
{
    if (!m_wndStatusBar.Create(this))
        return FALSE;
    m_wndStatusBar.m_nProgressWidth = 80;
    // The panes' texts come from their update handlers, not from strings.
    m_wndStatusBar.SetIndicators(kIndicators, (int)(sizeof(kIndicators) / sizeof(kIndicators[0])));
    // Only this pane stretches, so it takes the width the other three leave.
    m_wndStatusBar.SetPaneInfo(0, ID_INDICATOR_STATUS, SBPS_NOBORDERS | SBPS_STRETCH, 0);
    m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_PROGRESS, SBPS_NOBORDERS, 4);
    m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_TOOLBAR, SBPS_NOBORDERS, m_wndStatusBar.m_nToolBarWidth - 4);
    // The information pane grows with its text (m_statusInfo.m_nCharWidth a character).
    m_wndStatusBar.SetPaneInfo(3, ID_INDICATOR_INFO, SBPS_NOBORDERS, 0);
    // The bar's own font must be selected before measuring, since a fresh device context holds the
    // system font. If measuring fails, m_nCharWidth keeps its earlier value.
    HDC hDC = ::GetDC(m_wndStatusBar.m_hWnd);
    if (hDC) {
        HGDIOBJ hOld = ::SelectObject(hDC, (HGDIOBJ)m_wndStatusBar.SendMessage(WM_GETFONT));
        TEXTMETRICA tm = {};
        if (::GetTextMetricsA(hDC, &tm) && tm.tmAveCharWidth > 0)
            m_statusInfo.m_nCharWidth = tm.tmAveCharWidth;
        ::SelectObject(hDC, hOld);
        ::ReleaseDC(m_wndStatusBar.m_hWnd, hDC);
    }
    for (int i = 0; i < 4; i++)
        m_wndStatusBar.SetPaneText(i, "");
    // The toolbar is placed last, when the panes have their widths.
    m_wndStatusBar.RepositionToolbar();
    return TRUE;
}

void CMainFrame::ShowSecureIcon(BOOL bSecure)
{
    if (m_wndStatusBar.m_hWnd)
        m_wndStatusBar.GetStatusBarCtrl().SetIcon(0, bSecure ? m_hIconSecure : m_hIconInsecure);
}

void CMainFrame::ShowStatusBar(BOOL bShow)
{
    // The wish is stored even when there is no bar yet; IsStatusBarShown answers from it until the
    // window exists.
    m_bStatusBarShown = bShow;
    if (m_wndStatusBar.m_hWnd)
        ShowControlBar(&m_wndStatusBar, bShow, FALSE);
}

BOOL CMainFrame::IsStatusBarShown()
{
    return m_wndStatusBar.m_hWnd ? m_wndStatusBar.IsWindowVisible() : m_bStatusBarShown;
}

void CMainFrame::OnUpdateIndicatorProgress(CCmdUI*)
{
    // A negative value means there is no progress to show. The title is set back only on the
    // change from shown to hidden, so later updates leave it alone.
    if (g_nForegroundProgress < 0) {
        if (m_wndStatusBar.m_bProgressShown) {
            m_wndStatusBar.ShowProgress(FALSE);
            SetWindowText("Korvalo");
        }
        // The monitor window stays: only its percentage goes.
        if (m_pMonitorDlg && m_pMonitorDlg->m_hWnd)
            static_cast<CMonitorDlg*>(m_pMonitorDlg)->ShowPercent(-1);
        return;
    }
    if (!m_wndStatusBar.m_bProgressShown)
        m_wndStatusBar.ShowProgress(TRUE);
    m_wndStatusBar.m_wndProgress.SetPos(g_nForegroundProgress);
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%d%%", g_nForegroundProgress);
    m_wndStatusBar.SetProgressText(szText);
    if (m_pMonitorDlg && m_pMonitorDlg->m_hWnd)
        static_cast<CMonitorDlg*>(m_pMonitorDlg)->ShowPercent(g_nForegroundProgress);
    char szTitle[48];
    // At 45 the pane reads "45%" and the title "45%-Korvalo"; the doubled sign prints a single
    // one.
    std::snprintf(szTitle, sizeof(szTitle), "%d%%-Korvalo", g_nForegroundProgress);
    SetWindowText(szTitle);
}

void CMainFrame::RefreshStatusBarOnTimer()
{
    if (!m_wndStatusBar.m_hWnd)
        return;
    // Posted and not sent, so the panes' update handlers run from the message loop after the
    // timer's handler has returned.
    m_wndStatusBar.PostMessage(WM_IDLEUPDATECMDUI, TRUE);
    // The toolbar inside the bar is refreshed on every second tick, and only while the frame is
    // active.
    if (m_nUiTicks % 2 == 0 && m_bFrameActive)
        m_wndStatusBar.UpdateToolbar();
}
