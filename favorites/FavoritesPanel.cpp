/*
 * Builds the Favorites page: a window holding a toolbar in a rebar above a tree, and the panel
 * object that fills the tree from disk. Refresh clears and refills; Fill lists the top level
 * through FillFolder, which can also fill one folder under a given item. Tree items and
 * m_listTargets belong together, because a link's item data is its index in that list. The
 * folder-only flag lives in the window but is read by the panel while filling, so a change to it
 * needs a Refresh.
 */
#include "favorites/FavoritesPanel.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "base/CFileFind.h"
#include "base/IniProfile.h"
#include "favorites/MenuOrderRegistry.h"
#include "favorites/core/FavoritesTreeRules.h"
#include "favorites/core/MenuOrder.h"
#include "res/resource.h"
#include "win/WinApp.h"

#include <commctrl.h>

#include <cstring>
#include <vector>

namespace {

// The tree and the panel window may share an id because the tree is the panel's child, and ids
// need to differ only among siblings.
const UINT kTreeId = 100;
const UINT kPanelId = 100;
const UINT kReBarId = 59396;
const COLORREF kMaskColor = RGB(255, 0, 255);

BOOL EndsWithNoCase(const CString& str, const char* pszEnd)
{
    int n = (int)std::strlen(pszEnd);
    return str.GetLength() >= n && str.Right(n).CompareNoCase(pszEnd) == 0;
}

} // namespace

// ---- the toolbar

BOOL CFavoritesPaneToolBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (nCode == (int)CN_UPDATE_COMMAND_UI &&
        (nID == ID_FAVORITES_ADD || nID == ID_FAVORITES_ORGANIZE || nID == ID_FAVPANE_FOLDER_ONLY)) {
        // The toolbar sits inside the rebar, so the page window is not its direct parent and has
        // to be searched for up the chain. Other codes, such as the click itself, take the base
        // route below.
        for (CWnd* pParent = GetParent(); pParent; pParent = pParent->GetParent()) {
            if (pParent->IsKindOf(RUNTIME_CLASS(CFavoritesPanelWnd)))
                return pParent->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        }
    }
    return CToolBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- the panel window

IMPLEMENT_DYNAMIC(CFavoritesPanelWnd, CWnd)

BEGIN_MESSAGE_MAP(CFavoritesPanelWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_COMMAND(ID_FAVPANE_FOLDER_ONLY, OnFolderOnly)
    ON_UPDATE_COMMAND_UI(ID_FAVORITES_ADD, OnUpdateEnabled)
    ON_UPDATE_COMMAND_UI(ID_FAVORITES_ORGANIZE, OnUpdateEnabled)
    ON_UPDATE_COMMAND_UI(ID_FAVPANE_FOLDER_ONLY, OnUpdateFolderOnly)
END_MESSAGE_MAP()

int CFavoritesPanelWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // Each -1 returned from here makes the window's creation fail, which CFavoritesPanel::Create
    // reports as FALSE.
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    DWORD dwTreeStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS |
                        TVS_TRACKSELECT | TVS_FULLROWSELECT;
    if (!m_wndTree.Create(dwTreeStyle, CRect(0, 27, 100, 100), this, kTreeId))
        return -1;
    m_wndTree.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    // The tips would go behind a topmost main window.
    if (CToolTipCtrl* pTips = m_wndTree.GetToolTips())
        ::SetWindowPos(pTips->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetTreeImages();

    if (!m_wndReBar.Create(this, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                           kReBarId))
        return -1;
    if (!m_wndToolBar.CreateEx(&m_wndReBar,
                               TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                                   CCS_NORESIZE | CCS_NOPARENTALIGN,
                               WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS))
        return -1;
    CToolBarCtrl& buttons = m_wndToolBar.GetToolBarCtrl();
    buttons.SendMessage(TB_SETBUTTONWIDTH, 0, MAKELONG(16, 100));
    if (m_imgToolBar.Create(IDB_FAVPANE, 16, 1, kMaskColor))
        buttons.SetImageList(&m_imgToolBar);
    const struct {
        UINT nID;
        UINT nText;
    } kButtons[] = {{ID_FAVORITES_ADD, IDS_FAVPANE_ADD},
                    {ID_FAVORITES_ORGANIZE, IDS_FAVPANE_ORGANIZE},
                    {ID_FAVPANE_FOLDER_ONLY, IDS_FAVPANE_FOLDER_ONLY}};
    for (int i = 0; i < 3; i++) {
        CString strText;
        LoadLngString(strText, kButtons[i].nText);
        TBBUTTON tbb = {};
        // The row number is also the image number, so the rows of kButtons must keep the order of
        // the pictures in IDB_FAVPANE.
        tbb.iBitmap = i;
        tbb.idCommand = (int)kButtons[i].nID;
        tbb.fsState = TBSTATE_ENABLED;
        tbb.fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
        tbb.iString = (INT_PTR)(LPCTSTR)strText;
        if (!buttons.AddButtons(1, &tbb))
            return -1;
    }
    CRect rcButton;
    // The button at index 1 (Organize) is the measure for the toolbar's sizes and for the band. If
    // it is 60 wide, the band gets a minimum of 60 and an ideal width of 120.
    buttons.GetItemRect(1, &rcButton);
    m_wndToolBar.SetSizes(rcButton.Size(), CSize(16, 14));

    if (!m_wndReBar.AddBar(&m_wndToolBar, nullptr, nullptr, RBBS_NOGRIPPER))
        return -1;
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE;
    rbbi.cxMinChild = rcButton.Width();
    rbbi.cyMinChild = rcButton.Height();
    rbbi.cx = rbbi.cxIdeal = 2 * rcButton.Width();
    rebar.SetBandInfo(0, &rbbi);
    return 0;
}

void CFavoritesPanelWnd::SetTreeImages()
{
    // The tree is detached first, so that it never holds a list that has just been deleted. This
    // also lets the method run again for new images.
    m_wndTree.SetImageList(nullptr, TVSIL_NORMAL);
    m_imgTree.DeleteImageList();
    if (!m_imgTree.Create(16, 16, ILC_COLORDDB | ILC_MASK, 3, 1))
        return;
    // Without a frame or a bitmap the list stays empty but is still attached, and the tree works
    // without pictures.
    HBITMAP hBitmap = g_pMainFrame ? g_pMainFrame->LoadSkinBitmap("FavBar.bmp") : nullptr;
    if (hBitmap) {
        ::ImageList_AddMasked(m_imgTree.GetSafeHandle(), hBitmap, kMaskColor);
        ::DeleteObject(hBitmap);
    }
    // A skin without an open folder shows the closed one when selected.
    if (m_imgTree.GetImageCount() == 2) {
        // FillFolder asks for image 0 for a folder, 1 for a link and 2 for a selected folder. With
        // two images loaded, the copy of image 0 is appended and so becomes number 2.
        HICON hFolder = ::ImageList_GetIcon(m_imgTree.GetSafeHandle(), 0, ILD_NORMAL);
        if (hFolder) {
            m_imgTree.Add(hFolder);
            ::DestroyIcon(hFolder);
        }
    }
    m_wndTree.SetImageList(&m_imgTree, TVSIL_NORMAL);
}

void CFavoritesPanelWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A size message can arrive before OnCreate has made the children, hence the handle checks.
    // The rebar covers rows 1 to 26 and the tree starts at 27: a height of 300 leaves it 273, and
    // a height of 20 leaves it 0.
    if (m_wndReBar.m_hWnd)
        m_wndReBar.MoveWindow(1, 1, cx - 1, 26);
    if (m_wndTree.m_hWnd)
        m_wndTree.MoveWindow(0, 27, cx, cy - 27 > 0 ? cy - 27 : 0);
}

BOOL CFavoritesPanelWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    // Adding and organising are the frame's: the command goes on as it came.
    if (nID == ID_FAVORITES_ADD || nID == ID_FAVORITES_ORGANIZE) {
        if (CWnd* pMain = AfxGetMainWnd())
            pMain->SendMessage(WM_COMMAND, wParam, lParam);
        // Handled even when there is no main window, so these two commands do not reach this
        // window's own message map.
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CFavoritesPanelWnd::OnFolderOnly()
{
    ToggleFolderOnly();
}

void CFavoritesPanelWnd::ToggleFolderOnly()
{
    // The flag must change before Refresh, because FillFolder reads it to decide whether links are
    // listed.
    m_bFolderOnly = !m_bFolderOnly;
    if (m_pPanel)
        m_pPanel->Refresh(TRUE);
    if (m_wndToolBar.m_hWnd)
        m_wndToolBar.GetToolBarCtrl().CheckButton(ID_FAVPANE_FOLDER_ONLY, m_bFolderOnly);
}

void CFavoritesPanelWnd::OnUpdateEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CFavoritesPanelWnd::OnUpdateFolderOnly(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_bFolderOnly ? 1 : 0);
}

// ---- the page

CFavoritesPanel::CFavoritesPanel()
{
    LoadLngString(m_strTitle, IDS_BAND_FAVORITES);
    m_wndPanel.m_pPanel = this;
}

CFavoritesPanel::~CFavoritesPanel()
{
    // Destroyed here, while the child window members and the panel they point back to still exist.
    if (m_wndPanel.m_hWnd)
        m_wndPanel.DestroyWindow();
}

BOOL CFavoritesPanel::Create(CWnd* pParent)
{
    CRect rc(0, 0, 0, 0);
    if (pParent && pParent->m_hWnd)
        pParent->GetClientRect(&rc);
    LPCTSTR lpszClass =
        AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1), nullptr);
    if (!m_wndPanel.CreateEx(0, lpszClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rc, pParent, kPanelId))
        return FALSE;
    // Set only once the window exists, so the tree has no panel pointer while OnCreate runs. The
    // window's own pointer is set earlier, in the constructor.
    m_wndPanel.m_wndTree.m_pPanel = this;
    return TRUE;
}

CWnd* CFavoritesPanel::GetWindow()
{
    return &m_wndPanel;
}

CString CFavoritesPanel::GetTitle()
{
    return m_strTitle;
}

void CFavoritesPanel::Clear()
{
    CFavoritesTreeCtrl& tree = m_wndPanel.m_wndTree;
    if (tree.m_hWnd)
        tree.DeleteAllItems();
    // Emptied together with the tree: Fill numbers links from 0 again, and leftover entries would
    // shift every index.
    tree.m_listTargets.RemoveAll();
}

BOOL CFavoritesPanel::Refresh(BOOL)
{
    // Fill holds the tree's drawing while it works.
    Clear();
    Fill();
    // The items a drag could have referred to are gone by now.
    m_wndPanel.m_wndTree.m_bDragging = FALSE;
    return TRUE;
}

BOOL CFavoritesPanel::Fill()
{
    CFavoritesTreeCtrl& tree = m_wndPanel.m_wndTree;
    if (!tree.m_hWnd || !g_pMainFrame)
        return TRUE;
    CString strFavorites;
    g_pMainFrame->GetFavoritesPath(strFavorites);
    // A shown tree lays itself out again after every item otherwise.
    BOOL bRedraw = tree.IsWindowVisible();
    if (bRedraw)
        tree.SendMessage(WM_SETREDRAW, FALSE);
    // Starting at 0 is right only for an empty target list, so Clear has to come first, as in
    // Refresh.
    FillFolder(strFavorites, 0, nullptr);
    tree.Expand(TVI_ROOT, TVE_EXPAND);
    // The Favorites folder has no item of its own in the tree, so a null item stands for it.
    if (IsFavoritesFolderTheStart(strFavorites, g_pMainFrame->m_strStartFolder))
        tree.SetStartFolderItem(nullptr);
    if (bRedraw) {
        tree.SendMessage(WM_SETREDRAW, TRUE);
        tree.Invalidate();
    }
    return TRUE;
}

// Lists one level only; subfolders get an item but are not entered. nFirstIndex must equal the
// number of entries in m_listTargets, since each link appends one target and takes the next
// number. Starting at 5, three links get 5, 6 and 7, and 8 is returned.
int CFavoritesPanel::FillFolder(LPCTSTR lpszFolder, int nFirstIndex, HTREEITEM hParent)
{
    CFavoritesTreeCtrl& tree = m_wndPanel.m_wndTree;
    CMainFrame* pMain = g_pMainFrame;
    if (!tree.m_hWnd || !pMain)
        return nFirstIndex;
    CString strFolder = FavoriteFolderWithBackslash(lpszFolder ? lpszFolder : "");
    int nIndex = nFirstIndex;

    std::vector<CString> folders;
    std::vector<FavoriteListItem> links;
    DWORD dwFileMask = FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    if (!pMain->m_bShowHiddenFav)
        dwFileMask |= FILE_ATTRIBUTE_HIDDEN;
    CFileFind ff;
    BOOL bMore = ff.FindFile(strFolder + "*.*");
    while (bMore) {
        // FindNextFile loads the entry read below, and its result tells whether another follows,
        // so the last entry is still handled after it returns FALSE.
        bMore = ff.FindNextFile();
        CString strName = ff.GetFileName();
        // Entries without any masked attribute are plain files. The rest go to the last branch,
        // which keeps directories only, so system files are dropped, and hidden ones too unless
        // they are to be shown.
        if (!ff.MatchesMask(dwFileMask)) {
            if (m_wndPanel.m_bFolderOnly)
                continue;
            if (EndsWithNoCase(strName, ".url")) {
                char szUrl[2049] = "";
                IniGetPrivateProfileString("InternetShortcut", "URL", "", szUrl, sizeof(szUrl), strFolder + strName);
                tree.m_listTargets.AddTail(CString(szUrl));
            } else if (strName.Right(4) == ".lnk") {
                // A shell link keeps its own file path as target, whereas a .url file gives the
                // address read from it.
                tree.m_listTargets.AddTail(strFolder + strName);
            } else {
                continue;
            }
            FavoriteListItem link;
            link.strName = strName;
            // Numbered in the order found on disk. Sorting later moves the rows, but the number
            // still leads to the right target.
            link.nId = nIndex++;
            links.push_back(link);
        } else if (ff.IsDirectory() && !ff.IsDots() && (pMain->m_bShowHiddenFav || !ff.IsHidden())) {
            folders.push_back(strName);
        }
    }
    ff.Close();

    CString strFavorites;
    pMain->GetFavoritesPath(strFavorites);
    strFavorites = FavoriteFolderWithBackslash(strFavorites);
    CMenuOrder order;
    BOOL bOrdered = FALSE;
    if (strFolder.GetLength() >= strFavorites.GetLength() &&
        strFolder.Left(strFavorites.GetLength()).CompareNoCase(strFavorites) == 0)
        bOrdered = order.Load(strFolder.Mid(strFavorites.GetLength()));

    HTREEITEM hInsertParent = hParent ? hParent : TVI_ROOT;
    for (const FavoriteListItem& item : OrderFavoriteItems(bOrdered ? &order : nullptr, folders, links,
                                                           MenuOrderSystemCompare(), MenuOrderSystemCompareNoCase())) {
        if (item.bFolder) {
            // Item data of -1 marks a folder, as link numbers count up from nFirstIndex. TVI_LAST
            // keeps the order that OrderFavoriteItems chose.
            HTREEITEM hItem = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, item.strName, 0,
                                              2, 0, 0, (LPARAM)-1, hInsertParent, TVI_LAST);
            if (hItem && IsStartFolder(strFolder + item.strName + "\\", pMain->m_strStartFolder))
                tree.SetStartFolderItem(hItem);
        } else {
            // Both accepted extensions are four characters long, so News.url is shown as News.
            tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                            item.strName.Left(item.strName.GetLength() - 4), 1, 1, 0, 0, (LPARAM)item.nId,
                            hInsertParent, TVI_LAST);
        }
    }
    return nIndex;
}
