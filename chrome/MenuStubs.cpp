// Menu helpers of features still to come. Until menus are owner-drawn
// their items are plain; the proxy and Up menus stay empty until proxies
// and the System Bar exist, so the toolbar's chevron shows those buttons as
// plain commands.
#include "app/MainFrm.h"

#include "win/Menu.h"

CMenu* CMainFrame::GetMainMenu()
{
    return m_hMenuDefault ? CMenu::FromHandle(m_hMenuDefault) : nullptr;
}

void CMainFrame::AppendOwnerDrawItem(CMenu* pMenu, UINT nFlags, UINT_PTR nId, LPCTSTR lpszText)
{
    if (pMenu)
        pMenu->AppendMenu(nFlags | MF_STRING, nId, lpszText);
}

void CMainFrame::AppendOwnerDrawSeparator(CMenu* pMenu)
{
    if (pMenu)
        pMenu->AppendMenu(MF_SEPARATOR);
}

void CMainFrame::BuildProxyMenu(CMenu*) {}
void CMainFrame::BuildWebProxyMenu(CMenu*, int) {}
void CMainFrame::FillUpMenu(CMenu*) {}
void CMainFrame::SplitLongMenu(CMenu*) {}
