// The commands that open the page manager in one of its modes.
#include "app/MainFrm.h"

#include "pages/PageManagerDlg.h"

void CMainFrame::RunPageManager(int nMode)
{
    CPageManagerDlg dlg(this);
    dlg.m_nMode = nMode;
    dlg.DoModal();
}

void CMainFrame::OnToolsPageManager()
{
    RunPageManager(PAGEMANAGER_LAST_VISITING);
}

void CMainFrame::OnWindowCurrentPages()
{
    RunPageManager(PAGEMANAGER_CURRENT_VISITING);
}

void CMainFrame::OnViewUndoCloseSet()
{
    RunPageManager(PAGEMANAGER_CURRENT_CLOSED);
}
