// The main frame's side bar: one docking bar that shows one page at a time,
// switched by the View / Side Bar commands, and kept across runs by its
// caption ("ExpBar") and its width ("ExpWidth").
#include "app/MainFrm.h"

#include "app/Language.h"
#include "chrome/FolderPanel.h"
#include "chrome/HistoryPanel.h"
#include "chrome/ResourcePanel.h"
#include "chrome/SideBarPanel.h"
#include "chrome/core/SideBarRules.h"
#include "favorites/FavoritesPanel.h"
#include "res/resource.h"

#include <new>

// When set, this function makes the pages in place of NewProgramPanel. There is no falling back: a
// null from it means no page.
CSideBarPanel* (*CMainFrame::s_pfnNewSidePanel)(UINT nCommand) = nullptr;

namespace {

CString PageTitle(SideBarPage page)
{
    CString strTitle;
    // None is no index into the title table and gives an empty title.
    if (page != SideBarPage::None)
        LoadLngString(strTitle, kSideBarTitleIds[(int)page]);
    return strTitle;
}

// The floating bar's Close hides it, and says so in the user's language.
CString SideBarHideText()
{
    CString strText;
    LoadLngString(strText, IDS_SIDEBAR_HIDE);
    return strText;
}

// Gives null both for an unknown command and when memory runs out, so ShowSidePanel needs a single
// check. The caller owns the page.
CSideBarPanel* NewProgramPanel(UINT nCommand)
{
    switch (SideBarPageOf(nCommand)) {
    case SideBarPage::History: return new (std::nothrow) CHistoryPanel;
    case SideBarPage::Favorites: return new (std::nothrow) CFavoritesPanel;
    case SideBarPage::Resource: return new (std::nothrow) CResourcePanel;
    case SideBarPage::Folder: return new (std::nothrow) CFolderPanel;
    default: return nullptr;
    }
}

} // namespace

// Makes the bar docked at the left and hidden, and ShowSidePanel shows it once a page is ready. If
// Create fails, m_wndSideBar has no window, which is how the caller learns of it.
void CMainFrame::CreateSideBar(LPCTSTR lpszTitle)
{
    CSCBMiniDockFrameWnd::s_pfnGetHideText = SideBarHideText;
    CRect rcFrame;
    GetClientRect(&rcFrame);
    // The saved width is clamped against the bar's minimum and the frame's present width, and is
    // set before the bar is created and docked.
    m_wndSideBar.SetVertDockWidth(ClampSideBarWidth(m_nExpWidth, m_wndSideBar.m_szMin.cx, rcFrame.Width()));
    if (!m_wndSideBar.Create(lpszTitle, this, IDW_SIDEBAR, WS_CHILD | WS_VISIBLE | CBRS_TOP))
        return;
    // The page is the bar's one child and fills it.
    m_wndSideBar.SetSCBStyle(SCBS_SIZECHILD);
    m_wndSideBar.SetBarStyle(m_wndSideBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndSideBar.EnableDocking(CBRS_ALIGN_ANY);
    // Both the bar and the frame must allow docking before DockControlBar is called.
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndSideBar, AFX_IDW_DOCKBAR_LEFT);
    ShowControlBar(&m_wndSideBar, FALSE, FALSE);
}

void CMainFrame::DestroySidePanel()
{
    if (!m_pSideBarPanel)
        return;
    CSideBarPanel* pPanel = m_pSideBarPanel;
    // The member is cleared first, so code that runs during Clear or the destructor finds no
    // current page instead of one half gone.
    m_pSideBarPanel = nullptr;
    pPanel->Clear();
    delete pPanel;
}

// The bar's caption is the record of which page is up, so it is compared with the title in the
// current language. A page object must exist too, because a caption alone can be left without one.
BOOL CMainFrame::IsSidePanelShown(UINT nTitleID)
{
    if (!m_wndSideBar.m_hWnd || !m_pSideBarPanel)
        return FALSE;
    CString strTitle, strCaption;
    LoadLngString(strTitle, nTitleID);
    m_wndSideBar.GetWindowText(strCaption);
    return strCaption == strTitle;
}

// Handles the commands of the side bar's pages. A command for the page already up toggles the bar,
// and one for another page replaces it. The bar itself is made at the first use.
void CMainFrame::ShowSidePanel(UINT nCommand)
{
    SideBarPage page = SideBarPageOf(nCommand);
    if (page == SideBarPage::None)
        return;
    if (!m_wndSideBar.m_hWnd)
        CreateSideBar("");
    if (!m_wndSideBar.m_hWnd)
        return;

    CString strCaption;
    m_wndSideBar.GetWindowText(strCaption);
    if (SideBarCommandToggles(m_pSideBarPanel != nullptr, strCaption, PageTitle(page))) {
        bool bVisible = m_wndSideBar.IsVisible() != FALSE;
        SideBarToggleRefresh refresh = ToggleRefreshOf(page, bVisible);
        // The refresh depends on the page and on whether the bar is visible now, so it is decided
        // and done before the visibility is flipped.
        if (refresh.bRefresh)
            m_pSideBarPanel->Refresh(refresh.bAll);
        ShowControlBar(&m_wndSideBar, !bVisible, FALSE);
        return;
    }

    // There is one page at a time, so the old one goes before the new one is made.
    DestroySidePanel();
    CSideBarPanel* pPanel = s_pfnNewSidePanel ? s_pfnNewSidePanel(nCommand) : NewProgramPanel(nCommand);
    if (!pPanel)
        return;
    m_pSideBarPanel = pPanel;
    BOOL bCreated = pPanel->Create(&m_wndSideBar);
    CWnd* pWnd = bCreated ? pPanel->GetWindow() : nullptr;
    if (!pWnd || !pWnd->m_hWnd) {
        // A page without a window cannot be shown: no empty bar stays up.
        m_pSideBarPanel = nullptr;
        delete pPanel;
        // Clearing the caption keeps it from naming a page that no longer exists, so the next
        // command for it makes a new one.
        m_wndSideBar.SetWindowText("");
        ShowControlBar(&m_wndSideBar, FALSE, FALSE);
        return;
    }
    // Some pages are filled while still hidden, the others at the end, once the bar is on screen.
    if (FillsBeforeShow(page))
        pPanel->Fill();
    CRect rcClient;
    m_wndSideBar.GetClientRect(&rcClient);
    // The bar may keep its old size, in which case no WM_SIZE would arrive and the new page would
    // not be fitted to it.
    m_wndSideBar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rcClient.Width(), rcClient.Height()));
    m_wndSideBar.SetWindowText(pPanel->GetTitle());
    ShowControlBar(&m_wndSideBar, TRUE, FALSE);
    // Showing the bar can run other handlers, and one of them may have replaced the page. The
    // pointers are compared without touching pPanel, which could be deleted by then.
    if (!FillsBeforeShow(page) && m_pSideBarPanel == pPanel)
        pPanel->Fill();
}

void CMainFrame::OnViewSidebarFavorites()
{
    ShowSidePanel(ID_VIEW_SIDEBAR_FAVORITES);
}

void CMainFrame::OnViewSidebarResource()
{
    ShowSidePanel(ID_VIEW_SIDEBAR_RESOURCE);
}

void CMainFrame::OnUpdateViewSidebar(CCmdUI* pCmdUI)
{
    SideBarPage page = SideBarPageOf(pCmdUI->m_nID);
    CString strCaption;
    if (m_wndSideBar.m_hWnd)
        m_wndSideBar.GetWindowText(strCaption);
    int nCheck = SideBarItemCheck(m_wndSideBar.m_hWnd != nullptr, m_wndSideBar.m_hWnd && m_wndSideBar.IsVisible(),
                                  strCaption, PageTitle(page));
    // A negative result means the item is to be left as it is.
    if (nCheck >= 0)
        SetCmdUICheck(pCmdUI, nCheck);
}

void CMainFrame::UpdateSideBarCmdUI()
{
    if (!m_wndSideBar.m_hWnd || !m_wndSideBar.IsVisible())
        return;
    // The TRUE in wParam disables controls that have no command handler, as MFC's own idle update
    // does.
    SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    // A floating bar is no descendant of the frame.
    if (m_wndSideBar.IsFloating()) {
        m_wndSideBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
        m_wndSideBar.SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
}

void CMainFrame::OnDestroy()
{
    // The page's windows are still there for its Clear.
    DestroySidePanel();
    CMDIFrameWnd::OnDestroy();
}

void CMainFrame::OpenSideBarPane(LPCTSTR lpszTitle)
{
    // The titles are stored by page value, so that a match can be turned back into its page's
    // command.
    CString astrTitles[4];
    for (int i = 0; i < 4; i++)
        astrTitles[i] = PageTitle((SideBarPage)i);
    // The command is posted and not sent, so the page opens after the current work, such as the
    // creation of the frame, has finished. A null title is treated as empty, and a caption without
    // a command does nothing.
    if (UINT nCommand = SideBarCommandForCaption(lpszTitle ? lpszTitle : "", astrTitles))
        PostMessage(WM_COMMAND, nCommand);
}

// Returns FALSE and leaves both outputs untouched when the bar was never made. For a hidden bar
// the caption comes back empty while the width is still given, so the two can be saved separately.
BOOL CMainFrame::GetSideBarState(CString& strCaption, int& nWidth)
{
    if (!m_wndSideBar.m_hWnd)
        return FALSE;
    strCaption.Empty();
    if (m_wndSideBar.IsVisible())
        m_wndSideBar.GetWindowText(strCaption);
    // The width docked at a side, also while the bar floats or lies along the top.
    nWidth = m_wndSideBar.GetVertDockWidth();
    return TRUE;
}
