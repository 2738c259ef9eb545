/*
 * Shows visited pages as a tree in one of two modes, which Fill chooses by asking the source for a
 * History folder. With a folder, Fill reads just its top level, and clicks bring in the sites and
 * then the pages through FillShellItem and EnumerateFolder. Without one, FillFromUrlHistory passes
 * the URL history to AddEntry, which finds or makes the group and the site above each page. In
 * both modes a page item's data is a 1-based index into m_astrUrls, which clicking and hovering
 * turn back into an address. Refresh follows the mode of the last Fill and replaces Today's part
 * where it can.
 */
#include "chrome/HistoryPanel.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/Utility.h"
#include "chrome/core/HistoryRules.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "win/Gdi.h"
#include "win/WinApp.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <wininet.h>

#include <climits>
#include <cstring>

namespace {

const UINT kTreeId = 100;
const COLORREF kMaskColor = RGB(255, 0, 255);
// The tree's images.
const int kImageGroup = 0;
const int kImageSite = 1;
// Also the mark of a page: IsPageItem knows pages by this image alone, so no other kind of item
// may use it.
const int kImagePage = 2;
const int kImageOpenSite = 3;

CString LngString(UINT nID)
{
    CString str;
    LoadLngString(str, nID);
    return str;
}

HWND OwnerWindow()
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain ? pMain->m_hWnd : nullptr;
}

// StrRetToStrA turns whichever form the folder answered in into one string; it needs the item for
// the form that is an offset into the ID list. The string is the task allocator's and is freed
// here. A failure gives "", which callers cannot tell from an empty name.
CString DisplayName(IShellFolder* pFolder, LPCITEMIDLIST pidl)
{
    STRRET name = {};
    if (FAILED(pFolder->GetDisplayNameOf(pidl, SHGDN_NORMAL, &name)))
        return CString();
    LPSTR psz = nullptr;
    if (FAILED(::StrRetToStrA(&name, pidl, &psz)) || !psz)
        return CString();
    CString str(psz);
    ::CoTaskMemFree(psz);
    return str;
}

// The item's shell link target; FALSE when the item gives no link (a .url
// file under Wine) or the link no target.
BOOL ShellLinkTarget(IShellFolder* pFolder, LPCITEMIDLIST pidl, CString& strTarget)
{
    IShellLinkA* pLink = nullptr;
    HWND hOwner = OwnerWindow();
    if (FAILED(pFolder->GetUIObjectOf(hOwner, 1, &pidl, IID_IShellLinkA, nullptr, (void**)&pLink)) || !pLink)
        return FALSE;
    // The result is not looked at: a target that cannot be found now may still have a stored path,
    // and GetPath decides the outcome.
    pLink->Resolve(hOwner, SLR_NO_UI);
    // Room for a whole address, not only a path.
    char szTarget[INTERNET_MAX_URL_LENGTH + 1] = "";
    HRESULT hr = pLink->GetPath(szTarget, (int)sizeof(szTarget), nullptr, 0);
    pLink->Release();
    strTarget = szTarget;
    // GetPath answers S_FALSE, which counts as success, when the link holds no path, so the text
    // is tested too.
    return SUCCEEDED(hr) && !strTarget.IsEmpty();
}

// The local day of a time from the URL history; FALSE for a time the
// system cannot convert.
BOOL LocalDayOf(const FILETIME& ft, long& nDay)
{
    FILETIME ftLocal;
    SYSTEMTIME st;
    // The time is made local before it is cut to a day: 23:30 UTC on the 5th belongs to the 6th
    // one hour east. On failure nDay keeps the caller's value, which EntryDay relies on.
    if (!::FileTimeToLocalFileTime(&ft, &ftLocal) || !::FileTimeToSystemTime(&ftLocal, &st))
        return FALSE;
    nDay = HistoryDayNumber(st.wYear, st.wMonth, st.wDay);
    return TRUE;
}

// The entry's day: the later of its last visit and last update.
BOOL EntryDay(const UrlHistoryEntry& entry, long& nDay)
{
    // A time that cannot be converted keeps LONG_MIN and so loses to any real day; only when both
    // fail has the entry no day.
    long nVisited = LONG_MIN, nUpdated = LONG_MIN;
    BOOL bVisited = LocalDayOf(entry.ftLastVisited, nVisited);
    BOOL bUpdated = LocalDayOf(entry.ftLastUpdated, nUpdated);
    if (!bVisited && !bUpdated)
        return FALSE;
    nDay = HistoryEntryDay(nVisited, nUpdated);
    return TRUE;
}

CHistorySource g_systemSource;

} // namespace

// ---- the system's sources

BOOL CHistorySource::GetHistoryFolder(LPITEMIDLIST* ppidl)
{
    *ppidl = nullptr;
    return SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_HISTORY, ppidl)) && *ppidl;
}

BOOL CHistorySource::ReadUrlHistory(std::vector<UrlHistoryEntry>& entries)
{
    // The :: is needed: without it the name would mean this method, not the URL history's reader.
    return SUCCEEDED(::ReadUrlHistory(entries));
}

BOOL CHistorySource::IsInCache(LPCTSTR lpszUrl)
{
    // Only the size is asked for, with no buffer, so an entry that exists normally makes the call
    // fail with ERROR_INSUFFICIENT_BUFFER. Any other error counts as not cached.
    DWORD cbInfo = 0;
    if (::GetUrlCacheEntryInfoA(lpszUrl, nullptr, &cbInfo))
        return TRUE;
    return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

void CHistorySource::GetLocalNow(SYSTEMTIME* pst)
{
    ::GetLocalTime(pst);
}

// ---- the tree

IMPLEMENT_DYNAMIC(CHistoryTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CHistoryTreeCtrl, CTreeCtrl)
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

BOOL CHistoryTreeCtrl::IsPageItem(HTREEITEM hItem) const
{
    int nImage = -1, nSelected = -1;
    return hItem && GetItemImage(hItem, nImage, nSelected) && nImage == kImagePage;
}

BOOL CHistoryTreeCtrl::GetItemUrl(HTREEITEM hItem, CString& strUrl) const
{
    if (!IsPageItem(hItem))
        return FALSE;
    INT_PTR nIndex = (INT_PTR)GetItemData(hItem);
    // 0 is a page without an address; the upper limit keeps an index beyond the list from being
    // read.
    if (nIndex < 1 || nIndex > m_astrUrls.GetSize())
        return FALSE;
    strUrl = m_astrUrls.GetAt(nIndex - 1);
    return TRUE;
}

LPITEMIDLIST CHistoryTreeCtrl::FindChildByName(IShellFolder* pFolder, LPCTSTR lpszName)
{
    if (!pFolder || !lpszName)
        return nullptr;
    IEnumIDList* pEnum = nullptr;
    if (FAILED(pFolder->EnumObjects(OwnerWindow(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                                    &pEnum)) ||
        !pEnum)
        return nullptr;
    LPITEMIDLIST pidlFound = nullptr;
    LPITEMIDLIST pidl = nullptr;
    ULONG nFetched = 0;
    // One item is fetched at a time. Those that do not match are freed at once; the first match
    // ends the loop and passes to the caller, who frees it with FreeIdList.
    while (!pidlFound && pEnum->Next(1, &pidl, &nFetched) == S_OK && pidl) {
        // Case counts here, because the name comes from an item's text, which was itself made by
        // DisplayName.
        if (std::strcmp(DisplayName(pFolder, pidl), lpszName) == 0)
            pidlFound = pidl;
        else
            FreeIdList(pidl);
        pidl = nullptr;
    }
    pEnum->Release();
    return pidlFound;
}

void CHistoryTreeCtrl::FreeIdList(LPITEMIDLIST pidl)
{
    if (m_pPanel)
        m_pPanel->FreeIdList(pidl);
    else
        ::CoTaskMemFree(pidl);
}

void CHistoryTreeCtrl::OnClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    DWORD dwPos = ::GetMessagePos();
    // The position is in screen coordinates, and the casts keep its sign: on a monitor left of the
    // primary one x = -200 arrives as 65336 and would miss the tree.
    CPoint pt((short)LOWORD(dwPos), (short)HIWORD(dwPos));
    ScreenToClient(&pt);
    HTREEITEM hItem = HitTest(pt);
    if (!hItem)
        return;
    // Comes before the shell reading below, so an item that has its children is only opened or
    // closed and never filled twice.
    if (GetChildItem(hItem)) {
        Expand(hItem, TVE_TOGGLE);
        return;
    }
    if (IsPageItem(hItem)) {
        CString strUrl;
        if (!GetItemUrl(hItem, strUrl))
            return;
        if (CPellbrookView* pView = GetLinkTargetView(1, g_bHisInNewWindow))
            pView->Navigate(strUrl);
        return;
    }
    // Reached by a group or site with no children yet. The toggle after it opens what was just
    // added; a folder that gave nothing is read again at the next click.
    FillShellItem(hItem);
    Expand(hItem, TVE_TOGGLE);
}

void CHistoryTreeCtrl::FillShellItem(HTREEITEM hItem)
{
    if (!m_pPanel)
        return;
    HTREEITEM hTop = hItem;
    // Climbs to the root item, whose name is the first step of the path from the History folder.
    while (HTREEITEM hParent = GetParentItem(hTop))
        hTop = hParent;
    // Only the top two levels are folders; what lies below them are pages.
    if (hTop != hItem && GetParentItem(hItem) != hTop)
        return;
    IShellFolder* pHistory = m_pPanel->BindHistoryFolder();
    if (!pHistory)
        return;
    IShellFolder* pTop = nullptr;
    // Items keep no ID list, so the folder is found again by the item's text, level by level. Each
    // interface bound on the way is released here.
    if (LPITEMIDLIST pidlTop = FindChildByName(pHistory, GetItemText(hTop))) {
        pHistory->BindToObject(pidlTop, nullptr, IID_IShellFolder, (void**)&pTop);
        FreeIdList(pidlTop);
    }
    pHistory->Release();
    if (!pTop)
        return;
    // The level decides what is added: a root item gets sites, an item just below it gets pages.
    if (hItem == hTop) {
        m_pPanel->EnumerateFolder(pTop, hItem, kImageSite, kImageOpenSite, FALSE);
    } else {
        IShellFolder* pSite = nullptr;
        if (LPITEMIDLIST pidlSite = FindChildByName(pTop, GetItemText(hItem))) {
            pTop->BindToObject(pidlSite, nullptr, IID_IShellFolder, (void**)&pSite);
            FreeIdList(pidlSite);
        }
        if (pSite) {
            m_pPanel->EnumerateFolder(pSite, hItem, kImagePage, kImagePage, FALSE);
            pSite->Release();
        }
    }
    pTop->Release();
}

void CHistoryTreeCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    HTREEITEM hItem = HitTest(point);
    // The status text is set only on entering another item, not at each mouse move. HitTest gives
    // NULL off the items, which GetItemUrl turns down.
    if (hItem != m_hLastHover) {
        m_hLastHover = hItem;
        CString strUrl;
        if (GetItemUrl(hItem, strUrl) && g_pMainFrame)
            g_pMainFrame->SetStatusText(strUrl);
    }
    CTreeCtrl::OnMouseMove(nFlags, point);
}

// ---- the page

CHistorySource* CHistoryPanel::s_pSource = nullptr;

CHistorySource& CHistoryPanel::Source()
{
    return s_pSource ? *s_pSource : g_systemSource;
}

CHistoryPanel::CHistoryPanel()
{
    LoadLngString(m_strTitle, IDS_SIDEBAR_HISTORY);
    // Without the shell's allocator, FreeIdList falls back to CoTaskMemFree.
    if (FAILED(::SHGetMalloc(&m_pMalloc)))
        m_pMalloc = nullptr;
    m_wndTree.m_pPanel = this;
}

CHistoryPanel::~CHistoryPanel()
{
    // The window must go before the members do: m_imgTree is declared after m_wndTree and so is
    // destroyed first, while the tree would still be using it.
    if (m_wndTree.m_hWnd)
        m_wndTree.DestroyWindow();
    if (m_pMalloc)
        m_pMalloc->Release();
}

BOOL CHistoryPanel::Create(CWnd* pParent)
{
    CRect rc(0, 0, 0, 0);
    if (pParent && pParent->m_hWnd)
        pParent->GetClientRect(&rc);
    DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_TRACKSELECT |
                    TVS_FULLROWSELECT;
    if (!m_wndTree.Create(dwStyle, rc, pParent, kTreeId))
        return FALSE;
    m_wndTree.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    // The tips would go behind a topmost main window.
    if (CToolTipCtrl* pTips = m_wndTree.GetToolTips())
        ::SetWindowPos(pTips->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (m_imgTree.Create(IDB_HISTORY, 16, 1, kMaskColor))
        m_wndTree.SetImageList(&m_imgTree, TVSIL_NORMAL);
    return TRUE;
}

void CHistoryPanel::Clear()
{
    // Items go before the addresses, since their data are indexes into that list.
    if (m_wndTree.m_hWnd)
        m_wndTree.DeleteAllItems();
    m_wndTree.m_astrUrls.RemoveAll();
}

void CHistoryPanel::FreeIdList(LPITEMIDLIST pidl)
{
    if (!pidl)
        return;
    if (m_pMalloc)
        m_pMalloc->Free(pidl);
    else
        ::CoTaskMemFree(pidl);
}

// The caller releases the folder returned. The ID list is needed only for binding and is freed
// here whether or not that worked.
IShellFolder* CHistoryPanel::BindHistoryFolder()
{
    LPITEMIDLIST pidl = nullptr;
    if (!Source().GetHistoryFolder(&pidl) || !pidl)
        return nullptr;
    IShellFolder* pFolder = nullptr;
    IShellFolder* pDesktop = nullptr;
    if (SUCCEEDED(::SHGetDesktopFolder(&pDesktop)) && pDesktop) {
        if (FAILED(pDesktop->BindToObject(pidl, nullptr, IID_IShellFolder, (void**)&pFolder)))
            pFolder = nullptr;
        pDesktop->Release();
    }
    FreeIdList(pidl);
    return pFolder;
}

BOOL CHistoryPanel::Fill()
{
    if (!m_wndTree.m_hWnd)
        return FALSE;
    Clear();
    LPITEMIDLIST pidl = nullptr;
    // The list only answers whether the shell has a History folder; BindHistoryFolder gets its
    // own. The mode stays shell even if binding then fails, and the tree is left empty.
    BOOL bShell = Source().GetHistoryFolder(&pidl) && pidl;
    FreeIdList(pidl);
    // A shown tree lays itself out again after every item otherwise.
    BOOL bRedraw = m_wndTree.IsWindowVisible();
    if (bRedraw)
        m_wndTree.SendMessage(WM_SETREDRAW, FALSE);
    if (bShell) {
        m_bUrlHistory = FALSE;
        if (IShellFolder* pFolder = BindHistoryFolder()) {
            EnumerateFolder(pFolder, TVI_ROOT, kImageGroup, kImageGroup, FALSE);
            pFolder->Release();
        }
    } else {
        m_bUrlHistory = TRUE;
        CWaitCursor wait;
        FillFromUrlHistory();
    }
    if (bRedraw) {
        m_wndTree.SendMessage(WM_SETREDRAW, TRUE);
        // Nothing was painted while redrawing was off, so the whole tree is painted now.
        m_wndTree.Invalidate();
    }
    return TRUE;
}

void CHistoryPanel::EnumerateFolder(IShellFolder* pFolder, HTREEITEM hParent, int nImage, int nSelectedImage,
                                    BOOL bSkipSame)
{
    if (!pFolder || !m_wndTree.m_hWnd)
        return;
    IEnumIDList* pEnum = nullptr;
    if (FAILED(pFolder->EnumObjects(OwnerWindow(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                                    &pEnum)) ||
        !pEnum)
        return;
    CHistoryTreeCtrl& tree = m_wndTree;
    LPITEMIDLIST pidl = nullptr;
    ULONG nFetched = 0;
    while (pEnum->Next(1, &pidl, &nFetched) == S_OK && pidl) {
        CString strName = DisplayName(pFolder, pidl);
        BOOL bSkip = FALSE;
        if (bSkipSame) {
            // TVI_ROOT is not a real item, so the top level is walked from the root item. Items
            // added earlier in this loop are compared too, so of two equal names in the folder
            // only the first gets in.
            for (HTREEITEM h = hParent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(hParent); h && !bSkip;
                 h = tree.GetNextSiblingItem(h))
                bSkip = tree.GetItemText(h).CompareNoCase(strName) == 0;
        }
        if (!bSkip) {
            // Groups keep the order in which the folder gives them; sites and pages are sorted by
            // name. The data starts at 0, meaning no address.
            HTREEITEM hItem = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, strName, nImage,
                                              nSelectedImage, 0, 0, 0, hParent,
                                              nImage == kImageGroup ? TVI_LAST : TVI_SORT);
            CString strUrl;
            if (hItem && nImage == kImagePage && ShellLinkTarget(pFolder, pidl, strUrl)) {
                tree.m_astrUrls.Add(strUrl);
                // Taken after Add, so the size is the new address's 1-based index: the first
                // address gives 1.
                tree.SetItemData(hItem, (DWORD_PTR)tree.m_astrUrls.GetSize());
                // Neither local nor cached: it cannot be shown offline.
                if (std::strncmp(strUrl, "file:", 5) != 0 && !Source().IsInCache(strUrl))
                    tree.SetItemState(hItem, TVIS_CUT, TVIS_CUT);
            }
        }
        FreeIdList(pidl);
        pidl = nullptr;
    }
    pEnum->Release();
}

long CHistoryPanel::Today()
{
    SYSTEMTIME st = {};
    Source().GetLocalNow(&st);
    return HistoryDayNumber(st.wYear, st.wMonth, st.wDay);
}

void CHistoryPanel::FillFromUrlHistory()
{
    long nToday = Today();
    HistoryWeek week = HistoryWeekOf(nToday);
    // The week must be stored before the first AddEntry, which groups by it. The filled day lets
    // Refresh notice that the date has changed.
    m_nWeekStart = week.nWeekStart;
    m_nTodayWeekday = week.nTodayWeekday;
    m_nFilledDay = nToday;
    std::vector<UrlHistoryEntry> entries;
    Source().ReadUrlHistory(entries);
    int nNumber = 1;
    for (const UrlHistoryEntry& entry : entries) {
        // The number must equal the address's index in m_astrUrls. Clear emptied the list and
        // AddEntry adds one address exactly when it returns TRUE, so a rejected entry uses up no
        // number: after three listed entries the next gets 4.
        if (AddEntry(entry, nNumber))
            nNumber++;
    }
}

CString CHistoryPanel::GroupText(int nTextId, int nWeeks)
{
    if (nTextId == (int)kHistoryWeeksAgoId) {
        // The number stands directly before the loaded text, so 3 weeks give "3" followed by that
        // string.
        CString str;
        str.Format("%d", nWeeks);
        return str + LngString(kHistoryWeeksAgoId);
    }
    return LngString((UINT)nTextId);
}

HTREEITEM CHistoryPanel::GroupNode(int nKey, const CString& strText)
{
    CHistoryTreeCtrl& tree = m_wndTree;
    std::vector<HTREEITEM> items;
    std::vector<int> keys;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) {
        items.push_back(h);
        // A group's data is its key, not an address index. The keys are gathered in the order
        // shown, so a place in keys is also a place in items.
        keys.push_back((int)(INT_PTR)tree.GetItemData(h));
    }
    HistoryPlace place = HistoryGroupPlace(keys, nKey);
    if (place.bReuse)
        return items[(size_t)place.nIndex];
    // A negative index appends and 0 puts the group first; otherwise it goes behind the item
    // before its place: index 2 inserts after items[1] and makes it the third.
    HTREEITEM hAfter = place.nIndex < 0 ? TVI_LAST : place.nIndex == 0 ? TVI_FIRST : items[(size_t)place.nIndex - 1];
    return tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, strText, kImageGroup, kImageGroup,
                           0, 0, (LPARAM)(INT_PTR)nKey, TVI_ROOT, hAfter);
}

HTREEITEM CHistoryPanel::SiteNode(HTREEITEM hGroup, const CString& strSite)
{
    CHistoryTreeCtrl& tree = m_wndTree;
    std::vector<HTREEITEM> items;
    std::vector<CString> texts;
    for (HTREEITEM h = tree.GetChildItem(hGroup); h; h = tree.GetNextSiblingItem(h)) {
        items.push_back(h);
        texts.push_back(tree.GetItemText(h));
    }
    // Sites are told apart by their text alone, within this group; the same site under another
    // group is a separate item.
    HistoryPlace place = HistorySitePlace(texts, strSite);
    if (place.bReuse)
        return items[(size_t)place.nIndex];
    HTREEITEM hAfter = place.nIndex < 0 ? TVI_LAST : place.nIndex == 0 ? TVI_FIRST : items[(size_t)place.nIndex - 1];
    return tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, strSite, kImageSite,
                           kImageOpenSite, 0, 0, 0, hGroup, hAfter);
}

BOOL CHistoryPanel::AddEntry(const UrlHistoryEntry& entry, int nNumber)
{
    CString strHost;
    HistorySiteKind kind = HistorySiteOf(entry.strUrl, strHost);
    // An entry without a site or a day is turned down before any node is made, so it leaves no
    // empty group behind.
    if (kind == HistorySiteKind::None)
        return FALSE;
    long nDay = 0;
    if (!EntryDay(entry, nDay))
        return FALSE;
    HistoryGroup group = HistoryGroupOf(nDay, HistoryWeek{m_nWeekStart, m_nTodayWeekday});
    HTREEITEM hGroup = GroupNode(group.nKey, GroupText((int)group.nTextId, group.nWeeks));
    if (!hGroup)
        return FALSE;
    HTREEITEM hSite = SiteNode(hGroup, kind == HistorySiteKind::MyComputer ? LngString(kHistoryMyComputerId) : strHost);
    if (!hSite)
        return FALSE;
    if (!m_wndTree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                              HistoryPageText(entry.strTitle, entry.strUrl), kImagePage, kImagePage, 0, 0,
                              (LPARAM)nNumber, hSite, TVI_LAST))
        return FALSE;
    // Added only once the item is in, so that the list and nNumber stay in step.
    m_wndTree.m_astrUrls.Add(entry.strUrl);
    return TRUE;
}

HTREEITEM CHistoryPanel::FindTodayRoot()
{
    // Compared by text because root items in shell mode carry no key.
    CString strToday = LngString(kHistoryTodayId);
    for (HTREEITEM h = m_wndTree.GetRootItem(); h; h = m_wndTree.GetNextSiblingItem(h)) {
        if (m_wndTree.GetItemText(h).CompareNoCase(strToday) == 0)
            return h;
    }
    return nullptr;
}

BOOL CHistoryPanel::Refresh(BOOL bAll)
{
    if (!m_wndTree.m_hWnd)
        return FALSE;
    if (!m_bUrlHistory) {
        // The day's folder comes back last with what it holds now; the
        // others stay as they are, opened or not.
        if (HTREEITEM hToday = FindTodayRoot())
            m_wndTree.DeleteItem(hToday);
        if (IShellFolder* pFolder = BindHistoryFolder()) {
            // Names still in the tree are skipped, so only missing folders are added. Today's was
            // deleted first; otherwise it would be skipped too and keep its old contents.
            EnumerateFolder(pFolder, TVI_ROOT, kImageGroup, kImageGroup, TRUE);
            pFolder->Release();
        }
        return TRUE;
    }
    if (bAll)
        return TRUE;
    // Past midnight every group has moved on a day.
    if (HistoryRefreshOf(m_nFilledDay, Today()) == HistoryRefresh::FillAnew)
        return Fill();
    if (HTREEITEM hToday = FindTodayRoot()) {
        if (HTREEITEM hBefore = m_wndTree.GetPrevSiblingItem(hToday))
            m_wndTree.Expand(hBefore, TVE_COLLAPSE);
        // The key must be read before the item is deleted. With no Today group, the weekday from
        // the last fill stays.
        m_nTodayWeekday = HistoryTodayWeekdayFromKey((int)(INT_PTR)m_wndTree.GetItemData(hToday));
        // The addresses of the deleted pages stay in m_astrUrls, since removing them would shift
        // the indexes other items hold.
        m_wndTree.DeleteItem(hToday);
    }
    std::vector<UrlHistoryEntry> entries;
    Source().ReadUrlHistory(entries);
    HistoryWeek week{m_nWeekStart, m_nTodayWeekday};
    for (const UrlHistoryEntry& entry : entries) {
        long nDay = 0;
        // The whole history is read again, but only entries that HistoryRefreshAdds accepts go in;
        // the rest would be listed twice. Numbers go on from the list's size, so with 40 addresses
        // the next page gets 41, and a rejected entry leaves the number unchanged.
        if (EntryDay(entry, nDay) && HistoryRefreshAdds(nDay, week))
            AddEntry(entry, (int)m_wndTree.m_astrUrls.GetSize() + 1);
    }
    return TRUE;
}

// ---- the command

void CMainFrame::OnViewSidebarHistory()
{
    ShowSidePanel(ID_VIEW_SIDEBAR_HISTORY);
}
