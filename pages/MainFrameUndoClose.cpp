// The main frame's undo-close ring and its menu, and the three page-list
// files: LastClose.ini (the ring), LastVisit.ini (the tabs at exit) and
// Visiting.ini (the tabs now, for crash recovery).
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "pages/PellbrookView.h"
#include "pages/core/PageLists.h"
#include "res/resource.h"

#include <cstdio>

namespace {

// The positions of View/Undo Close in the main menu, and of its first
// closed-page item.
const int kViewMenu = 2;
const int kUndoCloseMenu = 9;
const int kFirstClosedItem = 3;

} // namespace

void CMainFrame::OnUndoClose()
{
    int nSlot = UndoCloseNewestSlot(m_nUndoCloseFirst, m_nUndoCloseEnd);
    if (nSlot < 0)
        return;
    CString strUrl = m_strUndoCloseUrl[nSlot];
    // An entry without an address opens nothing, but it goes: else it would
    // stand in front of every older one for good.
    m_strUndoCloseUrl[nSlot].Empty();
    m_strUndoCloseTitle[nSlot].Empty();
    m_nUndoCloseEnd = nSlot;
    if (!strUrl.IsEmpty())
        OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, FALSE);
    BuildUndoCloseMenu();
}

void CMainFrame::OnUpdateUndoClose(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nUndoCloseFirst != m_nUndoCloseEnd);
}

void CMainFrame::OnUndoCloseItem(UINT nID)
{
    int nSlot = UndoCloseSlotOfId(nID, m_nUndoCloseFirst, m_nUndoCloseEnd);
    if (nSlot < 0)
        return;
    CString strUrl = m_strUndoCloseUrl[nSlot];
    RemoveUndoCloseSlot(m_strUndoCloseUrl, m_strUndoCloseTitle, nSlot, m_nUndoCloseFirst, m_nUndoCloseEnd);
    if (!strUrl.IsEmpty())
        OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, FALSE);
    BuildUndoCloseMenu();
}

CMenu* CMainFrame::GetUndoCloseMenu()
{
    CMenu* pMain = GetMainMenu();
    CMenu* pView = pMain ? pMain->GetSubMenu(kViewMenu) : nullptr;
    return pView ? pView->GetSubMenu(kUndoCloseMenu) : nullptr;
}

void CMainFrame::BuildUndoCloseMenu()
{
    CMenu* pMenu = GetUndoCloseMenu();
    if (!pMenu)
        return;
    FreeOwnerDrawData(pMenu->GetSafeHmenu(), kFirstClosedItem);
    while ((int)pMenu->GetMenuItemCount() > kFirstClosedItem)
        ::DeleteMenu(pMenu->GetSafeHmenu(), kFirstClosedItem, MF_BYPOSITION);
    std::vector<int> slots = UndoCloseSlots(m_nUndoCloseFirst, m_nUndoCloseEnd);
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
        CString strText = PageListText(m_strUndoCloseTitle[*it]);
        TrimMenuText(strText);
        AppendOwnerDrawItem(pMenu, MF_STRING, ID_UNDO_CLOSE_FIRST + *it, strText);
    }
}

BOOL CMainFrame::SaveUndoCloseList()
{
    std::vector<ClosedPage> pages;
    for (int nSlot : UndoCloseSlots(m_nUndoCloseFirst, m_nUndoCloseEnd))
        pages.push_back(ClosedPage{m_strUndoCloseTitle[nSlot], m_strUndoCloseUrl[nSlot]});
    return WriteClosedPages(theApp.m_strUserDir + "LastClose.ini", pages) ? TRUE : FALSE;
}

void CMainFrame::LoadUndoCloseList()
{
    for (const ClosedPage& page : ReadClosedPages(theApp.m_strUserDir + "LastClose.ini"))
        AddUndoCloseEntry(page.strUrl, page.strTitle);
    BuildUndoCloseMenu();
}

void CMainFrame::AddUndoCloseEntry(const CString& strUrl, const CString& strTitle)
{
    int nSlot = PushUndoCloseSlot(m_nUndoCloseFirst, m_nUndoCloseEnd);
    m_strUndoCloseUrl[nSlot] = strUrl;
    m_strUndoCloseTitle[nSlot] = strTitle;
}

BOOL CMainFrame::SaveOpenPages(BOOL bVisiting)
{
    m_nTabCount = m_wndTabBar.m_hWnd ? m_wndTabBar.GetItemCount() : 0;
    std::vector<OpenPage> pages;
    for (int i = 0; i < m_nTabCount; i++) {
        CChildFrame* pFrame = GetTabFrame(i);
        CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
        if (!pView || pView->m_strUrl.IsEmpty() || pView->m_strUrl == "about:blank" || pView->m_bClosing)
            continue;
        // A protected page would reopen from the file without its password.
        if (pFrame->m_bProtected)
            continue;
        // The lock is the frame's: a locked tab that is loading or unread
        // shows another image but reopens locked all the same.
        int nState = pFrame->m_bLocked ? TAB_IMAGE_LOCKED : GetTabImage(i);
        CString strTitle = pFrame->m_strFixedTitle.IsEmpty() ? pFrame->m_strTitle : pFrame->m_strFixedTitle;
        pages.push_back(OpenPage{nState, strTitle, pView->m_strUrl});
    }
    CString strVisiting = theApp.m_strUserDir + "Visiting.ini";
    if (!WriteOpenPages(bVisiting ? strVisiting : theApp.m_strUserDir + "LastVisit.ini", pages))
        return FALSE;
    // After a clean close the pages of this run are in LastVisit.ini; an old
    // Visiting.ini would replace them after a later crash. Only the first
    // copy recovers from crashes, and only its Visiting.ini counts. When
    // LastVisit.ini could not be written, Visiting.ini is all that is left.
    if (!bVisiting && theApp.m_bFirstInstance)
        std::remove(strVisiting);
    return TRUE;
}

void CMainFrame::SetFrameLocked(CChildFrame* pChildFrame, BOOL bLocked)
{
    if (!pChildFrame || !pChildFrame->m_pView || !pChildFrame->m_bLocked == !bLocked)
        return;
    pChildFrame->m_bLocked = bLocked;
    CPellbrookView* pView = pChildFrame->m_pView;
    // A loading page's image follows the load, which shows the lock at its end.
    if (pView->m_nProgress >= 0)
        return;
    if (bLocked) {
        pView->m_nSavedTabImage = pView->m_nTabImage;
        pView->SetPageTabImage(TAB_IMAGE_LOCKED);
    } else {
        pView->SetPageTabImage(pView->m_nSavedTabImage);
    }
}
