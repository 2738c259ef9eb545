// Main-frame members whose features are not in the program yet. Each keeps
// its caller's order and does nothing, or answers as if the feature were
// off, until its feature takes it over in its own file.
#include "app/MainFrm.h"

// ---- opening pages
CChildFrame* CMainFrame::OpenUrl(int, int, LPCTSTR, CPellbrookView*, BOOL)
{
    return nullptr;
}
void CMainFrame::OpenAllFavorites(LPCTSTR) {}
void CMainFrame::OpenGroup(LPCTSTR) {}
void CMainFrame::SetFrameLocked(CChildFrame*, BOOL) {}
void CMainFrame::RunPageManager() {}
BOOL CMainFrame::IsAnyPageBusy()
{
    return FALSE;
}
DWORD CMainFrame::GetIEDownloadFlags()
{
    return 0;
}

// ---- the second half of the start-up
LRESULT CMainFrame::OnFinishInit(WPARAM, LPARAM)
{
    LoadFilters();
    return 0;
}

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
BOOL CMainFrame::CreateReBar()
{
    return TRUE;
}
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
void CMainFrame::ShowStatusBar(BOOL) {}
BOOL CMainFrame::IsStatusBarShown()
{
    return TRUE;
}
BOOL CMainFrame::CreateTabReBar()
{
    return TRUE;
}
BOOL CMainFrame::CreateTabBar()
{
    return TRUE;
}
void CMainFrame::ApplyTabBarStyle() {}
void CMainFrame::ShowTabBand(BOOL) {}
void CMainFrame::DeleteTabDropTarget() {}
void CMainFrame::RestoreBandLayout() {}
void CMainFrame::SaveBandLayout() {}
void CMainFrame::LockBands(BOOL) {}
void CMainFrame::ApplySkinBackground() {}

// ---- open pages and undo close
void CMainFrame::LoadUndoCloseList() {}
void CMainFrame::SaveUndoCloseList() {}
void CMainFrame::SaveOpenPages(BOOL) {}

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
