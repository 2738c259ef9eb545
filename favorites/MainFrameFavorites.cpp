// The Favorites menu, the links bar and the favorites bar: built together
// from the Favorites folder in the shell's order, folder menus filled the
// first time they open, and the column breaks of long menus.
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "base/CFileFind.h"
#include "base/IniProfile.h"
#include "chrome/core/BandLayout.h"
#include "favorites/MenuOrderRegistry.h"
#include "pages/StubCalls.h"
#include "res/resource.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

// Rebuilds the Favorites menu and its two toolbars in one recursive walk. BuildFavoritesMenu
// empties them, FillFavoritesMenu reads a folder, and the two item helpers append the menu items
// and, where that folder feeds a bar, the buttons. Folder buttons carry the handle of a popup
// owned by the menu, so menu and bars have to be emptied and refilled together. m_nFavMenuItems is
// the next free favorite index, shared by the build and by OnInitMenuPopup, which fills folders
// left with a placeholder. The two arrays here take a name beside each button, in button order.
CStringArray g_arrLinksBarFolders;
CStringArray g_arrFavBarFolders;

namespace {

const DWORD kFavBarStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;
// The CCS_ flags stop the toolbar from placing and sizing itself, which is the rebar's work once
// the bar sits in a band.
const DWORD kFavBarCtrlStyle = TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                               CCS_NORESIZE | CCS_NOPARENTALIGN;
// The rebar shows the chevron when a band is narrower than its ideal width, so SizeFavoritesBand
// has to run after the buttons change.
const DWORD kFavBandStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP | RBBS_BREAK | RBBS_USECHEVRON;

// One id for each folder with head commands. The same index is added to ID_FAV_ADD_HERE_FIRST, so
// that range must be at least as long as this one.
const int kMaxFavoriteFolders = ID_FAV_OPEN_ALL_LAST - ID_FAV_OPEN_ALL_FIRST + 1;

BOOL EndsWithNoCase(const CString& str, const char* pszEnd)
{
    int n = (int)std::strlen(pszEnd);
    return str.GetLength() >= n && str.Right(n).CompareNoCase(pszEnd) == 0;
}

BOOL IsFolder(const CString& strPath)
{
    DWORD dw = ::GetFileAttributesA(strPath);
    return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY);
}

// The band of a favorites bar: as tall as its buttons, as wide as they are.
void SizeFavoritesBand(CReBar& rebar, CToolBar& bar, UINT nBandId)
{
    // Callers run this for both bars without asking whether they were created.
    if (!rebar.m_hWnd || !bar.m_hWnd)
        return;
    CReBarCtrl& ctrl = rebar.GetReBarCtrl();
    // Looked up by id on each call, as a band's index changes when the user drags the bands
    // around.
    int nBand = ctrl.IDToIndex(nBandId);
    if (nBand < 0)
        return;
    CToolBarCtrl& buttons = bar.GetToolBarCtrl();
    int nCount = buttons.GetButtonCount();
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
    rbbi.cxMinChild = 0;
    rbbi.cyMinChild = 22;
    // An empty bar keeps a band 22 high with an ideal width of 2. With buttons, the right edge of
    // the last one is the ideal width, since the buttons stand in one row from the left.
    rbbi.cxIdeal = 2;
    if (nCount > 0) {
        CRect rcFirst, rcLast;
        buttons.GetItemRect(0, &rcFirst);
        buttons.GetItemRect(nCount - 1, &rcLast);
        if (rcFirst.Height() > 22)
            rbbi.cyMinChild = (UINT)rcFirst.Height();
        rbbi.cxIdeal = (UINT)rcLast.right;
    }
    ctrl.SetBandInfo((UINT)nBand, &rbbi);
}

// Every tool of the bar's tooltip control under this id: the bar adds its
// own for a new button and keeps one of a deleted button.
void DeleteTools(HWND hTips, HWND hBar, UINT nId)
{
    if (!hTips)
        return;
    // Folder buttons share one command id, so several tools can answer to it, and the loop runs
    // until the control finds no more. The limit of 64 ends it even if a delete has no effect.
    for (int nGuard = 0; nGuard < 64; nGuard++) {
        TOOLINFOA ti = {};
        ti.cbSize = sizeof(ti);
        ti.hwnd = hBar;
        ti.uId = nId;
        if (!::SendMessageA(hTips, TTM_GETTOOLINFOA, 0, (LPARAM)&ti))
            return;
        ::SendMessageA(hTips, TTM_DELTOOLA, 0, (LPARAM)&ti);
    }
}

} // namespace

// ---- the two bars

BOOL CMainFrame::CreateLinksBar()
{
    return CreateFavoritesBar(m_wndLinksBar, BAND_LINKS_BAR);
}

BOOL CMainFrame::CreateFavBar()
{
    return CreateFavoritesBar(m_wndFavBar, BAND_FAVORITES_BAR);
}

void CMainFrame::LoadFavoritesBarImages()
{
    // May run before the bar exists. A compact bar gets no image list, and AddFavoritesBarButton
    // makes the same choice for each button's image index.
    if (m_wndFavBar.m_hWnd)
        m_wndFavBar.GetToolBarCtrl().SetImageList(g_bCompactFavBar ? nullptr : &m_wndMenuBar.m_imgFavIcons);
}

void CMainFrame::LoadLinksBarImages()
{
    if (m_wndLinksBar.m_hWnd)
        m_wndLinksBar.GetToolBarCtrl().SetImageList(g_bCompactFavBar ? nullptr : &m_wndMenuBar.m_imgFavIcons);
}

BOOL CMainFrame::CreateFavoritesBar(CToolBar& bar, UINT nBandId)
{
    if (!bar.CreateEx(&m_wndReBar, kFavBarCtrlStyle, kFavBarStyle, CRect(0, 0, 0, 0), nBandId))
        return FALSE;
    bar.GetToolBarCtrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    bar.SetSizes(CSize(23, 22), CSize(16, 16));
    bar.GetToolBarCtrl().SetImageList(g_bCompactFavBar ? nullptr : &m_wndMenuBar.m_imgFavIcons);
    // AddBar appends the band at the end, which is why the last index is used below to give it its
    // id. Without that id SizeFavoritesBand could not find the band again.
    if (!m_wndReBar.AddBar(&bar, nullptr, nullptr, kFavBandStyle))
        return FALSE;
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_ID | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
    rbbi.wID = nBandId;
    rbbi.cyMinChild = 22;
    rbbi.cxIdeal = 2;
    return rebar.SetBandInfo(rebar.GetBandCount() - 1, &rbbi);
}

void CMainFrame::AddFavoritesBarButton(CToolBar& bar, UINT nCommand, int nImage, LPCTSTR lpszText,
                                       DWORD_PTR dwData, LPCTSTR lpszTip)
{
    if (!bar.m_hWnd)
        return;
    CToolBarCtrl& buttons = bar.GetToolBarCtrl();
    TBBUTTON tbb = {};
    tbb.iBitmap = g_bCompactFavBar ? -1 : nImage;
    tbb.idCommand = (int)nCommand;
    tbb.fsState = TBSTATE_ENABLED;
    tbb.fsStyle = BTNS_AUTOSIZE;
    tbb.dwData = dwData;
    // The text goes in as a pointer, not as an index into the toolbar's string list.
    tbb.iString = (INT_PTR)lpszText;
    // Folder buttons pass no tip and are done here.
    if (!buttons.AddButtons(1, &tbb) || !lpszTip)
        return;
    // The tip is the button's own: a rebuild gives the same command to
    // another favorite, so its text is replaced, never left from before.
    HWND hTips = (HWND)buttons.SendMessage(TB_GETTOOLTIPS);
    if (!hTips)
        return;
    DeleteTools(hTips, bar.m_hWnd, nCommand);
    TOOLINFOA ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = bar.m_hWnd;
    ti.uId = nCommand;
    // The new button is the last one, so its rectangle is where the tip applies.
    buttons.GetItemRect(buttons.GetButtonCount() - 1, &ti.rect);
    ti.lpszText = const_cast<LPSTR>(lpszTip);
    ::SendMessageA(hTips, TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

// ---- folders

BOOL CMainFrame::GetFavoritesPath(CString& strPath)
{
    // The shell's folder is looked up anew on each call and stored in m_strFavPath. A configured
    // path is only read: a leading ".\" is replaced in the result, so the setting itself stays
    // relative to the program.
    if (m_bUseDefaultFavPath) {
        strPath.Empty();
        LPITEMIDLIST pidl = nullptr;
        if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_FAVORITES, &pidl)) && pidl) {
            char szPath[MAX_PATH] = "";
            if (::SHGetPathFromIDListA(pidl, szPath))
                strPath = szPath;
            ::CoTaskMemFree(pidl);
        }
        if (strPath.IsEmpty()) {
            ::MessageBoxA(m_hWnd, "Can't get path of favorite.", nullptr, MB_OK);
            char szWindows[MAX_PATH] = "";
            ::GetWindowsDirectoryA(szWindows, MAX_PATH);
            strPath = CString(szWindows) + "\\favorites";
        }
        m_strFavPath = strPath;
    } else {
        strPath = m_strFavPath;
        // ".\Fav" becomes m_strAppDir followed by "Fav", so m_strAppDir must end with a backslash.
        if (strPath.Left(2) == ".\\")
            strPath = theApp.m_strAppDir + strPath.Mid(2);
    }
    // Callers append their own backslash. A drive root such as "C:\" has three characters and is
    // left as it is.
    while (strPath.GetLength() > 3 && strPath[strPath.GetLength() - 1] == '\\')
        strPath = strPath.Left(strPath.GetLength() - 1);
    return TRUE;
}

CString CMainFrame::GetLinksFolder()
{
    // The stored path must end with a backslash: FillFavoritesMenu compares it with a folder path
    // that has one, and AddFavoriteFolderItem uses it as a prefix.
    CString strLinks = m_strLinkPath;
    if (strLinks.Left(2) == ".\\")
        strLinks = theApp.m_strAppDir + strLinks.Mid(2);
    return strLinks;
}

void CMainFrame::FindLinksFolder(const CString& strFavorites)
{
    CString strBase = strFavorites + "\\";
    m_strLinkPath.Empty();
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Toolbar", 0, KEY_READ, &hKey) ==
        ERROR_SUCCESS) {
        char szName[261] = "";
        // One byte less than the buffer, so there is room for the terminator set below; registry
        // strings need not be stored with one.
        DWORD cb = 260;
        DWORD dwType = 0;
        if (::RegQueryValueExA(hKey, "LinksFolderName", nullptr, &dwType, (LPBYTE)szName, &cb) == ERROR_SUCCESS &&
            (dwType == REG_SZ || dwType == REG_EXPAND_SZ)) {
            szName[cb < sizeof(szName) ? cb : sizeof(szName) - 1] = '\0';
            // The registry name counts only if that folder exists below the Favorites folder;
            // otherwise the fixed names are tried in order and the first existing folder wins.
            if (szName[0] && IsFolder(strBase + szName))
                m_strLinkPath = strBase + szName + "\\";
        }
        ::RegCloseKey(hKey);
    }
    if (!m_strLinkPath.IsEmpty())
        return;
    // The names the links folder has in the shell's languages.
    static const char* const kNames[] = {"\xC1\xB4\xBD\xD3", "Links", "\xB3\x73\xB5\xB2", "links", "\xDF\x42\xBD\x59"};
    for (const char* pszName : kNames) {
        if (IsFolder(strBase + pszName)) {
            m_strLinkPath = strBase + pszName + "\\";
            return;
        }
    }
}

// ---- the menus

void CMainFrame::BuildFavoritesMenu()
{
    CMenu* pMain = GetMainMenu();
    CMenu* pFavorites = pMain && pMain->m_hMenu ? pMain->GetSubMenu(3) : nullptr;
    // A frame without the main menu still fills its bars.
    COwnerDrawMenu menuScratch;
    if (pFavorites) {
        // The first four items are fixed and stay. The records of the others are freed while the
        // items still exist, because DeleteMenu drops the only pointers to them.
        FreeOwnerDrawData(pFavorites->m_hMenu, 4);
        while (pFavorites->GetMenuItemCount() > 4)
            pFavorites->DeleteMenu(4, MF_BYPOSITION);
    } else {
        menuScratch.CreatePopupMenu();
        pFavorites = &menuScratch;
    }

    for (CToolBar* pBar : {&m_wndLinksBar, &m_wndFavBar}) {
        if (!pBar->m_hWnd)
            continue;
        CToolBarCtrl& buttons = pBar->GetToolBarCtrl();
        // Set again on each rebuild, since the compact setting may have changed since the bar was
        // created.
        buttons.SetImageList(g_bCompactFavBar ? nullptr : &m_wndMenuBar.m_imgFavIcons);
        HWND hTips = (HWND)buttons.SendMessage(TB_GETTOOLTIPS);
        while (buttons.GetButtonCount() > 0) {
            TBBUTTON tbb = {};
            // The command id is read before the button goes, and its tools are deleted afterwards,
            // because the toolbar can leave one behind.
            buttons.GetButton(0, &tbb);
            buttons.DeleteButton(0);
            DeleteTools(hTips, pBar->m_hWnd, (UINT)tbb.idCommand);
        }
    }
    // Shrinks both emptied bands now. If no links folder is found, nothing later would size the
    // links bar, and it would keep its old width.
    SizeFavoritesBand(m_wndReBar, m_wndLinksBar, BAND_LINKS_BAR);
    SizeFavoritesBand(m_wndReBar, m_wndFavBar, BAND_FAVORITES_BAR);

    CString strFavorites;
    GetFavoritesPath(strFavorites);
    if (m_bUseDefaultLinkPath)
        FindLinksFolder(strFavorites);

    // The index counter, the folder list and the name arrays all describe the items just deleted,
    // so they restart together.
    m_listFavFolders.RemoveAll();
    m_nFavMenuItems = 0;
    g_arrLinksBarFolders.RemoveAll();
    g_arrFavBarFolders.RemoveAll();

    int nLinks = 0;
    // Only this top call passes TRUE for the favorites bar, so that bar shows the first level
    // alone. The links bar is recognized by its path inside the walk.
    m_nFavMenuItems = FillFavoritesMenu(strFavorites, 0, pFavorites, TRUE, &nLinks);
    AddFolderMenuHead(pFavorites, 4, strFavorites + "\\", nLinks);
}

void CMainFrame::AddFolderMenuHead(CMenu* pMenu, int nPosition, const CString& strFolder, int nLinks)
{
    if (!m_bDisplayOpenAll && !m_bDisplayAddFav)
        return;
    // The folder's place in m_listFavFolders is the offset of its command ids, so the list may
    // only grow at its tail between rebuilds.
    int n = (int)m_listFavFolders.GetCount();
    // Past the ranges the ids would be other commands'.
    if (n >= kMaxFavoriteFolders)
        return;
    // Each insertion goes to the same position and pushes the earlier ones down: separator first,
    // then Open All, then Add Here, which ends up on top. The condition leaves out the separator
    // when neither command follows.
    if (nLinks > 0 || m_bDisplayAddFav)
        InsertOwnerDrawSeparator(pMenu, nPosition);
    m_listFavFolders.AddTail(strFolder);
    CString strText;
    if (m_bDisplayOpenAll && nLinks > 0) {
        LoadLngString(strText, IDS_FAV_OPEN_ALL);
        InsertOwnerDrawItem(pMenu, nPosition, 0, ID_FAV_OPEN_ALL_FIRST + n, strText, 52);
    }
    if (m_bDisplayAddFav) {
        LoadLngString(strText, IDS_FAV_ADD_HERE);
        InsertOwnerDrawItem(pMenu, nPosition, 0, ID_FAV_ADD_HERE_FIRST + n, strText, 51);
    }
}

int CMainFrame::FillFavoritesMenu(CString strFolder, int nFirstIndex, CMenu* pMenu, BOOL bFavBar, int* pLinkCount)
{
    int nLinksFound = 0;
    if (pLinkCount)
        *pLinkCount = 0;
    // The index comes back unchanged, so the caller's counter stays right.
    if (!pMenu || !pMenu->m_hMenu)
        return nFirstIndex;
    if (strFolder.IsEmpty() || strFolder[strFolder.GetLength() - 1] != '\\')
        strFolder += "\\";
    CString strLinks = GetLinksFolder();
    BOOL bLinksBar = !strLinks.IsEmpty() && strFolder == strLinks;

    std::vector<CString> folders;
    std::vector<FavoriteListItem> links;
    // A file with one of these attributes is skipped. Folders always match through the directory
    // bit and are sorted out in the else branch, where a system folder is still accepted.
    DWORD dwFileMask = FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    if (!m_bShowHiddenFav)
        dwFileMask |= FILE_ATTRIBUTE_HIDDEN;
    CFileFind ff;
    BOOL bMore = ff.FindFile(strFolder + "*.*");
    while (bMore) {
        bMore = ff.FindNextFile();
        CString strName = ff.GetFileName();
        if (!ff.MatchesMask(dwFileMask)) {
            if (EndsWithNoCase(strName, ".url") || strName.Right(4) == ".lnk") {
                FavoriteListItem link;
                link.strName = strName;
                // Links are numbered in the order they are found on disk, before sorting, so an id
                // does not tell the position in the menu.
                link.nId = nFirstIndex + nLinksFound++;
                links.push_back(link);
            }
        } else if (ff.IsDirectory() && !ff.IsDots() && (m_bShowHiddenFav || !ff.IsHidden())) {
            folders.push_back(strName);
        }
    }
    ff.Close();
    if (pLinkCount)
        *pLinkCount = nLinksFound;

    // The shell's order of this folder, when it lies in the Favorites folder.
    CString strFavorites;
    GetFavoritesPath(strFavorites);
    // The closing backslash keeps a sibling such as "C:\Fav2\" from passing as part of "C:\Fav\".
    // For "C:\Fav\News\" the order is loaded under "News\", and for the Favorites folder itself
    // under an empty name.
    strFavorites += "\\";
    CMenuOrder order;
    BOOL bOrdered = FALSE;
    if (strFolder.GetLength() >= strFavorites.GetLength() &&
        strFolder.Left(strFavorites.GetLength()).CompareNoCase(strFavorites) == 0)
        bOrdered = order.Load(strFolder.Mid(strFavorites.GetLength()));

    // Subfolders number on after this folder's own links. With first index 0 and three links,
    // those take 0 to 2; a subfolder filled at once with two links takes 3 and 4, and the next one
    // starts at 5.
    int nNext = nFirstIndex + nLinksFound;
    for (const FavoriteListItem& item :
         OrderFavoriteItems(bOrdered ? &order : nullptr, folders, links, MenuOrderSystemCompare(),
                            MenuOrderSystemCompareNoCase())) {
        if (item.bFolder)
            AddFavoriteFolderItem(item.strName, strFolder, bFavBar, bLinksBar, pMenu, &nNext);
        else
            AddFavoriteUrlItem(item.strName, strFolder, bFavBar, bLinksBar, pMenu, item.nId);
    }

    // Runs before the caller inserts the head commands. A break is a flag of its item, so it moves
    // down with that item.
    if (!g_bSingleMenu)
        SplitLongMenu(pMenu, 2);
    if (bLinksBar)
        SizeFavoritesBand(m_wndReBar, m_wndLinksBar, BAND_LINKS_BAR);
    if (bFavBar)
        SizeFavoritesBand(m_wndReBar, m_wndFavBar, BAND_FAVORITES_BAR);
    return nNext;
}

void CMainFrame::AddFavoriteFolderItem(LPCTSTR lpszName, LPCTSTR lpszFolder, BOOL bFavBar, BOOL bLinksBar,
                                       CMenu* pMenu, int* pNextIndex)
{
    if (!lpszName || !*lpszName || !pMenu)
        return;
    CString strFolder = lpszFolder;
    CString strPath = strFolder + lpszName + "\\";
    // The links bar shows every folder below the links folder at once.
    CString strLinks = GetLinksFolder();
    // The links folder itself matches too, and must: its buttons are made by the fill call for
    // that folder, so a placeholder would leave the bar empty. The prefix ends in a backslash, so
    // "C:\Fav\Links\News\" matches "C:\Fav\Links\" but "C:\Fav\Links2\" does not.
    BOOL bFillNow = std::strncmp(strPath, strLinks, (size_t)strLinks.GetLength()) == 0;

    CMenu popup;
    if (!popup.CreatePopupMenu())
        return;
    int nLinks = 0;
    if (bFillNow) {
        *pNextIndex = FillFavoritesMenu(strFolder + lpszName, *pNextIndex, &popup, FALSE, &nLinks);
    } else {
        // A single disabled item whose text is the folder's path. OnInitMenuPopup knows it by kind
        // 0 and reads the path back from it.
        COwnerDrawItem* pPlaceholder = NewOwnerDrawItem(nullptr, -1, strPath, nullptr);
        pPlaceholder->m_nKind = 0;
        if (!popup.AppendMenu(MF_OWNERDRAW | MF_DISABLED | MF_GRAYED, 0, reinterpret_cast<LPCTSTR>(pPlaceholder)))
            delete pPlaceholder;
    }

    CString strText = lpszName;
    TrimMenuText(strText);
    COwnerDrawItem* pItem = NewOwnerDrawItem(&m_wndMenuBar.m_imgFavIcons, 0, strText, nullptr);
    // The menu owns the popup from here on. If the append fails, nobody does, so its records are
    // freed before the popup is destroyed.
    if (!pMenu->AppendMenu(MF_POPUP | MF_OWNERDRAW, (UINT_PTR)popup.m_hMenu, reinterpret_cast<LPCTSTR>(pItem))) {
        delete pItem;
        FreeOwnerDrawData(popup.m_hMenu, 0);
        popup.DestroyMenu();
        return;
    }
    if (bLinksBar) {
        AddFavoritesBarButton(m_wndLinksBar, ID_LINKSBAR_FOLDER, 0, strText, (DWORD_PTR)popup.m_hMenu, nullptr);
        // The array keeps the full name, while the button shows the text after TrimMenuText.
        g_arrLinksBarFolders.Add(lpszName);
    }
    if (bFavBar) {
        AddFavoritesBarButton(m_wndFavBar, ID_FAVBAR_FOLDER, 0, strText, (DWORD_PTR)popup.m_hMenu, nullptr);
        g_arrFavBarFolders.Add(lpszName);
    }
    // Done only after the append, so a popup that failed to attach takes no place in
    // m_listFavFolders. A placeholder popup gets its head when it is filled.
    if (bFillNow)
        AddFolderMenuHead(&popup, 0, strFolder + lpszName, nLinks);
    // The handle lives on in the menu and in the buttons.
    popup.Detach();
}

void CMainFrame::AddFavoriteUrlItem(LPCTSTR lpszFileName, LPCTSTR lpszFolder, BOOL bFavBar, BOOL bLinksBar,
                                    CMenu* pMenu, int nIndex)
{
    // Indexes past the range would give other commands' ids, so those favorites are left out of
    // the menu and the bars.
    if (!lpszFileName || !pMenu || nIndex < 0 || nIndex > ID_FAV_ITEM_LAST - ID_FAV_ITEM_FIRST)
        return;
    CString strFile = lpszFileName;
    CString strPath = CString(lpszFolder) + strFile;
    // Both accepted extensions have four characters: "News.url" gives "News".
    CString strTitle = strFile.Left(strFile.GetLength() - 4);
    CString strText = strTitle;
    TrimMenuText(strText);
    UINT nCommand = ID_FAV_ITEM_FIRST + (UINT)nIndex;
    COwnerDrawItem* pItem = NewOwnerDrawItem(&m_wndMenuBar.m_imgFavIcons, 1, strText, strPath);
    if (!pMenu->AppendMenu(MF_OWNERDRAW, nCommand, reinterpret_cast<LPCTSTR>(pItem))) {
        delete pItem;
        return;
    }
    // The shortcut file is opened only for a button's tip, so favorites shown just in the menu
    // cost no read.
    if (!bLinksBar && !(bFavBar && m_bFavShowUrl))
        return;
    CString strUrl;
    if (EndsWithNoCase(strFile, ".url")) {
        char szUrl[2049] = "";
        IniGetPrivateProfileString("InternetShortcut", "URL", "", szUrl, sizeof(szUrl), strPath);
        strUrl = szUrl;
    }
    if (bLinksBar) {
        AddFavoritesBarButton(m_wndLinksBar, nCommand, 1, strText, 0, strUrl);
        g_arrLinksBarFolders.Add(strTitle);
    }
    if (bFavBar && m_bFavShowUrl) {
        AddFavoritesBarButton(m_wndFavBar, nCommand, 1, strText, 0, strUrl);
        g_arrFavBarFolders.Add(strTitle);
    }
}

void CMainFrame::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CMDIFrameWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (bSysMenu || !pPopupMenu || !pPopupMenu->m_hMenu || pPopupMenu->GetMenuItemCount() == 0)
        return;
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_DATA;
    // Only the first item is looked at, since a placeholder stands alone in its popup. Owner-drawn
    // items reaching this frame must carry a COwnerDrawItem, because the data is cast to one
    // without a further check.
    if (!::GetMenuItemInfoA(pPopupMenu->m_hMenu, 0, TRUE, &mii) || !(mii.fType & MFT_OWNERDRAW) || !mii.dwItemData)
        return;
    auto* pPlaceholder = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
    if (pPlaceholder->m_nKind != 0 || !pPlaceholder->m_pszText || !*pPlaceholder->m_pszText)
        return;
    // Copied first, as the record is deleted at the end. DeleteMenu removes only the item and does
    // not free the record.
    CString strFolder = pPlaceholder->m_pszText;
    pPopupMenu->DeleteMenu(0, MF_BYPOSITION);
    int nLinks = 0;
    // Continues the numbering, so ids already in the menu and on the bars stay unique. If 120 are
    // used and the folder has five links, they take 120 to 124 and the counter becomes 125. The
    // popup is then filled for good until the next rebuild.
    m_nFavMenuItems = FillFavoritesMenu(strFolder, m_nFavMenuItems, pPopupMenu, FALSE, &nLinks);
    AddFolderMenuHead(pPopupMenu, 0, strFolder, nLinks);
    delete pPlaceholder;
}

void CMainFrame::SplitLongMenu(CMenu* pMenu, int nExtra)
{
    if (!pMenu || !pMenu->m_hMenu)
        return;
    // The least row height, and the one used if the metrics can't be read. A menu font 15 high
    // gives 19 and leaves 20; one 18 high gives 22.
    int cyItem = 20;
    NONCLIENTMETRICSA ncm = {};
    ncm.cbSize = sizeof(ncm);
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) {
        HFONT hFont = ::CreateFontIndirectA(&ncm.lfMenuFont);
        HDC hDC = ::GetDC(nullptr);
        HGDIOBJ hOld = hFont ? ::SelectObject(hDC, hFont) : nullptr;
        SIZE size = {};
        if (::GetTextExtentPoint32A(hDC, "Texthgp", 7, &size) && size.cy + 4 > cyItem)
            cyItem = size.cy + 4;
        // The font must be out of the device context before it can be deleted.
        if (hOld)
            ::SelectObject(hDC, hOld);
        ::ReleaseDC(nullptr, hDC);
        if (hFont)
            ::DeleteObject(hFont);
    }
    // Four caption heights are kept free: on a screen 1080 high with captions of 23, 1080 - 92 =
    // 988 remain for a column.
    int cyAvailable = ::GetSystemMetrics(SM_CYSCREEN) - 4 * ::GetSystemMetrics(SM_CYCAPTION);
    for (int nPosition : MenuColumnBreaks((int)pMenu->GetMenuItemCount(), nExtra, cyItem, cyAvailable)) {
        // In place: the item keeps its owner-drawn data, its text and its popup.
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE;
        if (!::GetMenuItemInfoA(pMenu->m_hMenu, (UINT)nPosition, TRUE, &mii))
            continue;
        // Added to the type just read, so the owner-drawn flag survives.
        mii.fType |= MFT_MENUBARBREAK;
        ::SetMenuItemInfoA(pMenu->m_hMenu, (UINT)nPosition, TRUE, &mii);
    }
}

// ---- folder buttons and rebuilds

void CMainFrame::TrackFavoritesBarFolder(CToolBar& bar)
{
    if (!bar.m_hWnd)
        return;
    CToolBarCtrl& buttons = bar.GetToolBarCtrl();
    CPoint pt;
    ::GetCursorPos(&pt);
    bar.ScreenToClient(&pt);
    // The folder buttons of a bar share one command id, so the command can't tell which was
    // pressed; the cursor position does.
    int nButton = buttons.HitTest(&pt);
    if (nButton < 0 || nButton >= buttons.GetButtonCount())
        return;
    TBBUTTON tbb = {};
    // Buttons of links carry 0 here. The handle belongs to the menu, not to the button, so it is
    // checked before use.
    if (!buttons.GetButton(nButton, &tbb) || !::IsMenu((HMENU)tbb.dwData))
        return;
    CRect rc;
    buttons.GetItemRect(nButton, &rc);
    bar.ClientToScreen(&rc);
    CMenu menu;
    menu.Attach((HMENU)tbb.dwData);
    CMenuBar::TrackPopupWithRightClick(&menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, rc.left, rc.bottom + 1, this);
    // Without this the CMenu destructor would destroy a popup that the Favorites menu and the
    // button still use.
    menu.Detach();
}

void CMainFrame::OnLinksbarFolder()
{
    TrackFavoritesBarFolder(m_wndLinksBar);
}

void CMainFrame::OnFavbarFolder()
{
    TrackFavoritesBarFolder(m_wndFavBar);
}

LRESULT CMainFrame::OnFavoritesChanged(WPARAM wParam, LPARAM)
{
    BuildFavoritesMenu();
    // A wParam of 2 rebuilds the menu and the bars but leaves the panel as it is.
    if (wParam != 2)
        RefreshFavoritesPanel();
    return 0;
}
