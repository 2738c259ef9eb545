// Main-frame members whose features are not in the program yet. Each keeps
// its caller's order and does nothing, or answers as if the feature were
// off, until its feature takes it over in its own file.
#include "app/MainFrm.h"

#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "pages/PellbrookView.h"
#include "pages/StubCalls.h"

// ---- opening pages
void CMainFrame::OpenAllFavorites(LPCTSTR) {}

// ---- download manager: none is chosen until its settings are read
BOOL CMainFrame::IsDownloadManagerType(CString)
{
    return FALSE;
}
void CMainFrame::SendToDownloadManager(CString, CChildFrame*) {}

// ---- the collector: it logs filtered addresses and takes the filters' lines
void CMainFrame::LogFilteredItem(CString, int) {}

// ---- status bar, address box and the page actions after loading
// Until pane 0 shows them, the last status text is kept where tests can read it.
CString g_strLastStatusText;
void CMainFrame::SetStatusText(LPCTSTR lpszText)
{
    g_strLastStatusText = lpszText ? lpszText : "";
}
// Pane 0's secure icon and pane 3's information come with the status texts;
// meanwhile pane 0 shows the menu prompts and tooltips come from the strings.
void CMainFrame::OnUpdateIndicatorStatus(CCmdUI*) {}
void CMainFrame::OnUpdateIndicatorInfo(CCmdUI*) {}
BOOL CMainFrame::OnToolTipText(UINT, NMHDR*, LRESULT*)
{
    return FALSE;
}
// A right click in an open menu comes with the window list.
BOOL CMainFrame::OnMenuRButtonUp(UINT, CMenu*)
{
    return TRUE;
}
void CMainFrame::SetSecureFlag(BOOL bSecure)
{
    m_bPageSecure = bSecure;
}
void CMainFrame::RunSelectedTools(CChildFrame*, BOOL) {}
void CMainFrame::SetPageBackground(CChildFrame*) {}

// ---- settings loading and saving: the steps of features still to come
void CMainFrame::ReadIEProxy() {}
void CMainFrame::ApplyProxy() {}
void CMainFrame::OpenSideBarPane(LPCTSTR) {}
void CMainFrame::LoadProxyList() {}
void CMainFrame::SaveProxyList() {}
BOOL CMainFrame::GetSideBarState(CString&, int&)
{
    return FALSE;
}

// ---- the second half of the start-up
void CMainFrame::LoadAliases() {}
void CMainFrame::InitStatusCounters() {}
void CMainFrame::CheckEncodingMenu(int) {}
void CMainFrame::StartUptimeCounter() {}
void CMainFrame::SetNewWindowDefaultItem(int) {}
void CMainFrame::LoadQuickKeys() {}
void CMainFrame::ShowMonitorWindow() {}
void CMainFrame::ToggleCollector(BOOL) {}


// ---- external tools
int CMainFrame::GetExternalToolCount()
{
    return 0;
}
BOOL CMainFrame::IsExternalToolAutoStart(int)
{
    return FALSE;
}
void CMainFrame::StartExternalTool(int) {}
void CMainFrame::LoadExternalTools() {}
void CMainFrame::CloseExternalTools() {}

// ---- bars and menus
BOOL CMainFrame::CreateToolsBar()
{
    return TRUE;
}
void CMainFrame::BuildToolsBar() {}

// ---- clean-up on exit
void CMainFrame::CleanCache() {}
void CMainFrame::CleanCookies() {}
void CMainFrame::CleanFormData() {}
void CMainFrame::CleanHistory() {}
void CMainFrame::CleanTypedAddress() {}
void CMainFrame::CleanTypedSearch() {}
void CMainFrame::CleanUndoClose() {}


// ---- the options dialog: the page to open on is kept for it
int g_nOptionsStartPage = 0;
void CMainFrame::OnToolsOptions()
{
    CString strPage;
    strPage.Format("%d", g_nOptionsStartPage);
    RecordStubCall("OnToolsOptions", strPage);
}

// ---- dial-up counter
void CMainFrame::CloseDialUpCounter() {}

// ---- what page scripts and page drops call
// Commands a page asks for run only after the question of the frame
// commands; until it is there the answer is no.
BOOL CMainFrame::ConfirmCommand(UINT)
{
    return FALSE;
}
// The proxy lists come with Proxy.ini: no category takes the proxy yet.
void CMainFrame::AddProxyFromPage(LPCTSTR, LPCTSTR, int, BOOL) {}
// The collector window: a drop handed to it is ignored until it exists.
void CMainFrame::DropOnCollector(COleDataObject*, DROPEFFECT) {}
