// The Monitor command: the floating window made on first use at its stored
// place, hidden by the next use and shown again by the one after; files
// dropped on it.
#include "app/MainFrm.h"

#include "app/MonitorDlg.h"
#include "app/SettingsAccess.h"
#include "res/resource.h"

#include <algorithm>

namespace {

const int kMonitorSize = 32;

// The stored place, or, when the window would lie outside every display
// (a display since removed, a hand-edited file), the nearest place inside
// the work area of the display nearest to it.
CPoint MonitorPlace(int nLeft, int nTop)
{
    // Far-off values are pulled in first, so that the arithmetic below
    // cannot overflow; no display lies out there.
    const int kFar = 1 << 24;
    nLeft = std::max(-kFar, std::min(nLeft, kFar));
    nTop = std::max(-kFar, std::min(nTop, kFar));
    CRect rc(nLeft, nTop, nLeft + kMonitorSize, nTop + kMonitorSize);
    if (::MonitorFromRect(&rc, MONITOR_DEFAULTTONULL))
        return rc.TopLeft();
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    if (!::GetMonitorInfoA(::MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &mi))
        return rc.TopLeft();
    const RECT& work = mi.rcWork;
    int x = std::max((int)work.left, std::min(nLeft, (int)work.right - kMonitorSize));
    int y = std::max((int)work.top, std::min(nTop, (int)work.bottom - kMonitorSize));
    return CPoint(x, y);
}

} // namespace

void CMainFrame::ShowMonitorWindow()
{
    CMonitorDlg* pDlg = static_cast<CMonitorDlg*>(m_pMonitorDlg);
    if (!pDlg || !pDlg->m_hWnd) {
        delete pDlg;
        m_pMonitorDlg = nullptr;
        pDlg = new CMonitorDlg;
        if (!pDlg->Create(IDD_MONITOR, nullptr)) {
            delete pDlg;
            return;
        }
        m_pMonitorDlg = pDlg;
        CPoint pt = MonitorPlace(ReadSetting(Settings::MonitorLeft), ReadSetting(Settings::MonitorTop));
        pDlg->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(kMonitorSize, kMonitorSize));
        pDlg->MoveWindow(pt.x, pt.y, kMonitorSize, kMonitorSize);
    }
    pDlg->ShowWindow(SW_SHOWNA);
    if (IsWindowVisible())
        SetForegroundWindow();
}

void CMainFrame::OnToolsMonitor()
{
    if (IsMonitorVisible()) {
        m_pMonitorDlg->SendMessage(WM_CLOSE);
        return;
    }
    ShowMonitorWindow();
}

void CMainFrame::OnUpdateToolsMonitor(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(IsMonitorVisible() ? 1 : 0);
}

void CMainFrame::OnMonitorDropFiles(HDROP hDropInfo)
{
    if (IsWindowVisible() && !IsIconic())
        SetForegroundWindow();
    else
        OnHotKey(0, 0);
    OnDropFiles(hDropInfo);
}
