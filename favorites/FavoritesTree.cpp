/*
 * Shows the Favorites folder as a tree: a click opens a link or fills a folder, the context menu
 * acts on the item last right-clicked, and label edits and drags rename, move or copy the files
 * behind the items. Link items carry an index into m_listTargets and folders carry -1, so list
 * entries must keep their positions. A file is changed on disk first, then the tree item, and then
 * SaveFolderOrder combines the tree's labels with the folder's listing into the order value.
 * SetFavoritesChanged then marks menus and bars for rebuilding. OnDeleteItem clears the item
 * handles kept in members when the control drops an item.
 */
#include "favorites/FavoritesTree.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "base/IniProfile.h"
#include "favorites/FavoritesPanel.h"
#include "favorites/MenuOrderRegistry.h"
#include "favorites/core/FavoritesDragRules.h"
#include "favorites/core/FavoritesTreeRules.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "win/Menu.h"

#include <commctrl.h>

IMPLEMENT_DYNAMIC(CFavoritesTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CFavoritesTreeCtrl, CTreeCtrl)
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
    ON_NOTIFY_REFLECT(NM_RCLICK, OnRClick)
    ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITA, OnBeginLabelEdit)
    ON_NOTIFY_REFLECT(TVN_ENDLABELEDITA, OnEndLabelEdit)
    ON_NOTIFY_REFLECT(TVN_DELETEITEMA, OnDeleteItem)
    ON_NOTIFY_REFLECT(TVN_BEGINDRAGA, OnBeginDrag)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_COMMAND(ID_FAVTREE_COPY_URL, OnCopyUrl)
    ON_COMMAND(ID_FAVTREE_DELETE, OnDelete)
    ON_COMMAND(ID_FAVTREE_OPEN_ALL_LINKS, OnOpenAllLinks)
    ON_COMMAND(ID_FAVTREE_SET_STARTUP_FOLDER, OnSetAsStartupFolder)
    ON_COMMAND(ID_FAVTREE_ADD_TO_STARTUP, OnAddToStartupFolder)
    ON_COMMAND(ID_FAVTREE_OPEN_NEW_WINDOW, OnOpenInNewWindow)
    ON_COMMAND(ID_FAVTREE_ADD_TO_QUICKKEY, OnAddToQuickKey)
    ON_COMMAND(ID_FAVTREE_ADD_TO_ALIAS, OnAddToUrlAlias)
    ON_COMMAND(ID_FAVTREE_FIND, OnFind)
    ON_COMMAND(ID_FAVTREE_PROPERTY, OnProperty)
    ON_COMMAND(ID_FAVTREE_RESET_ORDER, OnResetOrder)
    ON_COMMAND(ID_FAVTREE_RENAME, OnRename)
    ON_COMMAND(ID_FAVTREE_FOLDER_ONLY, OnFolderOnly)
    ON_COMMAND_RANGE(ID_GROUP_ADD_FIRST, ID_GROUP_ADD_LAST, OnAddToGroup)
END_MESSAGE_MAP()

namespace {

// A directory does not count, so a folder that happens to be called "News.url" is not taken for a
// link file.
BOOL FileExists(const CString& strPath)
{
    DWORD dw = ::GetFileAttributesA(strPath);
    return dw != INVALID_FILE_ATTRIBUTES && !(dw & FILE_ATTRIBUTE_DIRECTORY);
}

CString ReadShortcutUrl(const CString& strFile)
{
    // Room for 2048 characters and the terminating zero; the buffer's full size is passed so that
    // the read stays inside it.
    char szUrl[2049] = "";
    IniGetPrivateProfileString("InternetShortcut", "URL", "", szUrl, sizeof(szUrl), strFile);
    return szUrl;
}

// Menus and bars are rebuilt; a full rebuild still owed stays owed.
void SetFavoritesChanged()
{
    if (g_pMainFrame)
        g_pMainFrame->m_nFavoritesChanged = FavoritesChangedAfter(g_pMainFrame->m_nFavoritesChanged, 2);
}

// Empty without a main frame. DropItem checks for the frame before it relies on this path.
CString FavoritesFolder()
{
    CString strFavorites;
    if (g_pMainFrame)
        g_pMainFrame->GetFavoritesPath(strFavorites);
    return strFavorites;
}

// Both periods are in milliseconds: the scroll timer runs about 13 times a second during a drag,
// and a folder opens after two seconds of rest.
const UINT kScrollPeriod = 75;
const UINT kHoverPeriod = 2000;

} // namespace

CFavoritesTreeCtrl::CFavoritesTreeCtrl() : m_listTargets(10) {}

// The image is still set here when a drag never reached EndDragging; otherwise it is null and the
// delete does nothing.
CFavoritesTreeCtrl::~CFavoritesTreeCtrl()
{
    delete m_pDragImage;
}

// Folders are told by their image, 0 or 5, not by their item data. Code that inserts items must
// keep both in step, since other methods here test the data for -1 instead. A null item is no
// folder.
BOOL CFavoritesTreeCtrl::IsFolderItem(HTREEITEM hItem) const
{
    int nImage = -1, nSelected = -1;
    if (!hItem || !GetItemImage(hItem, nImage, nSelected))
        return FALSE;
    return nImage == 0 || nImage == 5;
}

void CFavoritesTreeCtrl::GetItemPath(HTREEITEM hItem, CString& strPath)
{
    // The walk goes from the inner parent outwards, so inserting at the front turns the order
    // round. For "Site" inside News\Daily it meets Daily, then News, and ends with {News, Daily}.
    // The item's own name is not part of the result, and a top-level item has no ancestors.
    std::vector<CString> ancestors;
    for (HTREEITEM h = hItem ? GetParentItem(hItem) : nullptr; h; h = GetParentItem(h))
        ancestors.insert(ancestors.begin(), GetItemText(h));
    strPath = FavoriteAncestorPath(ancestors);
}

// For a link "Site" in News\Daily with the favorites in C:\Fav this gives C:\Fav\News\Daily\, the
// folder the item lies in. Callers append the item's text, and for a link an extension, to reach
// the file itself.
CString CFavoritesTreeCtrl::GetFolderPath(HTREEITEM hItem)
{
    CString strFavorites, strPath;
    if (g_pMainFrame)
        g_pMainFrame->GetFavoritesPath(strFavorites);
    GetItemPath(hItem, strPath);
    return FavoriteFolderWithBackslash(strFavorites) + strPath;
}

CString CFavoritesTreeCtrl::GetFolderFullPath(HTREEITEM hItem)
{
    return GetFolderPath(hItem) + GetItemText(hItem) + "\\";
}

CString CFavoritesTreeCtrl::GetLinkFile(HTREEITEM hItem)
{
    CString strBase = GetFolderPath(hItem) + GetItemText(hItem);
    if (FileExists(strBase + ".url"))
        return strBase + ".url";
    // Returned without a check that the file exists; a caller has to expect a missing .lnk.
    return strBase + ".lnk";
}

// Maps an item to its list entry by index. Items store positions, so removing an entry from the
// middle of the list would shift the targets of the later items; OnDelete therefore leaves the
// entry of a deleted link in place. The test for a negative index keeps a folder's -1 away from
// FindIndex.
POSITION CFavoritesTreeCtrl::TargetPosition(HTREEITEM hItem)
{
    if (!hItem)
        return nullptr;
    LONG_PTR nIndex = (LONG_PTR)GetItemData(hItem);
    return nIndex >= 0 ? m_listTargets.FindIndex((INT_PTR)nIndex) : nullptr;
}

CString CFavoritesTreeCtrl::GetStoredEntry(HTREEITEM hItem)
{
    POSITION pos = TargetPosition(hItem);
    if (!pos)
        return CString();
    // The property sheet edits the file behind our back: its address counts.
    CString strEntry = m_listTargets.GetAt(pos);
    // Shortcut entries are left alone here because they are file paths still to be resolved, not
    // addresses read from a .url file.
    if (!IsShortcutEntry(strEntry)) {
        CString strFile = GetFolderPath(hItem) + GetItemText(hItem) + ".url";
        if (FileExists(strFile)) {
            CString strUrl = ReadShortcutUrl(strFile);
            if (strUrl != strEntry) {
                strEntry = strUrl;
                // Writing the new address back keeps code that reads the list directly, such as
                // the status text in OnMouseMove, in step with the file.
                m_listTargets.SetAt(pos, strEntry);
            }
        }
    }
    return strEntry;
}

// The rules for an entry are in ResolveFavoriteEntry; this passes it the shell lookup as a
// callback. The callback sets the path only on success, so a failed lookup leaves strPath as it
// was.
BOOL CFavoritesTreeCtrl::ResolveTarget(CString& strEntry, CString& strTarget)
{
    return ResolveFavoriteEntry(strEntry, strTarget, [](const CString& strLink, CString& strPath) {
        char szPath[MAX_PATH] = "";
        if (!CMainFrame::ResolveShortcut(strLink, szPath))
            return FALSE;
        strPath = szPath;
        return TRUE;
    });
}

BOOL CFavoritesTreeCtrl::GetItemTarget(HTREEITEM hItem, CString& strTarget)
{
    strTarget.Empty();
    POSITION pos = TargetPosition(hItem);
    if (!pos)
        return FALSE;
    // Starts from the refreshed entry, so an address edited in the file is the one opened.
    CString strEntry = GetStoredEntry(hItem);
    ResolveTarget(strEntry, strTarget);
    // ResolveTarget may have replaced the entry with the resolved path. Storing it means the next
    // call finds that path and need not look the shortcut up again.
    m_listTargets.SetAt(pos, strEntry);
    // A shortcut file without an address opens nothing.
    return !strTarget.IsEmpty();
}

void CFavoritesTreeCtrl::SetStartFolderItem(HTREEITEM hItem)
{
    // Unbolding the previous item first keeps at most one item marked by this method. The old
    // handle can be used because OnDeleteItem clears the member when its item goes.
    if (m_hStartFolderItem && m_hStartFolderItem != hItem)
        SetItemState(m_hStartFolderItem, 0, TVIS_BOLD);
    m_hStartFolderItem = hItem;
    if (hItem)
        SetItemState(hItem, TVIS_BOLD, TVIS_BOLD);
}

int CFavoritesTreeCtrl::RefreshFolder(HTREEITEM hItem)
{
    // A folder that has children counts as filled; filling it again would show its entries twice.
    // Deleting the children is thus enough to have a folder read from disk at the next click.
    if (!hItem || !m_pPanel || GetChildItem(hItem) || !IsFolderItem(hItem))
        return 0;
    CString strFolder = GetFolderFullPath(hItem);
    strFolder = strFolder.Left(strFolder.GetLength() - 1);
    return m_pPanel->FillFolder(strFolder, (int)m_listTargets.GetCount(), hItem);
}

HTREEITEM CFavoritesTreeCtrl::ItemAtCursor()
{
    DWORD dwPos = ::GetMessagePos();
    // The casts to short keep the sign. On a monitor left of the primary one, x can be -10, which
    // LOWORD alone would give as 65526.
    CPoint pt((short)LOWORD(dwPos), (short)HIWORD(dwPos));
    ScreenToClient(&pt);
    UINT nFlags = 0;
    return HitTest(pt, &nFlags);
}

// ---- clicks

void CFavoritesTreeCtrl::OnClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    HTREEITEM hItem = ItemAtCursor();
    if (!hItem)
        return;
    // A folder that already has children needs no reading and is just opened or closed.
    if (GetChildItem(hItem)) {
        Expand(hItem, TVE_TOGGLE);
        return;
    }
    if (IsFolderItem(hItem)) {
        // The children must exist before Expand, which has nothing to open on an empty item.
        RefreshFolder(hItem);
        Expand(hItem, TVE_TOGGLE);
        return;
    }
    CString strTarget;
    if ((LONG_PTR)GetItemData(hItem) < 0 || !GetItemTarget(hItem, strTarget))
        return;
    if (CPellbrookView* pView = GetLinkTargetView(1, g_bFavInNewWindow))
        pView->Navigate(strTarget);
}

void CFavoritesTreeCtrl::OnRClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 1;
    HTREEITEM hItem = ItemAtCursor();
    // The menu's command arrives later as its own message, so the item is kept in a member. A
    // click on empty space stores null, and the commands that test for it then do nothing.
    m_hClickedItem = hItem;
    if (!hItem)
        return;
    BOOL bFolder = (LONG_PTR)GetItemData(hItem) == -1;
    CMenu menu;
    if (!menu.LoadMenu(bFolder ? IDR_MENU_FAV_FOLDER : IDR_MENU_FAV_URL))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    if (!pPopup)
        return;
    if (theApp.m_bUseLngFile)
        TranslateMenu(pPopup, bFolder ? "MenuFavFolder" : "MenuFavUrl");
    if (bFolder) {
        if (hItem == m_hStartFolderItem) {
            CString strText;
            LoadLngString(strText, IDS_FAVTREE_UNSET_STARTUP);
            // The command ID stays the same and just the text changes, because
            // OnSetAsStartupFolder both sets and unsets the folder.
            pPopup->ModifyMenu(ID_FAVTREE_SET_STARTUP_FOLDER, MF_BYCOMMAND | MF_STRING, ID_FAVTREE_SET_STARTUP_FOLDER,
                               strText);
        }
        BOOL bFolderOnly = m_pPanel && m_pPanel->m_wndPanel.m_bFolderOnly;
        pPopup->CheckMenuItem(ID_FAVTREE_FOLDER_ONLY, MF_BYCOMMAND | (bFolderOnly ? MF_CHECKED : MF_UNCHECKED));
    } else {
        // Without a startup folder item in the tree OnAddToStartupFolder would return at once, so
        // the command is greyed.
        if (!m_hStartFolderItem)
            pPopup->EnableMenuItem(ID_FAVTREE_ADD_TO_STARTUP, MF_BYCOMMAND | MF_GRAYED);
        // The group submenu is found by position: it must stay the first entry of the link menu,
        // or GetSubMenu returns null or the wrong menu.
        CMenu* pGroups = pPopup->GetSubMenu(0);
        if (pGroups && g_pMainFrame)
            g_pMainFrame->FillAddToGroupMenu(pGroups, FALSE);
    }
    DWORD dwPos = ::GetMessagePos();
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, (short)LOWORD(dwPos), (short)HIWORD(dwPos) + 1, this);
}

// ---- commands on the clicked item

void CFavoritesTreeCtrl::OnCopyUrl()
{
    // Copies the stored entry, not the resolved target, so a shortcut that has not been opened yet
    // gives its entry as it stands.
    CopyTextToClipboard(GetStoredEntry(m_hClickedItem));
}

void CFavoritesTreeCtrl::OnDelete()
{
    HTREEITEM hItem = m_hClickedItem;
    if (!hItem || IsFolderItem(hItem))
        return;
    CString strBase = GetFolderPath(hItem) + GetItemText(hItem);
    // The .lnk is tried just when deleting the .url fails. If neither can be deleted, the item
    // stays, since its file may still be there.
    if (!::DeleteFileA(strBase + ".url") && !::DeleteFileA(strBase + ".lnk"))
        return;
    DeleteItem(hItem);
    SetFavoritesChanged();
}

void CFavoritesTreeCtrl::OnOpenAllLinks()
{
    HTREEITEM hFolder = m_hClickedItem;
    if (!hFolder || !g_pMainFrame)
        return;
    // A folder that was not opened yet has no child items, so it is filled before its links are
    // collected.
    RefreshFolder(hFolder);
    CStringList listAddresses;
    for (HTREEITEM h = GetChildItem(hFolder); h; h = GetNextSiblingItem(h)) {
        // The limit counts collected addresses, not items passed: with g_nMaxWins at 3,
        // sub-folders and links without a target take no place. Zero or less means no limit.
        if (g_nMaxWins > 0 && listAddresses.GetCount() >= g_nMaxWins)
            break;
        CString strTarget;
        // Sub-folders are skipped, not entered; just the links directly in this folder are opened.
        if ((LONG_PTR)GetItemData(h) != -1 && GetItemTarget(h, strTarget))
            listAddresses.AddTail(strTarget);
    }
    g_pMainFrame->OpenAddressesQueued(listAddresses);
}

void CFavoritesTreeCtrl::OnSetAsStartupFolder()
{
    HTREEITEM hItem = m_hClickedItem;
    if (!hItem || !g_pMainFrame)
        return;
    CString strPath = GetFolderFullPath(hItem);
    // Works as a switch: choosing the current startup folder again clears both the stored path and
    // the bold item.
    if (!IsStartFolder(strPath, g_pMainFrame->m_strStartFolder)) {
        g_pMainFrame->m_strStartFolder = strPath;
        SetStartFolderItem(hItem);
    } else {
        g_pMainFrame->m_strStartFolder.Empty();
        SetStartFolderItem(nullptr);
    }
}

void CFavoritesTreeCtrl::OnAddToStartupFolder()
{
    HTREEITEM hItem = m_hClickedItem;
    if (!hItem || !m_hStartFolderItem || !g_pMainFrame || GetParentItem(hItem) == m_hStartFolderItem ||
        IsFolderItem(hItem))
        return;
    CString strName = GetItemText(hItem);
    CString strFrom = GetFolderPath(hItem) + strName;
    CString strTo = FavoriteFolderWithBackslash(g_pMainFrame->m_strStartFolder) + strName;
    // TRUE makes CopyFile fail when the name exists, so a link already in the startup folder is
    // not overwritten. Failure of both copies leaves the tree as it was.
    if (!::CopyFileA(strFrom + ".url", strTo + ".url", TRUE) && !::CopyFileA(strFrom + ".lnk", strTo + ".lnk", TRUE))
        return;
    // An unfilled folder gets no item: a single child would make RefreshFolder take it for filled
    // and hide the rest. It will read the copy from disk when it is first opened. The new item
    // shares the source's index and so its list entry.
    if (GetChildItem(m_hStartFolderItem))
        InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, strName, 1, 1, 0, 0,
                   (LPARAM)GetItemData(hItem), m_hStartFolderItem, TVI_SORT);
    SetFavoritesChanged();
}

void CFavoritesTreeCtrl::OnOpenInNewWindow()
{
    CPellbrookView* pView = OpenNewPageView();
    CString strTarget;
    if (pView && (LONG_PTR)GetItemData(m_hClickedItem) >= 0 && GetItemTarget(m_hClickedItem, strTarget))
        pView->Navigate(strTarget);
}

void CFavoritesTreeCtrl::OnAddToQuickKey()
{
    CString strTarget;
    if (g_pMainFrame && m_hClickedItem && (LONG_PTR)GetItemData(m_hClickedItem) >= 0 &&
        GetItemTarget(m_hClickedItem, strTarget))
        g_pMainFrame->AssignQuickKey(strTarget);
}

void CFavoritesTreeCtrl::OnAddToUrlAlias()
{
    CString strTarget;
    if (g_pMainFrame && m_hClickedItem && (LONG_PTR)GetItemData(m_hClickedItem) >= 0 &&
        GetItemTarget(m_hClickedItem, strTarget))
        g_pMainFrame->AssignAlias(strTarget, GetItemText(m_hClickedItem));
}

void CFavoritesTreeCtrl::OnFind()
{
    // The shell's "find" verb opens its search with this folder as the starting place.
    if (m_hClickedItem && IsFolderItem(m_hClickedItem))
        CMainFrame::s_pfnShellExecute("find", GetFolderFullPath(m_hClickedItem), nullptr);
}

void CFavoritesTreeCtrl::OnProperty()
{
    HTREEITEM hItem = m_hClickedItem;
    if (!hItem || IsFolderItem(hItem))
        return;
    CString strFolder = GetFolderPath(hItem);
    CString strBase = strFolder + GetItemText(hItem);
    // When the .url cannot be shown, the .lnk is tried and the method ends, because the address
    // comparison below applies to .url files.
    if (!CMainFrame::s_pfnShellExecute("properties", strBase + ".url", strFolder)) {
        CMainFrame::s_pfnShellExecute("properties", strBase + ".lnk", strFolder);
        return;
    }
    POSITION pos = TargetPosition(hItem);
    if (!pos)
        return;
    CString strUrl = ReadShortcutUrl(strBase + ".url");
    // Menus and bars are rebuilt just when the address differs from the stored one.
    if (strUrl != m_listTargets.GetAt(pos)) {
        m_listTargets.SetAt(pos, strUrl);
        SetFavoritesChanged();
    }
}

void CFavoritesTreeCtrl::OnResetOrder()
{
    HTREEITEM hItem = m_hClickedItem;
    if (!hItem || !IsFolderItem(hItem))
        return;
    CString strRelative;
    GetItemPath(hItem, strRelative);
    // The key is named by the relative path without a final backslash, such as News\Daily. Just
    // this folder's "Order" value is deleted; those of its sub-folders stay.
    strRelative += GetItemText(hItem);
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, CMenuOrder::KeyOf(strRelative), 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS) {
        ::RegDeleteValueA(hKey, "Order");
        ::RegCloseKey(hKey);
    }
    // The collapse with reset drops the children of an opened folder, and the loop removes what is
    // left, as when it was filled but not expanded. With no child left, the next click has
    // RefreshFolder read the folder again.
    Expand(hItem, TVE_COLLAPSE | TVE_COLLAPSERESET);
    while (HTREEITEM hChild = GetChildItem(hItem))
        DeleteItem(hChild);
    SetFavoritesChanged();
}

void CFavoritesTreeCtrl::OnRename()
{
    if (m_hClickedItem)
        EditLabel(m_hClickedItem);
}

void CFavoritesTreeCtrl::OnFolderOnly()
{
    if (m_pPanel)
        m_pPanel->m_wndPanel.ToggleFolderOnly();
}

void CFavoritesTreeCtrl::OnAddToGroup(UINT nID)
{
    CString strTarget;
    if (g_pMainFrame && m_hClickedItem && (LONG_PTR)GetItemData(m_hClickedItem) >= 0 &&
        GetItemTarget(m_hClickedItem, strTarget))
        g_pMainFrame->AddToGroup(GetItemText(m_hClickedItem), strTarget, nID);
}

// ---- renaming

void CFavoritesTreeCtrl::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMTVDISPINFOA* pInfo = reinterpret_cast<const NMTVDISPINFOA*>(pNMHDR);
    m_hEditItem = pInfo->item.hItem;
    // The label is kept because the old name is needed after SetItemText has replaced it, to move
    // the order key.
    m_strOldLabel = GetItemText(pInfo->item.hItem);
    *pResult = 0;
}

void CFavoritesTreeCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // The zero result refuses the control's own change of the label. The text is set below, once
    // the file has really been moved, so a failed rename keeps the old name on screen.
    const NMTVDISPINFOA* pInfo = reinterpret_cast<const NMTVDISPINFOA*>(pNMHDR);
    HTREEITEM hItem = pInfo->item.hItem;
    if (!hItem || hItem != m_hEditItem)
        return;
    m_hEditItem = nullptr;
    // The new text is null when the edit was cancelled; it is handed on as it comes, and bRename
    // tells whether there is anything to do.
    FavoriteRename rename = DecideFavoriteRename(GetFolderPath(hItem), m_strOldLabel, pInfo->item.pszText,
                                                 (LONG_PTR)GetItemData(hItem) == -1);
    if (!rename.bRename)
        return;
    // The source and destination pairs are tried in order and the first move that succeeds ends
    // the method. If none does, label, order and startup folder stay unchanged.
    for (const auto& attempt : rename.attempts) {
        if (::MoveFileA(attempt.first, attempt.second)) {
            // Must come before SaveFolderOrder, which matches the labels in the tree with the
            // names on disk.
            SetItemText(hItem, rename.strNewName);
            // The order values name files and folders: they follow the name.
            CString strFolder = GetFolderPath(hItem), strRelative;
            BOOL bFolder = IsFolderItem(hItem);
            if (bFolder && FavoriteRelativePath(FavoritesFolder(), strFolder, strRelative)) {
                // At the top level the relative path is empty and gets no backslash. Renaming
                // Daily to Weekly inside News moves the key News\Daily to News\Weekly.
                CString strPrefix = strRelative.IsEmpty() ? CString() : strRelative + "\\";
                MoveOrderKey(strPrefix + m_strOldLabel, strPrefix + rename.strNewName);
            }
            // So does the startup folder when it is this folder or inside it.
            if (bFolder && g_pMainFrame)
                g_pMainFrame->m_strStartFolder =
                    FollowMovedFolder(g_pMainFrame->m_strStartFolder, attempt.first, attempt.second);
            SaveFolderOrder(strFolder, GetParentItem(hItem));
            SetFavoritesChanged();
            return;
        }
    }
}

// ---- dragging

void CFavoritesTreeCtrl::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    HTREEITEM hItem = reinterpret_cast<const NMTREEVIEWA*>(pNMHDR)->itemNew.hItem;
    if (!hItem || m_bDragging)
        return;
    delete m_pDragImage;
    m_pDragImage = CreateDragImage(hItem);
    // Without an image no drag starts, and neither capture nor timer has been taken yet that would
    // need undoing.
    if (!m_pDragImage)
        return;
    m_hDragItem = hItem;
    m_pDragImage->BeginDrag(0, CPoint(8, 8));
    POINT pt = {0, 0};
    ::GetCursorPos(&pt);
    // A null window means the whole screen, so the drag image takes screen coordinates here and in
    // the later DragMove calls.
    CImageList::DragEnter(nullptr, pt);
    m_bDragging = TRUE;
    m_hDropTarget = nullptr;
    m_hLastHover = nullptr;
    m_bDropOnto = FALSE;
    // Lets OnMouseMove tell the upper half of a row from the lower.
    m_nHalfItemHeight = (int)GetItemHeight() / 2;
    m_nScrollTicks = 0;
    m_bHoverTimer = FALSE;
    // With the capture, moves and the button's release still arrive when the pointer leaves the
    // tree, which scrolling and ending the drag depend on.
    SetCapture();
    SetTimer(m_nScrollTimer, kScrollPeriod);
}

void CFavoritesTreeCtrl::MoveDragImage()
{
    POINT pt = {0, 0};
    ::GetCursorPos(&pt);
    CImageList::DragMove(pt);
}

void CFavoritesTreeCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bDragging && !m_pDragImage) {
        m_bDragging = FALSE;
    } else if (m_bDragging) {
        CPoint ptScreen = point;
        ClientToScreen(&ptScreen);
        CImageList::DragMove(ptScreen);
        // The image is hidden while the highlight changes, otherwise the tree's painting and the
        // image would leave traces of each other. The show call at the end of the branch must stay
        // paired with this.
        CImageList::DragShowNolock(FALSE);
        HTREEITEM hUnder = HitTest(point);
        // The second test, half a row higher, tells the halves apart. With rows 16 high and one
        // from y 32 to 47, y 36 tests 28 and finds the row above, while y 42 tests 34 and finds
        // the same row.
        HTREEITEM hHigher = HitTest(CPoint(point.x, point.y - m_nHalfItemHeight));
        FavoriteDropAim aim = DecideFavoriteDropAim(hUnder, hHigher, hUnder ? GetPrevSiblingItem(hUnder) : nullptr,
                                                    hUnder ? GetParentItem(hUnder) : nullptr);
        HTREEITEM hTarget = (HTREEITEM)aim.hTarget;
        SelectDropTarget(aim.bHighlight ? hTarget : nullptr);
        // Target and position are kept for OnLButtonUp, which drops by them and not by its own
        // pointer position.
        m_hDropTarget = hTarget;
        m_bDropOnto = aim.bOnto;
        // A folder opens after the pointer rests on it: the time counts
        // from reaching it.
        if (!m_bHoverTimer || hTarget != m_hLastHover) {
            KillTimer(m_nHoverTimer);
            SetTimer(m_nHoverTimer, kHoverPeriod);
            m_bHoverTimer = TRUE;
            m_hLastHover = hTarget;
        }
        CImageList::DragShowNolock(TRUE);
    } else {
        HTREEITEM hItem = HitTest(point);
        // Outside a drag m_hLastHover is the item whose address the status bar shows, so the text
        // is set just when the item changes. Folders and empty space give an empty text, which
        // clears the previous address.
        if (hItem != m_hLastHover) {
            CString strText;
            POSITION pos = IsFolderItem(hItem) ? nullptr : TargetPosition(hItem);
            if (pos)
                strText = m_listTargets.GetAt(pos);
            if (g_pMainFrame)
                g_pMainFrame->SetStatusText(strText);
            m_hLastHover = hItem;
        }
    }
    CTreeCtrl::OnMouseMove(nFlags, point);
}

// Leaves m_hDragItem, m_hDropTarget and m_bDropOnto alone, because OnLButtonUp still needs them
// for the drop. The image is left and ended before it is deleted.
void CFavoritesTreeCtrl::EndDragging()
{
    KillTimer(m_nScrollTimer);
    KillTimer(m_nHoverTimer);
    m_bHoverTimer = FALSE;
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    // The capture may have passed to another window meanwhile, and that one must keep it.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    delete m_pDragImage;
    m_pDragImage = nullptr;
    m_bDragging = FALSE;
}

void CFavoritesTreeCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        // The image has to be gone before DropItem changes the tree.
        EndDragging();
        HTREEITEM hTarget = m_hDropTarget;
        SelectDropTarget(nullptr);
        m_hDropTarget = nullptr;
        // Control is read at the release, not at the start of the drag; a negative key state means
        // the key is down. Either handle may be null by now, because OnDeleteItem clears it when
        // its item goes.
        if (hTarget && m_hDragItem)
            DropItem(m_hDragItem, hTarget, m_bDropOnto, (nFlags & MK_CONTROL) || ::GetKeyState(VK_CONTROL) < 0);
        m_hDragItem = nullptr;
    }
    CTreeCtrl::OnLButtonUp(nFlags, point);
}

void CFavoritesTreeCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == m_nHoverTimer) {
        HTREEITEM hItem = GetDropHilightItem();
        // The highlight is missing when the drop would go between items, so just a folder that
        // would take the drop opens. The timer repeats, but RefreshFolder skips a filled folder
        // and expanding an open one changes nothing.
        if (m_bDragging && hItem && hItem == m_hDropTarget && IsFolderItem(hItem)) {
            CImageList::DragShowNolock(FALSE);
            RefreshFolder(hItem);
            Expand(hItem, TVE_EXPAND);
            CImageList::DragShowNolock(TRUE);
        }
        return;
    }
    // Other timers belong to the tree control itself and must reach the base class.
    if (nIDEvent != m_nScrollTimer || !m_bDragging) {
        CTreeCtrl::OnTimer(nIDEvent);
        return;
    }
    m_nScrollTicks++;
    MoveDragImage();
    POINT pt = {0, 0};
    ::GetCursorPos(&pt);
    CRect rc;
    GetClientRect(&rc);
    ClientToScreen(&rc);
    SCROLLINFO vert = {}, horz = {};
    vert.cbSize = horz.cbSize = sizeof(SCROLLINFO);
    vert.fMask = horz.fMask = SIF_ALL;
    // A bar counts just when its range exceeds one page; without one, both ends below count as
    // reached.
    BOOL bVert = ::GetScrollInfo(m_hWnd, SB_VERT, &vert) && vert.nMax > vert.nMin && vert.nPage <= (UINT)vert.nMax;
    BOOL bHorz = ::GetScrollInfo(m_hWnd, SB_HORZ, &horz) && horz.nMax > horz.nMin && horz.nPage <= (UINT)horz.nMax;
    BOOL bAtTop = !bVert || vert.nPos <= vert.nMin;
    // With a range of 0 to 99 and a page of 10 the last position is 90: 90 + 10 is above 99 and
    // means the end, while 89 + 10 is not.
    BOOL bAtEnd = !bVert || vert.nPos + (int)vert.nPage > vert.nMax;
    BOOL bAtLeft = !bHorz || horz.nPos <= horz.nMin;
    BOOL bAtRight = !bHorz || horz.nPos + (int)horz.nPage > horz.nMax;
    FavoriteScrollTick tick = DecideFavoriteScroll(rc.left, rc.top, rc.right, rc.bottom, pt.x, pt.y, m_nScrollTicks,
                                                   bAtTop, bAtEnd, bAtLeft, bAtRight);
    if (!tick.nLines && !tick.nColumns)
        return;
    CImageList::DragShowNolock(FALSE);
    HTREEITEM hTarget = nullptr;
    if (tick.nLines < 0) {
        hTarget = GetFirstVisibleItem();
        SendMessage(WM_VSCROLL, SB_LINEUP);
    } else if (tick.nLines > 0) {
        SendMessage(WM_VSCROLL, SB_LINEDOWN);
        UINT nVisible = (UINT)SendMessage(TVM_GETVISIBLECOUNT);
        hTarget = GetFirstVisibleItem();
        // Walks from the first visible item to the last fully visible one: a count of 10 takes
        // nine steps, fewer when the tree ends earlier.
        for (UINT i = 1; hTarget && i < nVisible; i++) {
            HTREEITEM hNext = GetNextVisibleItem(hTarget);
            if (!hNext)
                break;
            hTarget = hNext;
        }
    }
    // Rows have moved under a resting pointer without a mouse message, so the target is set here.
    // A release before the next move then drops onto the highlighted item.
    if (hTarget) {
        SelectDropTarget(hTarget);
        m_hDropTarget = hTarget;
        m_bDropOnto = TRUE;
    }
    if (tick.nColumns)
        SendMessage(WM_HSCROLL, tick.nColumns < 0 ? SB_LINELEFT : SB_LINERIGHT);
    CImageList::DragShowNolock(TRUE);
}

// Copies the item alone, not its children; a folder moved this way is filled from its new place
// when next opened. The source stays, and the caller deletes it.
HTREEITEM CFavoritesTreeCtrl::InsertMovedItem(HTREEITEM hSource, const CString& strText, HTREEITEM hTarget,
                                              int nInsert)
{
    HTREEITEM hParent = TVI_ROOT, hAfter = TVI_LAST;
    switch (nInsert) {
    case FAVDROP_INSERT_FIRST_CHILD:
        hParent = hTarget;
        hAfter = TVI_FIRST;
        break;
    case FAVDROP_INSERT_LAST_CHILD:
        hParent = hTarget;
        break;
    case FAVDROP_INSERT_AFTER_TARGET:
        hParent = GetParentItem(hTarget);
        // A top-level target has no parent item, and the new item then goes under the root.
        if (!hParent)
            hParent = TVI_ROOT;
        hAfter = hTarget;
        break;
    default:
        return nullptr;
    }
    int nImage = 0, nSelected = 0;
    GetItemImage(hSource, nImage, nSelected);
    // The copy carries the same list index as its source, so both use one entry and no new one is
    // added.
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, strText, nImage, nSelected, 0, 0,
                      (LPARAM)GetItemData(hSource), hParent, hAfter);
}

// Collects the facts about both items, lets PlanFavoriteDrop choose paths and place, and carries
// the plan out. Files are moved or copied before the tree changes, so a failure there returns
// FALSE with the items untouched.
BOOL CFavoritesTreeCtrl::DropItem(HTREEITEM hDrag, HTREEITEM hTarget, BOOL bOnto, BOOL bCopy)
{
    if (!hDrag || !hTarget || !g_pMainFrame)
        return FALSE;
    FavoriteDropInput in;
    in.strFavorites = FavoritesFolder();
    in.bSourceFolder = IsFolderItem(hDrag);
    in.strSourceText = GetItemText(hDrag);
    in.strSourceFolder = GetFolderPath(hDrag);
    in.bSourceUrlExists = !in.bSourceFolder && FileExists(in.strSourceFolder + in.strSourceText + ".url");
    in.bTargetFolder = IsFolderItem(hTarget);
    in.bOnto = bOnto;
    in.strTargetText = GetItemText(hTarget);
    in.strTargetFolder = GetFolderPath(hTarget);
    in.bTargetHasChildren = GetChildItem(hTarget) != nullptr;
    FavoriteDropPlan plan = PlanFavoriteDrop(in);
    if (!plan.bPossible)
        return FALSE;
    // A drop beside a target belongs to the target's parent. Null stands for the top level, as
    // SaveFolderOrder expects.
    HTREEITEM hDestItem = plan.bIntoFolder ? hTarget : GetParentItem(hTarget);
    HTREEITEM hSourceItem = GetParentItem(hDrag);
    // A shown tree lays out all its items again for each change otherwise.
    struct HeldDrawing {
        CTreeCtrl& tree;
        BOOL bHeld;
        // A hidden tree is left out because WM_SETREDRAW with TRUE would make its window visible.
        // The destructor turns drawing on again on each way out, early returns included.
        explicit HeldDrawing(CTreeCtrl& t) : tree(t), bHeld(t.IsWindowVisible())
        {
            if (bHeld)
                tree.SendMessage(WM_SETREDRAW, FALSE);
        }
        ~HeldDrawing()
        {
            if (bHeld) {
                tree.SendMessage(WM_SETREDRAW, TRUE);
                tree.Invalidate();
            }
        }
    } held(*this);
    CString& strStartFolder = g_pMainFrame->m_strStartFolder;
    // Has to be found out before the move: deleting the old item clears m_hStartFolderItem, and
    // the stored path is about to change as well.
    BOOL bStartFolder = in.bSourceFolder && IsStartFolder(plan.strSource + "\\", strStartFolder);

    // The file stays where it is; just the item's place and the folder's order value change. The
    // new item is inserted before the old one goes, so a failed insertion loses nothing.
    if (plan.bOrderOnly) {
        HTREEITEM hNew = InsertMovedItem(hDrag, plan.strItemText, hTarget, plan.insert);
        if (!hNew)
            return FALSE;
        DeleteItem(hDrag);
        if (bStartFolder)
            SetStartFolderItem(hNew);
        SaveFolderOrder(plan.strSourceFolder, hDestItem);
        SetFavoritesChanged();
        return TRUE;
    }

    if (in.bSourceFolder) {
        if (!::MoveFileA(plan.strSource, plan.strDest))
            return FALSE;
        HTREEITEM hNew = InsertMovedItem(hDrag, plan.strItemText, hTarget, plan.insert);
        DeleteItem(hDrag);
        // The startup folder, or one inside the moved folder, moved with it.
        strStartFolder = FollowMovedFolder(strStartFolder, plan.strSource, plan.strDest);
        if (bStartFolder && hNew)
            SetStartFolderItem(hNew);
        // One folder lost an entry and the other gained one, so both orders are written, after the
        // disk and the tree show the new state.
        SaveFolderOrder(plan.strSourceFolder, hSourceItem);
        SaveFolderOrder(plan.strDestFolder, hDestItem);
        MoveOrderKey(plan.strOldRelative, plan.strNewRelative);
        SetFavoritesChanged();
        return TRUE;
    }

    // TRUE refuses to overwrite, so a link of the same name in the destination stops the drop.
    if (!::CopyFileA(plan.strSource, plan.strDest, TRUE))
        return FALSE;
    // Cuts the four characters of the extension: "Site.url" becomes "Site".
    CString strText = plan.strName.Left(plan.strName.GetLength() - 4);
    InsertMovedItem(hDrag, strText, hTarget, plan.insert);
    // If the source cannot be deleted, its item stays along with its file and the drop ends as a
    // copy.
    if (!bCopy && ::DeleteFileA(plan.strSource)) {
        // A shortcut's entry is its file until resolved: the file moved.
        POSITION pos = TargetPosition(hDrag);
        // Done before the old item is deleted, since its data gives the position. The new item
        // shares the entry and so finds the new path.
        if (pos && m_listTargets.GetAt(pos).CompareNoCase(plan.strSource) == 0)
            m_listTargets.SetAt(pos, plan.strDest);
        DeleteItem(hDrag);
    }
    SaveFolderOrder(plan.strSourceFolder, hSourceItem);
    SaveFolderOrder(plan.strDestFolder, hDestItem);
    SetFavoritesChanged();
    return TRUE;
}

// ---- the order values

void CFavoritesTreeCtrl::SaveFolderOrder(CString strFolderPath, HTREEITEM hFolderItem)
{
    // A folder with no child items is left as it is: it may simply not have been filled, and its
    // saved order must not be replaced by an empty one.
    HTREEITEM hFirst = hFolderItem ? GetChildItem(hFolderItem) : GetRootItem();
    if (!hFirst)
        return;
    // Label and image in one question each (a folder has image 0 or 5),
    // straight to the control's own procedure: these questions change
    // nothing, and thousands of them through the whole dispatch cost more
    // than the answers.
    auto Ask = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        // Without a stored window procedure the questions go through SendMessage.
        return m_pfnSuper ? ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam)
                          : ::SendMessageA(m_hWnd, message, wParam, lParam);
    };
    std::vector<FavoriteTreeChild> children;
    char szText[MAX_PATH + 1];
    TVITEMA item = {};
    item.mask = TVIF_TEXT | TVIF_IMAGE;
    item.pszText = szText;
    item.cchTextMax = (int)sizeof(szText);
    for (HTREEITEM h = hFirst; h; h = (HTREEITEM)Ask(TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)h)) {
        szText[0] = '\0';
        item.hItem = h;
        // The structure is used again for the next item, so the image is reset and no value from
        // the previous one can pass for an answer.
        item.iImage = -1;
        children.emplace_back();
        FavoriteTreeChild& child = children.back();
        if (Ask(TVM_GETITEMA, 0, (LPARAM)&item)) {
            child.strText = szText;
            child.bFolder = item.iImage == 0 || item.iImage == 5;
        }
    }
    CString strFolder = FavoriteFolderWithBackslash(strFolderPath);
    CString strRelative;
    // Order keys are named relative to the Favorites folder; a folder outside it has no such name
    // and nothing is saved.
    if (!FavoriteRelativePath(FavoritesFolder(), strFolder, strRelative))
        return;
    std::vector<FavoriteFoundFile> listing;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA(strFolder + "*.*", &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    // The two extra places are for "." and "..", which the search lists too.
    listing.reserve(children.size() + 2);
    do {
        listing.emplace_back();
        FavoriteFoundFile& file = listing.back();
        file.strName = fd.cFileName;
        // The alternate name is empty when the file has no separate short name, and strShortName
        // then stays empty.
        if (fd.cAlternateFileName[0])
            file.strShortName = fd.cAlternateFileName;
        file.dwAttributes = fd.dwFileAttributes;
        file.dwSizeLow = fd.nFileSizeLow;
        ::FileTimeToDosDateTime(&fd.ftLastWriteTime, &file.wDosDate, &file.wDosTime);
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
    CMenuOrder order;
    // The order is saved just when it could be built, so a failure leaves the stored value in
    // place.
    if (BuildFavoriteFolderOrder(children, listing, order))
        order.Save(strRelative);
}

// Calls the global function of the same name; without the leading colons it would call itself.
void CFavoritesTreeCtrl::MoveOrderKey(LPCTSTR lpszOldRelative, LPCTSTR lpszNewRelative)
{
    // Registry keys ignore case: a name changed only in case keeps its key,
    // which moving would delete.
    if (CString(lpszOldRelative).CompareNoCase(lpszNewRelative) == 0)
        return;
    ::MoveOrderKey(lpszOldRelative, lpszNewRelative);
}

// ---- lifetime

void CFavoritesTreeCtrl::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    HTREEITEM hItem = reinterpret_cast<const NMTREEVIEWA*>(pNMHDR)->itemOld.hItem;
    // Each member that can outlive a message is checked, so none keeps the handle of a deleted
    // item. A deletion can come from DeleteItem, from a collapse with reset or from the whole tree
    // going.
    for (HTREEITEM* pMember : {&m_hStartFolderItem, &m_hClickedItem, &m_hDragItem, &m_hDropTarget, &m_hLastHover,
                               &m_hEditItem}) {
        if (*pMember == hItem)
            *pMember = nullptr;
    }
}

void CFavoritesTreeCtrl::OnDestroy()
{
    // The drag is ended while the window still exists, because its timers and the capture are tied
    // to the window handle.
    if (m_bDragging)
        EndDragging();
    SetImageList(nullptr, TVSIL_NORMAL);
    KillTimer(m_nHoverTimer);
    CTreeCtrl::OnDestroy();
}
