// The Window menu's list of open pages and what a right click on an item of
// an open menu does.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "chrome/MenuBar.h"
#include "chrome/OwnerDrawMenu.h"
#include "chrome/ShellContextMenu.h"
#include "chrome/core/MenuRightClick.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <mshtmdid.h>

namespace {

// Items of Tools / Window before the list.
const int kWindowListHead = 9;
// The shell's delete command as its menu returns it.
const int kShellDeleteCommand = 1 + 17;

// The record of the item with this id anywhere in the menu tree.
COwnerDrawItem* FindItemRecord(HMENU hMenu, UINT nID)
{
    // Searches depth first and returns the first match. An invalid handle gives a count of -1, so
    // the loop does not run and the result is null.
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_FTYPE;
        if (!::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii))
            continue;
        // An item that opens a sub-menu is searched but never matched itself, even if its own id
        // equals nID.
        if (mii.hSubMenu) {
            if (COwnerDrawItem* pFound = FindItemRecord(mii.hSubMenu, nID))
                return pFound;
        } else if (mii.wID == nID && (mii.fType & MFT_OWNERDRAW) && mii.dwItemData) {
            // The record still belongs to its menu item: the pointer is good only until that
            // menu's owner-draw data is freed.
            return reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
        }
    }
    return nullptr;
}

int CountUpEntries()
{
    // Relies on FillUpMenu filling the slots from 0 without a gap; the first empty string ends the
    // count.
    int n = 0;
    while (n < 10 && !g_strUpUrls[n].IsEmpty())
        n++;
    return n;
}

} // namespace

// Rebuilds the list each time the menu is updated: the items after the fixed head are removed,
// then one is added for each entry BuildWindowList makes from the tabs.
void CMainFrame::OnUpdateWindowCurrentPages(CCmdUI* pCmdUI)
{
    CMenu* pMenu = pCmdUI->m_pMenu;
    if (!pMenu || !pMenu->m_hMenu)
        return;
    // DeleteMenu does not free the records behind owner-drawn items, so they go first, while the
    // items still lead to them.
    FreeOwnerDrawData(pMenu->m_hMenu, kWindowListHead);
    // The same position is deleted until only the head is left: with 14 items, position 9 goes
    // five times.
    while ((int)pMenu->GetMenuItemCount() > kWindowListHead)
        pMenu->DeleteMenu(kWindowListHead, MF_BYPOSITION);

    m_nTabCount = m_wndTabBar.m_hWnd ? m_wndTabBar.GetItemCount() : 0;
    std::vector<WindowListPage> pages;
    for (int i = 0; i < m_nTabCount && i < kWindowListMax; i++) {
        CChildFrame* pFrame = GetTabFrame(i);
        // A tab without a frame still gets a blank entry, so that an index in pages stays the
        // index of the tab, as GetSelectedTab counts it.
        if (pFrame)
            pages.push_back({pFrame->m_pView != nullptr, pFrame->m_strFixedTitle, pFrame->m_strTitle, GetTabImage(i)});
        else
            pages.push_back({false, CString(), CString(), -1});
    }
    // Stays -1 when no entry is the default, which makes SetMenuDefaultItem clear the default
    // item.
    UINT nDefault = (UINT)-1;
    for (const WindowListEntry& entry :
         BuildWindowList(pages, GetSelectedTab(), [this](CString& s) { TrimMenuText(s); })) {
        COwnerDrawItem* pItem = NewOwnerDrawItem(&m_imgTabs, entry.nImage, entry.strText, nullptr);
        // Once appended, the record belongs to the menu item and is freed by the next rebuild. If
        // appending fails, nothing else refers to it and it is deleted here.
        if (!pItem || !pMenu->AppendMenu(MF_OWNERDRAW, entry.nID, reinterpret_cast<LPCTSTR>(pItem))) {
            delete pItem;
            continue;
        }
        if (entry.bDefault)
            nDefault = entry.nID;
    }
    ::SetMenuDefaultItem(pMenu->m_hMenu, nDefault, FALSE);
    SplitLongMenu(pMenu, kWindowListHead);
    pCmdUI->Enable(TRUE);
}

// nPos is a position in pMenu, not a command id. The item's facts are gathered first,
// ClassifyMenuRightClick picks the action, and the open menus are closed afterwards unless
// bKeepMenus is set.
BOOL CMainFrame::OnMenuRButtonUp(UINT nPos, CMenu* pMenu)
{
    if (!pMenu || !pMenu->m_hMenu)
        return TRUE;
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_FTYPE | MIIM_STATE;
    if (!::GetMenuItemInfoA(pMenu->m_hMenu, nPos, TRUE, &mii))
        return TRUE;
    auto* pRecord = (mii.fType & MFT_OWNERDRAW) ? reinterpret_cast<COwnerDrawItem*>(mii.dwItemData) : nullptr;
    MenuItemFacts item = {mii.wID, mii.hSubMenu != nullptr, (mii.fType & MFT_SEPARATOR) != 0,
                          (mii.fState & (MFS_DISABLED | MFS_GRAYED)) != 0};
    CPoint ptCursor;
    ::GetCursorPos(&ptCursor);
    BOOL bKeepMenus = FALSE;
    // The popups opened here run inside the open menu's loop; the fallback
    // that forwards right releases leaves them their own.
    CMenuBar::s_nNestedPopups++;
    switch (ClassifyMenuRightClick(item, m_bGroupMenuShowMember != 0, CountUpEntries())) {
    case MenuRightClick::Nothing:
        bKeepMenus = TRUE;
        break;
    case MenuRightClick::Favorite: {
        // An item without a file name in its own record is looked up by id in the main menu, whose
        // record for the same command may have it.
        CString strFile = pRecord && pRecord->m_pszText2 ? pRecord->m_pszText2 : "";
        if (strFile.IsEmpty()) {
            COwnerDrawItem* pMain = FindItemRecord(GetMainMenu()->m_hMenu, item.nID);
            if (pMain && pMain->m_pszText2)
                strFile = pMain->m_pszText2;
        }
        if (strFile.IsEmpty())
            break;
        CPoint pt = ptCursor;
        ScreenToClient(&pt);
        int nChosen = s_pfnShowShellMenu(m_hWnd, strFile, pt.x, pt.y, TRUE);
        if (nChosen == 0)
            bKeepMenus = TRUE;
        else if (nChosen == kShellDeleteCommand && ::GetFileAttributesA(strFile) == INVALID_FILE_ATTRIBUTES)
            RemoveFavoriteItem(item.nID);
        break;
    }
    case MenuRightClick::GroupMembers: {
        CString strFile;
        GetGroupFileName((int)(item.nID - ID_GROUP_OPEN_FIRST), strFile);
        CMenu popup;
        if (!popup.CreatePopupMenu())
            break;
        FillGroupMemberMenu(&popup, strFile, (int)(item.nID - ID_GROUP_OPEN_FIRST));
        UINT nChosen = s_pfnTrackMemberMenu(&popup, ptCursor, this);
        // Dismissing the small popup returns to the open menu; a choice in it closes the menus.
        if (nChosen == 0) {
            bKeepMenus = TRUE;
        } else if (nChosen >= ID_GROUP_MEMBER_FIRST && nChosen <= ID_GROUP_MEMBER_LAST) {
            // The member's address and flags are in the popup's record, so they are read before
            // FreeOwnerDrawData below releases it.
            COwnerDrawItem* pMember = FindItemRecord(popup.m_hMenu, nChosen);
            if (pMember)
                OpenFavorite(nChosen, pMember->m_pszText2 ? pMember->m_pszText2 : "", pMember->m_nDownloadFlags);
        } else {
            PostMessage(WM_COMMAND, nChosen);
        }
        FreeOwnerDrawData(popup.m_hMenu, 0);
        popup.DestroyMenu();
        break;
    }
    case MenuRightClick::UpAddress:
        // The id gives the slot: 31234 opens g_strUpUrls[2].
        OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, g_strUpUrls[item.nID - 31232], nullptr, FALSE);
        break;
    case MenuRightClick::LoadImages: {
        CChildFrame* pFrame = GetActiveChildFrame();
        if (!pFrame || !pFrame->m_pView) {
            bKeepMenus = TRUE;
            break;
        }
        // The exclusive or turns image loading off if it was on and on if it was off, for the
        // active page only.
        pFrame->m_pView->m_dwDownloadFlags ^= DLCTL_DLIMAGES;
        pFrame->m_pView->ApplyDownloadFlags();
        break;
    }
    case MenuRightClick::PostCommand:
        PostMessage(WM_COMMAND, item.nID);
        break;
    }
    // Must match the increment above. Each case leaves with break, because a return inside the
    // switch would leave the counter raised and stop the forwarding of right releases.
    CMenuBar::s_nNestedPopups--;
    // Posted, so the menus close after this handler has returned to their loop.
    if (!bKeepMenus)
        PostMessage(WM_CANCELMODE);
    return TRUE;
}

namespace {

// TPM_RECURSE is needed because another menu is already open; without it the system refuses a
// second one. The result is the chosen id, or 0.
UINT TrackMemberMenuOnScreen(CMenu* pMenu, CPoint pt, CWnd* pOwner)
{
    return (UINT)::TrackPopupMenu(pMenu->m_hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_RECURSE, pt.x, pt.y, 0,
                                  pOwner->m_hWnd, nullptr);
}

// The item of the command in a favorites bar: its button removed.
BOOL RemoveBarButton(CToolBar& bar, UINT nID)
{
    if (!bar.m_hWnd)
        return FALSE;
    int nIndex = (int)bar.SendMessage(TB_COMMANDTOINDEX, nID);
    if (nIndex < 0)
        return FALSE;
    bar.SendMessage(TB_DELETEBUTTON, (WPARAM)nIndex);
    return TRUE;
}

// Removes the item of the command from the menu tree; TRUE when found.
BOOL RemoveMenuItemById(HMENU hMenu, UINT nID)
{
    // Stops at the first match, so the count taken here is not used again after an item has been
    // deleted.
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        HMENU hSub = ::GetSubMenu(hMenu, i);
        if (hSub) {
            if (RemoveMenuItemById(hSub, nID))
                return TRUE;
        } else if (::GetMenuItemID(hMenu, i) == nID) {
            // Comes before DeleteMenu, while position i still names this item.
            RemoveOwnerDrawItem(hMenu, (UINT)i, TRUE);
            ::DeleteMenu(hMenu, (UINT)i, MF_BYPOSITION);
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

// Both pointers start with the real on-screen functions; OnMenuRButtonUp opens its popups only
// through them.
UINT (*CMainFrame::s_pfnTrackMemberMenu)(CMenu* pMenu, CPoint ptScreen, CWnd* pOwner) = TrackMemberMenuOnScreen;
int (*CMainFrame::s_pfnShowShellMenu)(HWND hwnd, LPCTSTR pszFile, int x, int y, BOOL bRecurse) = ShowShellContextMenu;

void CMainFrame::RemoveFavoriteItem(UINT nID)
{
    // The item leaves the main menu and one bar: the favorites bar is tried only when the links
    // bar had no such button.
    RemoveMenuItemById(GetMainMenu()->m_hMenu, nID);
    if (!RemoveBarButton(m_wndLinksBar, nID))
        RemoveBarButton(m_wndFavBar, nID);
}
