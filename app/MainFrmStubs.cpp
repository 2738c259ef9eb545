// Main-frame members whose features are not in the program yet. Each keeps
// its caller's order and does nothing, or answers as if the feature were
// off, until its feature takes it over in its own file.
#include "app/MainFrm.h"

#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "pages/PellbrookView.h"

// ---- opening pages
void CMainFrame::OpenAllFavorites(LPCTSTR) {}
void CMainFrame::OpenGroup(LPCTSTR) {}

// ---- tab commands and the tab menu
void CMainFrame::ToggleTabLock(CChildFrame*) {}
void CMainFrame::ShowTabMenu(int, CPoint) {}

// ---- the main menu: until the menu bar owns it, the frame's own menu with
// plain items
CMenu* CMainFrame::GetMainMenu()
{
    return m_hMenuDefault ? CMenu::FromHandle(m_hMenuDefault) : nullptr;
}
void CMainFrame::AppendOwnerDrawItem(CMenu* pMenu, UINT nFlags, UINT_PTR nID, LPCTSTR lpszText)
{
    if (pMenu)
        pMenu->AppendMenu(nFlags, nID, lpszText);
}
void CMainFrame::TrimMenuText(CString&) {}
BOOL FreeOwnerDrawData(HMENU hMenu, int)
{
    return ::IsMenu(hMenu);
}

// ---- download manager: none is chosen until its settings are read
BOOL CMainFrame::IsDownloadManagerType(CString)
{
    return FALSE;
}
void CMainFrame::SendToDownloadManager(CString, CChildFrame*) {}

// ---- popup blocking
// The confirmation dialog is not in the program: the answer is the one its
// default setting ("NotConfirmPopupFilter" on) gives, after the sound.
BOOL CMainFrame::ConfirmPopupBlock(CString, BOOL)
{
    if (m_bPlayPopupFilterSound) {
        CString strSound = theApp.m_strAppDir + "Resource\\PopFilter.wav";
        if (PathExists(strSound))
            CPellbrookView::s_pfnPlaySound(strSound);
    }
    return TRUE;
}
// The collector logs filtered addresses.
void CMainFrame::LogFilteredItem(CString, int) {}
// Address zones come with the address rules; every address counts as internet.
int CMainFrame::ClassifyUrl(CString)
{
    return 2;
}

// ---- status bar, address box and the page actions after loading
void CMainFrame::SetStatusText(LPCTSTR) {}
void CMainFrame::SetSecureFlag(BOOL bSecure)
{
    m_bPageSecure = bSecure;
}
void CMainFrame::FocusAddressBox() {}
BOOL CMainFrame::IsAddressOrSearchFocused()
{
    return FALSE;
}
void CMainFrame::UpdateSystemBar() {}
void CMainFrame::RunSelectedTools(CChildFrame*, BOOL) {}
void CMainFrame::RunReloadImagesScript(CChildFrame*) {}
void CMainFrame::RunAdContentScript(CChildFrame*) {}
void CMainFrame::SetPageBackground(CChildFrame*) {}

// ---- settings loading and saving: the steps of features still to come
void CMainFrame::BuildAdContentScript() {}
void CMainFrame::ReadIEProxy() {}
void CMainFrame::ApplyProxy() {}
void CMainFrame::OpenSideBarPane(LPCTSTR) {}
void CMainFrame::LoadProxyList() {}
void CMainFrame::SaveProxyList() {}
void CMainFrame::SaveSearchKeywords() {}
BOOL CMainFrame::GetSideBarState(CString&, int&)
{
    return FALSE;
}

// ---- the second half of the start-up
void CMainFrame::LoadAliases() {}
void CMainFrame::RegisterTabDropTarget() {}
void CMainFrame::InitStatusCounters() {}
void CMainFrame::CheckEncodingMenu(int) {}
void CMainFrame::ResetAnimIcon() {}
void CMainFrame::StartUptimeCounter() {}
void CMainFrame::LoadTypedUrls() {}
void CMainFrame::BuildGroupsMenu() {}
void CMainFrame::LoadAnimIcon() {}
void CMainFrame::InitLocalAddressPrefix() {}
void CMainFrame::AddTrayIcon() {}
void CMainFrame::SetNewWindowDefaultItem(int) {}
void CMainFrame::LoadQuickKeys() {}
void CMainFrame::ShowMonitorWindow() {}
void CMainFrame::ToggleCollector(BOOL) {}

// ---- full screen and auto hide
void CMainFrame::AutoHideBars() {}
void CMainFrame::EnterFullScreen(BOOL) {}
void CMainFrame::OnViewAutoHide() {}
void CMainFrame::OnViewFullScreen() {}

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
void CMainFrame::SetAddressText(LPCTSTR) {}
BOOL CMainFrame::CreateMenuBar()
{
    return TRUE;
}
void CMainFrame::BuildTabMenu() {}
void CMainFrame::BuildTrayMenu() {}
BOOL CMainFrame::CreateSystemBar()
{
    return TRUE;
}
void CMainFrame::BuildSystemBar() {}
BOOL CMainFrame::CreateLinksBar()
{
    return TRUE;
}
BOOL CMainFrame::CreateFavBar()
{
    return TRUE;
}
void CMainFrame::BuildFavoritesMenu() {}
BOOL CMainFrame::CreateMainToolBar()
{
    return TRUE;
}
void CMainFrame::BuildMainToolBar() {}
BOOL CMainFrame::CreateAddressBar()
{
    return TRUE;
}
void CMainFrame::EnableAddressAutoComplete() {}
BOOL CMainFrame::CreateToolsBar()
{
    return TRUE;
}
void CMainFrame::BuildToolsBar() {}
BOOL CMainFrame::CreateSearchBar()
{
    return TRUE;
}
void CMainFrame::LoadSearchEngines() {}
void CMainFrame::LoadSearchKeywords() {}
void CMainFrame::BuildSearchButtons() {}
BOOL CMainFrame::CreateStatusBar()
{
    return TRUE;
}
void CMainFrame::ShowSecureIcon(BOOL) {}
// Until the status bar exists, its shown state is the one read at start, so
// that the close path writes back what the file had.
void CMainFrame::ShowStatusBar(BOOL bShow)
{
    m_bStatusBarShown = bShow;
}
BOOL CMainFrame::IsStatusBarShown()
{
    return m_bStatusBarShown;
}
void CMainFrame::DeleteTabDropTarget() {}
void CMainFrame::RestoreBandLayout() {}
void CMainFrame::SaveBandLayout() {}
void CMainFrame::LockBands(BOOL) {}
void CMainFrame::ApplySkinBackground() {}


// ---- tray
BOOL CMainFrame::DeleteTrayIcon()
{
    return TRUE;
}

// ---- clean-up on exit
void CMainFrame::CleanCache() {}
void CMainFrame::CleanCookies() {}
void CMainFrame::CleanFormData() {}
void CMainFrame::CleanHistory() {}
void CMainFrame::CleanTypedAddress() {}
void CMainFrame::CleanTypedSearch() {}
void CMainFrame::CleanUndoClose() {}

// ---- typed addresses, content filter, dial-up counter
void CMainFrame::SaveTypedUrls() {}
void CMainFrame::UnregisterFilterNameSpace() {}
void CMainFrame::CloseDialUpCounter() {}
