/*
 * Shows the shell's folders as a tree in a side panel and fills it in short slices. StartFill
 * empties the tree and sets a timer; FillStep then works through the desktop, the first item and a
 * path to select, listing folders through CFolderFill. A folder expanded by hand is filled at once
 * by FillItem, which takes over a running fill of the same folder. The items own their
 * FolderItemData records, which go when the control deletes the items. The panel window arranges
 * the tree, the file type box and the refresh button, and restarts the fill when the user asks.
 */
#include "chrome/FolderPanel.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "app/core/FileUtil.h"
#include "chrome/ShellContextMenu.h"
#include "favorites/core/OpenFavoriteRules.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <climits>
#include <cstring>
#include <shlwapi.h>

namespace {

const UINT kPanelId = 100;
// Equal to kPanelId without a clash, since the tree is a child of the panel and the panel a child
// of another window.
const UINT kTreeId = 100;
const UINT kFileTypesId = 101;
const UINT kRefreshCommand = 1;
const UINT_PTR kFillTimer = 1;
const UINT kFillTimerMs = 10;
// A slice's time, so that input and painting come between slices.
const DWORD kStepMs = 20;
const COLORREF kMaskColor = RGB(255, 0, 255);
const char* const kFileTypeEntries[] = {"*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;", "*.txt;", "*.htm;*.html;",
                                        "*.c;*.cpp;*.h;", "*.bmp;*.jpg;*.gif;*.png;", "*.*"};

// Counterpart of CFolderFill::Add: gives back the folder reference, both id lists, the record and
// its place in the live count.
void FreeItemData(FolderItemData* pData)
{
    if (!pData)
        return;
    if (pData->pParentFolder)
        pData->pParentFolder->Release();
    CShellItemHelper::Free(pData->pidlChild);
    CShellItemHelper::Free(pData->pidlAbsolute);
    ::CoTaskMemFree(pData);
    CFolderTreeCtrl::s_nLiveItems--;
}

int ShowMessageBox(HWND hWnd, LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    return ::MessageBoxA(hWnd, lpszText, lpszCaption, nType);
}

void ShowItemContextMenu(HWND hwndOwner, IShellFolder* pFolder, LPCITEMIDLIST pidlChild, POINT ptScreen)
{
    CShellItemHelper::ShowContextMenu(hwndOwner, pFolder, pidlChild, ptScreen);
}

} // namespace

// ---- CShellItemHelper

LPITEMIDLIST CShellItemHelper::GetNextItem(LPCITEMIDLIST pidl)
{
    // An id list is a chain of items closed by one whose cb is 0, so the end gives NULL here and
    // below.
    if (!pidl || pidl->mkid.cb == 0)
        return nullptr;
    LPITEMIDLIST pNext = (LPITEMIDLIST)((const BYTE*)pidl + pidl->mkid.cb);
    return pNext->mkid.cb ? pNext : nullptr;
}

// Size in bytes with the closing zero cb: items of 20 and 30 bytes give 52, an empty list 2, NULL
// 0.
UINT CShellItemHelper::GetSize(LPCITEMIDLIST pidl)
{
    if (!pidl)
        return 0;
    UINT cb = sizeof(pidl->mkid.cb);
    for (const BYTE* p = (const BYTE*)pidl; ((LPCITEMIDLIST)p)->mkid.cb; p += ((LPCITEMIDLIST)p)->mkid.cb)
        cb += ((LPCITEMIDLIST)p)->mkid.cb;
    return cb;
}

// Zeroed memory means that a list copied without its end is already closed. It comes from the
// allocator the shell uses for id lists, so Free suits both kinds.
LPITEMIDLIST CShellItemHelper::Create(UINT cb)
{
    LPITEMIDLIST pidl = (LPITEMIDLIST)::CoTaskMemAlloc(cb);
    if (pidl)
        std::memset(pidl, 0, cb);
    return pidl;
}

// Copies pidl1 without its closing cb and pidl2 with it: lists of 22 and 32 bytes give 20 + 32 =
// 52. With one side NULL the result is a plain copy of the other, which callers use to duplicate a
// list; with both NULL it is an empty list. The caller frees it; NULL when memory runs out.
LPITEMIDLIST CShellItemHelper::Concat(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2)
{
    UINT cb1 = pidl1 ? GetSize(pidl1) - sizeof(pidl1->mkid.cb) : 0;
    UINT cb2 = pidl2 ? GetSize(pidl2) : sizeof(USHORT);
    LPITEMIDLIST pidl = Create(cb1 + cb2);
    if (!pidl)
        return nullptr;
    if (cb1)
        std::memcpy(pidl, pidl1, cb1);
    if (pidl2)
        std::memcpy((BYTE*)pidl + cb1, pidl2, cb2);
    return pidl;
}

// The two bytes beyond the item stay zero and close the copy: a first item of 20 bytes takes 22.
LPITEMIDLIST CShellItemHelper::CopyFirstItem(LPCITEMIDLIST pidl)
{
    if (!pidl)
        return nullptr;
    UINT cb = pidl->mkid.cb;
    LPITEMIDLIST pCopy = Create(cb + sizeof(USHORT));
    if (pCopy && cb)
        std::memcpy(pCopy, pidl, cb);
    return pCopy;
}

void CShellItemHelper::Free(LPITEMIDLIST pidl)
{
    if (pidl)
        ::CoTaskMemFree(pidl);
}

CString CShellItemHelper::GetName(IShellFolder* pFolder, LPCITEMIDLIST pidl, DWORD dwFlags)
{
    STRRET str = {};
    if (!pFolder || FAILED(pFolder->GetDisplayNameOf(pidl, dwFlags, &str)))
        return CString();
    char szName[MAX_PATH] = "";
    // A STRRET may hold a pointer, an offset into pidl or the text itself; this call settles which
    // and frees a pointer.
    if (FAILED(::StrRetToBufA(&str, pidl, szName, MAX_PATH)))
        return CString();
    return szName;
}

// With SHGFI_PIDL the path argument is an id list. The index refers to the system image list,
// which CFolderPanel::Fill gives to the tree.
int CShellItemHelper::GetIconIndex(LPCITEMIDLIST pidlAbsolute, UINT uFlags)
{
    SHFILEINFOA sfi = {};
    ::SHGetFileInfoA((LPCSTR)pidlAbsolute, 0, &sfi, sizeof(sfi), SHGFI_PIDL | SHGFI_SYSICONINDEX | uFlags);
    return sfi.iIcon;
}

// Empty for an item outside the file system, which callers use as a test for one.
CString CShellItemHelper::GetPath(LPCITEMIDLIST pidlAbsolute)
{
    char szPath[MAX_PATH] = "";
    if (!pidlAbsolute || !::SHGetPathFromIDListA(pidlAbsolute, szPath))
        return CString();
    return szPath;
}

void CShellItemHelper::ShowContextMenu(HWND hwndOwner, IShellFolder* pFolder, LPCITEMIDLIST pidlChild,
                                       POINT ptScreen)
{
    ShowShellItemContextMenu(hwndOwner, pFolder, pidlChild, ptScreen, FALSE);
}

// ---- one folder's children, added a slice at a time

class CFolderFill {
public:
    // FillSome compares this with the item it is asked for to see whether this fill can be taken
    // up again.
    HTREEITEM m_hParent = nullptr;

    // NULL when the item has no folder to list.
    static std::unique_ptr<CFolderFill> Begin(CFolderTreeCtrl& tree, HTREEITEM hItem)
    {
        IShellFolder* pFolder = nullptr;
        // Stays NULL for the root: the desktop's children are absolute already, and Concat then
        // just copies them.
        LPITEMIDLIST pidlParent = nullptr;
        if (hItem == TVI_ROOT) {
            if (FAILED(::SHGetDesktopFolder(&pFolder)))
                pFolder = nullptr;
        } else if (FolderItemData* pData = tree.GetData(hItem)) {
            // pidlChild is relative to the parent's folder, so the binding has to start there.
            if (FAILED(pData->pParentFolder->BindToObject(pData->pidlChild, nullptr, IID_IShellFolder,
                                                          (void**)&pFolder)))
                pFolder = nullptr;
            if (pFolder) {
                // A copy of its own, so that the fill doesn't depend on the item's record, which
                // goes with the item.
                pidlParent = CShellItemHelper::Concat(pData->pidlAbsolute, nullptr);
                if (!pidlParent) {
                    pFolder->Release();
                    pFolder = nullptr;
                }
            }
        }
        if (!pFolder)
            return nullptr;
        CWnd* pOwner = tree.GetParent();
        IEnumIDList* pEnum = nullptr;
        HRESULT hr = pFolder->EnumObjects(pOwner ? pOwner->m_hWnd : nullptr,
                                          SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &pEnum);
        // EnumObjects may answer S_FALSE without an enumerator when there is nothing to list, so
        // success alone isn't enough. No CFolderFill owns the folder and the id list yet, so they
        // are let go by hand.
        if (hr != S_OK || !pEnum) {
            if (pEnum)
                pEnum->Release();
            pFolder->Release();
            CShellItemHelper::Free(pidlParent);
            return nullptr;
        }
        // From here on the destructor releases everything handed over below.
        std::unique_ptr<CFolderFill> pFill(new CFolderFill);
        pFill->m_hParent = hItem;
        pFill->m_pFolder = pFolder;
        pFill->m_pEnum = pEnum;
        pFill->m_pidlParent = pidlParent;
        return pFill;
    }

    ~CFolderFill()
    {
        if (m_pEnum)
            m_pEnum->Release();
        if (m_pFolder)
            m_pFolder->Release();
        CShellItemHelper::Free(m_pidlParent);
    }

    // Adds children until the folder has no more (TRUE), nBudget items were
    // taken or the deadline (0: none) passed.
    BOOL AddSome(CFolderTreeCtrl& tree, int& nBudget, DWORD dwDeadline)
    {
        while (nBudget > 0) {
            // The signed difference survives the tick counter's wrap: with a deadline of 5 and a
            // tick of 0xFFFFFFF0 it is -21, so there is time left. The test comes before an item
            // is taken, so a slice can overrun by the time one item needs.
            if (dwDeadline && (LONG)(::GetTickCount() - dwDeadline) >= 0)
                return FALSE;
            LPITEMIDLIST pidl = nullptr;
            ULONG nFetched = 0;
            if (m_pEnum->Next(1, &pidl, &nFetched) != S_OK || !pidl)
                return TRUE;
            // Items that the file filter drops count too, so a folder full of unwanted files still
            // ends its slice.
            nBudget--;
            Add(tree, pidl);
        }
        // A used-up budget counts as unfinished even if the last child was just taken; the next
        // slice finds the end.
        return FALSE;
    }

private:
    CFolderFill() = default;

    // Takes pidl over.
    void Add(CFolderTreeCtrl& tree, LPITEMIDLIST pidl)
    {
        ULONG ulAttributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM;
        LPCITEMIDLIST apidl[1] = {pidl};
        // When the query fails the item counts as a file and has to pass the filter below.
        if (FAILED(m_pFolder->GetAttributesOf(1, apidl, &ulAttributes)))
            ulAttributes = 0;
        LPITEMIDLIST pidlAbsolute = CShellItemHelper::Concat(m_pidlParent, pidl);
        if (!pidlAbsolute) {
            CShellItemHelper::Free(pidl);
            return;
        }
        CString strName = CShellItemHelper::GetName(m_pFolder, pidl, SHGDN_NORMAL);
        if (!(ulAttributes & SFGAO_FOLDER)) {
            // Files are matched by full path, or by display name when they have none. Folders skip
            // the filter, so the way to matching files stays open.
            CString strTested = CShellItemHelper::GetPath(pidlAbsolute);
            if (strTested.IsEmpty())
                strTested = strName;
            if (!tree.m_bShowFiles || !tree.MatchesFileTypes(strTested)) {
                CShellItemHelper::Free(pidl);
                CShellItemHelper::Free(pidlAbsolute);
                return;
            }
        }
        FolderItemData* pData = (FolderItemData*)::CoTaskMemAlloc(sizeof(FolderItemData));
        if (!pData) {
            CShellItemHelper::Free(pidl);
            CShellItemHelper::Free(pidlAbsolute);
            return;
        }
        // A reference for each record, because the items outlive this fill and its own reference.
        m_pFolder->AddRef();
        pData->pParentFolder = m_pFolder;
        pData->pidlChild = pidl;
        pData->pidlAbsolute = pidlAbsolute;
        pData->ulAttributes = ulAttributes;
        pData->bFilled = FALSE;
        CFolderTreeCtrl::s_nLiveItems++;

        TVINSERTSTRUCTA tvis = {};
        tvis.hParent = m_hParent;
        // Naming the sibling to follow spares the control a search for the end of a long list. The
        // final order comes from SortChildren.
        tvis.hInsertAfter = m_hLast ? m_hLast : TVI_LAST;
        tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
        tvis.item.pszText = const_cast<LPSTR>((LPCTSTR)strName);
        tvis.item.iImage = CShellItemHelper::GetIconIndex(pidlAbsolute, SHGFI_SMALLICON);
        tvis.item.iSelectedImage = CShellItemHelper::GetIconIndex(pidlAbsolute, SHGFI_SMALLICON | SHGFI_OPENICON);
        // Shows the expand button before anything is listed, so a folder may turn out to be empty
        // when it is opened.
        tvis.item.cChildren = (ulAttributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER)) ? 1 : 0;
        tvis.item.lParam = (LPARAM)pData;
        HTREEITEM hItem = tree.InsertItem(&tvis);
        // An inserted item owns pData and frees it through OnDeleteItem. After a failed insertion
        // no such notification comes, so the record goes here.
        if (!hItem) {
            FreeItemData(pData);
            return;
        }
        m_hLast = hItem;
    }

    IShellFolder* m_pFolder = nullptr;
    IEnumIDList* m_pEnum = nullptr;
    LPITEMIDLIST m_pidlParent = nullptr;
    HTREEITEM m_hLast = nullptr;
};

// ---- the tree as the path walk sees it

class CFolderTreeWalk : public FolderWalkTree {
public:
    explicit CFolderTreeWalk(CFolderTreeCtrl& tree) : m_tree(tree) {}

    // Counts from 0: index 2 steps over two siblings to the third top item. NULL when there are
    // fewer.
    FolderNode TopItem(int nIndex) override
    {
        HTREEITEM hItem = m_tree.GetRootItem();
        while (hItem && nIndex-- > 0)
            hItem = m_tree.GetNextSiblingItem(hItem);
        return hItem;
    }
    FolderNode FirstChild(FolderNode node) override { return m_tree.GetChildItem(H(node)); }
    FolderNode NextSibling(FolderNode node) override { return m_tree.GetNextSiblingItem(H(node)); }
    bool IsFilled(FolderNode node) override { return m_tree.IsItemFilled(H(node)) != FALSE; }
    CString FileSystemPath(FolderNode node) override { return m_tree.GetItemPath(H(node)); }
    bool IsFileSystemFolder(FolderNode node) override
    {
        FolderItemData* pData = m_tree.GetData(H(node));
        // Both bits are needed: a virtual folder lacks the file system bit and is turned down.
        const ULONG ulBoth = SFGAO_FOLDER | SFGAO_FILESYSTEM;
        return pData && (pData->ulAttributes & ulBoth) == ulBoth;
    }
    CString Label(FolderNode node) override { return m_tree.GetItemText(H(node)); }
    // This can bring TVN_ITEMEXPANDING, and OnItemExpanding would list an unfilled node in one go.
    // For a node already filled by slices it does nothing.
    void Expand(FolderNode node) override { m_tree.Expand(H(node), TVE_EXPAND); }
    void Select(FolderNode node) override
    {
        m_tree.SelectItem(H(node));
        m_tree.EnsureVisible(H(node));
    }

private:
    static HTREEITEM H(FolderNode node) { return (HTREEITEM)const_cast<void*>(node); }
    CFolderTreeCtrl& m_tree;
};

// ---- CFolderTreeCtrl

IMPLEMENT_DYNAMIC(CFolderTreeCtrl, CTreeCtrl)

int (*CFolderTreeCtrl::s_pfnMessageBox)(HWND, LPCTSTR, LPCTSTR, UINT) = ShowMessageBox;
void (*CFolderTreeCtrl::s_pfnShowContextMenu)(HWND, IShellFolder*, LPCITEMIDLIST, POINT) = ShowItemContextMenu;
// Records alive in all trees together: CFolderFill::Add counts up and FreeItemData down.
int CFolderTreeCtrl::s_nLiveItems = 0;
// The budget of one FillStep, shared by all the folders it gets to.
int CFolderTreeCtrl::s_nItemsPerStep = 100;

BEGIN_MESSAGE_MAP(CFolderTreeCtrl, CTreeCtrl)
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGA, OnItemExpanding)
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
    ON_NOTIFY_REFLECT(NM_RCLICK, OnRClick)
    ON_NOTIFY_REFLECT(TVN_DELETEITEMA, OnDeleteItem)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CFolderTreeCtrl::CFolderTreeCtrl() : m_strFileTypes(NormalizeFileTypes(ReadSetting(Settings::FileTypes)))
{
}

// The window has to go while this class still handles its messages, since OnDestroy and
// OnDeleteItem free the records; the base destructor would be too late. The file types last used
// are stored here.
CFolderTreeCtrl::~CFolderTreeCtrl()
{
    if (m_hWnd)
        DestroyWindow();
    WriteSetting(Settings::FileTypes, m_strFileTypes);
}

FolderItemData* CFolderTreeCtrl::GetData(HTREEITEM hItem) const
{
    // TVI_ROOT is a marker, not an item whose data can be asked for.
    if (!hItem || hItem == TVI_ROOT || !m_hWnd)
        return nullptr;
    return (FolderItemData*)GetItemData(hItem);
}

BOOL CFolderTreeCtrl::IsItemFilled(HTREEITEM hItem) const
{
    if (hItem == TVI_ROOT)
        return m_bRootFilled;
    FolderItemData* pData = GetData(hItem);
    // An item without a record has nothing to list.
    return !pData || pData->bFilled;
}

void CFolderTreeCtrl::MarkFilled(HTREEITEM hItem)
{
    if (hItem == TVI_ROOT)
        m_bRootFilled = TRUE;
    else if (FolderItemData* pData = GetData(hItem))
        pData->bFilled = TRUE;
}

CString CFolderTreeCtrl::GetItemPath(HTREEITEM hItem) const
{
    FolderItemData* pData = GetData(hItem);
    return pData ? CShellItemHelper::GetPath(pData->pidlAbsolute) : CString();
}

int CALLBACK CFolderTreeCtrl::CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    FolderItemData* p1 = (FolderItemData*)lParam1;
    FolderItemData* p2 = (FolderItemData*)lParam2;
    if (!p1 || !p2 || !p1->pParentFolder)
        return 0;
    HRESULT hr = p1->pParentFolder->CompareIDs(0, p1->pidlChild, p2->pidlChild);
    // The order is in the low 16 bits as a signed number: 0xFFFF becomes -1, which puts the first
    // item ahead. Siblings share a parent folder, so p1's can compare both.
    return (short)LOWORD(hr);
}

void CFolderTreeCtrl::SortChildren(HTREEITEM hItem)
{
    TVSORTCB sort = {};
    sort.hParent = hItem;
    sort.lpfnCompare = CompareItems;
    SortChildrenCB(&sort);
}

// Adds children of hItem and returns TRUE once it is filled. A job already listing hItem goes on
// where it stands, so no child is added twice. Otherwise bJob decides whether the new fill is kept
// in m_pFill for later slices or lasts for this call alone; without bJob the budget must therefore
// cover the whole folder, as FillItem's does.
BOOL CFolderTreeCtrl::FillSome(HTREEITEM hItem, int& nBudget, DWORD dwDeadline, BOOL bJob)
{
    std::unique_ptr<CFolderFill> pLocal;
    CFolderFill* pFill = nullptr;
    if (m_pFill && m_pFill->m_hParent == hItem) {
        pFill = m_pFill.get();
    } else if (bJob) {
        m_pFill = CFolderFill::Begin(*this, hItem);
        pFill = m_pFill.get();
    } else {
        pLocal = CFolderFill::Begin(*this, hItem);
        pFill = pLocal.get();
    }
    // An item with no folder to list has no fill and goes on to be marked as filled, so it isn't
    // tried again.
    if (pFill && !pFill->AddSome(*this, nBudget, dwDeadline))
        return FALSE;
    if (pFill && pFill == m_pFill.get())
        m_pFill.reset();
    // Sorting waits for the last child, since a slice adds items in the enumerator's order.
    SortChildren(hItem);
    MarkFilled(hItem);
    return TRUE;
}

void CFolderTreeCtrl::FillItem(HTREEITEM hItem)
{
    if (!hItem || IsItemFilled(hItem))
        return;
    // No limit of number or time: the control shows the children as soon as the caller returns, so
    // they must all be there.
    int nBudget = INT_MAX;
    FillSome(hItem, nBudget, 0, FALSE);
}

// Empties the tree and resets the state; the listing itself begins with the first timer tick.
// Redrawing is switched off here and stays off until EndFill, so a fill has to end there however
// it goes.
void CFolderTreeCtrl::StartFill(const CString& strSelectPath, BOOL bReportMissing, BOOL bDefaultFolder)
{
    StopFill();
    if (!m_hWnd)
        return;
    SendMessage(WM_SETREDRAW, FALSE);
    DeleteAllItems();
    m_bRootFilled = FALSE;
    m_strSelectPath = strSelectPath;
    m_bReportMissing = bReportMissing;
    m_bSelectDefaultFolder = bDefaultFolder;
    m_hWalkTarget = nullptr;
    m_walk = FolderPathWalk();
    m_nPhase = FillPhase::Desktop;
    SetTimer(kFillTimer, kFillTimerMs);
}

void CFolderTreeCtrl::StopFill()
{
    if (m_nPhase != FillPhase::Idle)
        EndFill();
}

// Closes what StartFill opened: timer and redrawing. Setting the phase to Idle also ends the loop
// of a FillStep that is still on the stack. Items added so far stay.
void CFolderTreeCtrl::EndFill()
{
    m_nPhase = FillPhase::Idle;
    m_hWalkTarget = nullptr;
    // A slice still running lets go of its folder itself.
    if (!m_bInStep)
        m_pFill.reset();
    if (!m_hWnd)
        return;
    KillTimer(kFillTimer);
    SendMessage(WM_SETREDRAW, TRUE);
    Invalidate();
}

// The item whose children must be complete before the phase can move on. NULL means there is
// nothing to wait for, as in an empty tree or before the walk's first step.
HTREEITEM CFolderTreeCtrl::FillTarget()
{
    switch (m_nPhase) {
    case FillPhase::Desktop: return TVI_ROOT;
    case FillPhase::FirstItem: return GetRootItem();
    case FillPhase::Walk: return m_hWalkTarget;
    default: return nullptr;
    }
}

void CFolderTreeCtrl::FillStep()
{
    // Shell calls made in a slice can dispatch messages, and a timer tick arriving then must not
    // start a second slice within the first.
    if (m_bInStep || m_nPhase == FillPhase::Idle || !m_hWnd)
        return;
    m_bInStep = TRUE;
    int nBudget = s_nItemsPerStep;
    DWORD dwDeadline = ::GetTickCount() + kStepMs;
    // AddSome takes 0 for no deadline, so a sum that wraps to 0 is moved on: tick 0xFFFFFFEC plus
    // 20 gives 0 and becomes 1.
    if (!dwDeadline)
        dwDeadline = 1;
    while (m_nPhase != FillPhase::Idle) {
        HTREEITEM hTarget = FillTarget();
        if (hTarget && !IsItemFilled(hTarget)) {
            // FALSE means that the budget or the time is used up. Phase and m_pFill stay as they
            // are, and the next tick resumes there.
            if (!FillSome(hTarget, nBudget, dwDeadline, TRUE))
                break;
            continue;
        }
        if (m_nPhase == FillPhase::Desktop) {
            m_nPhase = FillPhase::FirstItem;
            continue;
        }
        if (m_nPhase == FillPhase::FirstItem) {
            // The first item has been filled by now as this phase's target, so expanding it lists
            // nothing more.
            if (HTREEITEM hFirst = GetRootItem()) {
                Expand(hFirst, TVE_EXPAND);
                SelectItem(hFirst);
            }
            if (m_bSelectDefaultFolder)
                m_strSelectPath = theApp.m_strDefaultDir;
            if (m_strSelectPath.IsEmpty()) {
                EndFill();
                break;
            }
            if (!PathExists(m_strSelectPath)) {
                // Reported at most once: the flag isn't reset by StartFill, so later fills stay
                // silent.
                BOOL bReport = m_bReportMissing && !m_bMissingReported;
                if (bReport)
                    m_bMissingReported = TRUE;
                // Path and owner window are copied and the step is closed by hand before the box
                // opens, because its message loop may destroy this object. That is also why this
                // way out returns instead of leaving through the end of the function.
                CString strPath = m_strSelectPath;
                HWND hOwner = ::GetAncestor(m_hWnd, GA_ROOT);
                EndFill();
                m_bInStep = FALSE;
                m_pFill.reset();
                // Nothing of the tree is touched once the box is up: the page
                // may be closed meanwhile.
                if (bReport)
                    s_pfnMessageBox(hOwner, strPath, "Folder not found", MB_OK | MB_ICONERROR);
                return;
            }
            m_walk = FolderPathWalk(m_strSelectPath);
            m_nPhase = FillPhase::Walk;
            // Without a target the next turn of the loop goes straight to the walk's first step.
            m_hWalkTarget = nullptr;
            continue;
        }
        CFolderTreeWalk walk(*this);
        // An item returned here becomes the target, which the loop fills if need be before it
        // calls Step again. NULL ends the whole fill.
        m_hWalkTarget = (HTREEITEM)const_cast<void*>(m_walk.Step(walk));
        if (!m_hWalkTarget) {
            EndFill();
            break;
        }
    }
    m_bInStep = FALSE;
    // EndFill leaves the folder alone while a step runs, so a fill that ended during this one is
    // let go here. An unfinished one is kept for the next tick.
    if (m_nPhase == FillPhase::Idle)
        m_pFill.reset();
}

void CFolderTreeCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kFillTimer) {
        FillStep();
        return;
    }
    Default();
}

// The items are deleted while the window can still send TVN_DELETEITEM, which frees their records.
// The fill stops first, so no tick works on deleted items.
void CFolderTreeCtrl::OnDestroy()
{
    StopFill();
    DeleteAllItems();
    CTreeCtrl::OnDestroy();
}

void CFolderTreeCtrl::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    NMTREEVIEWA* pTree = (NMTREEVIEWA*)pNMHDR;
    // Filled before the control goes on to expand, so that it finds the children. Collapsing needs
    // nothing.
    if (pTree->action & TVE_EXPAND)
        FillItem(pTree->itemNew.hItem);
}

void CFolderTreeCtrl::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    NMTREEVIEWA* pTree = (NMTREEVIEWA*)pNMHDR;
    // The one place where a record of an inserted item is freed, whether one item goes or all of
    // them.
    FreeItemData((FolderItemData*)pTree->itemOld.lParam);
}

// Uses the position of the message, not the present one of the cursor. The coordinates are signed,
// as a screen left of the main one has negative ones: 0xFFF6 is -10. A hit on the expand button or
// beside the label returns NULL, yet with bSelect the item of that row is still selected.
HTREEITEM CFolderTreeCtrl::ItemAtCursor(BOOL bSelect)
{
    DWORD dwPos = ::GetMessagePos();
    CPoint pt((short)LOWORD(dwPos), (short)HIWORD(dwPos));
    ScreenToClient(&pt);
    UINT nFlags = 0;
    HTREEITEM hItem = HitTest(pt, &nFlags);
    if (hItem && bSelect)
        SelectItem(hItem);
    return (nFlags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) ? hItem : nullptr;
}

void CFolderTreeCtrl::OnClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    HTREEITEM hItem = ItemAtCursor(FALSE);
    if (!hItem)
        return;
    CString strPath = GetItemPath(hItem);
    if (strPath.IsEmpty())
        return;
    DWORD dwAttributes = ::GetFileAttributesA(strPath);
    // A path whose attributes can't be read is treated like a folder, so it is toggled and not
    // opened.
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!(GetItemState(hItem, TVIS_EXPANDED) & TVIS_EXPANDED))
            FillItem(hItem);
        Expand(hItem, TVE_TOGGLE);
        return;
    }
    // Programs go to the shell to be run; other files are opened in a view.
    if (IsProgramPath(strPath)) {
        CMainFrame::s_pfnShellExecute("open", strPath, nullptr);
        return;
    }
    if (CPellbrookView* pView = GetLinkTargetView(1, g_bFileInNewWindow))
        pView->Navigate(strPath);
}

void CFolderTreeCtrl::OnRClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 1;
    DWORD dwPos = ::GetMessagePos();
    POINT ptScreen = {(short)LOWORD(dwPos), (short)HIWORD(dwPos)};
    // Selects the item as well, so that the tree shows which one the menu belongs to.
    HTREEITEM hItem = ItemAtCursor(TRUE);
    FolderItemData* pData = GetData(hItem);
    if (!pData)
        return;
    // The menu's own loop may see the tree refilled: it keeps what it needs.
    IShellFolder* pFolder = pData->pParentFolder;
    LPITEMIDLIST pidlChild = CShellItemHelper::Concat(pData->pidlChild, nullptr);
    if (!pidlChild)
        return;
    pFolder->AddRef();
    CWnd* pOwner = GetParent();
    s_pfnShowContextMenu(pOwner ? pOwner->m_hWnd : m_hWnd, pFolder, pidlChild, ptScreen);
    pFolder->Release();
    CShellItemHelper::Free(pidlChild);
}

// ---- CFolderPanelWnd

IMPLEMENT_DYNAMIC(CFolderPanelWnd, CWnd)

BEGIN_MESSAGE_MAP(CFolderPanelWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_CBN_SELCHANGE(kFileTypesId, OnSelChangeFileTypes)
END_MESSAGE_MAP()

int CFolderPanelWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // A result of -1, here or below, makes the creation of the panel fail.
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    DWORD dwTreeStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                        TVS_SHOWSELALWAYS | TVS_TRACKSELECT;
    if (!m_wndTree.Create(dwTreeStyle, CRect(0, 21, 100, 100), this, kTreeId))
        return -1;
    m_wndTree.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    // The tips would go behind a topmost main window.
    if (CToolTipCtrl* pTips = m_wndTree.GetToolTips())
        ::SetWindowPos(pTips->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    if (!m_wndFileTypes.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL |
                                   CBS_LOWERCASE,
                               CRect(0, 1, 80, 151), this, kFileTypesId))
        return -1;
    // The box takes over the tree's font, so the tree has to be created first.
    m_wndFileTypes.SendMessage(WM_SETFONT, m_wndTree.SendMessage(WM_GETFONT), FALSE);
    for (const char* pszEntry : kFileTypeEntries)
        m_wndFileTypes.AddString(pszEntry);

    if (!m_wndToolBar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS |
                                 CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                             CRect(80, 1, 103, 24), this, 0))
        return -1;
    m_wndToolBar.SetBitmapSize(CSize(13, 15));
    if (m_imgToolBar.Create(IDB_FOLDER_PANE, 13, 1, kMaskColor))
        m_wndToolBar.SetImageList(&m_imgToolBar);
    TBBUTTON tbb = {};
    tbb.iBitmap = 0;
    tbb.idCommand = (int)kRefreshCommand;
    tbb.fsState = TBSTATE_ENABLED;
    tbb.fsStyle = BTNS_BUTTON;
    if (!m_wndToolBar.AddButtons(1, &tbb))
        return -1;
    // Kept in a member because OnNotify hands out a pointer to it.
    LoadLngString(m_strTip, IDS_FOLDER_REFRESH);
    return 0;
}

// Sizes can arrive before the children exist, hence the handle checks. At a width of 200 the box
// takes 179 and the button starts at 179; being 23 wide, it reaches 2 pixels past the edge. The
// box's height of 150 includes its dropped list.
void CFolderPanelWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (m_wndFileTypes.m_hWnd)
        m_wndFileTypes.MoveWindow(0, 1, cx - 21 > 0 ? cx - 21 : 0, 150);
    if (m_wndToolBar.m_hWnd)
        m_wndToolBar.MoveWindow(cx - 21, 1, 23, 23);
    if (m_wndTree.m_hWnd)
        m_wndTree.MoveWindow(0, 21, cx, cy - 21 > 0 ? cy - 21 : 0);
}

BOOL CFolderPanelWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The command number equals IDOK, so the sender is compared as well.
    if (LOWORD(wParam) == kRefreshCommand && (HWND)lParam == m_wndToolBar.m_hWnd) {
        OnRefresh();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CFolderPanelWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pHeader = (NMHDR*)lParam;
    if (pHeader->code == TTN_GETDISPINFOA && pHeader->idFrom == kRefreshCommand) {
        ((NMTTDISPINFOA*)pHeader)->lpszText = const_cast<LPSTR>((LPCTSTR)m_strTip);
        *pResult = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

BOOL CFolderPanelWnd::PreTranslateMessage(MSG* pMsg)
{
    // The focus is usually in the box's inner edit field, so its children count too. The key is
    // used up here and goes no further.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_wndFileTypes.m_hWnd &&
        (pMsg->hwnd == m_wndFileTypes.m_hWnd || ::IsChild(m_wndFileTypes.m_hWnd, pMsg->hwnd))) {
        if (m_wndFileTypes.GetDroppedState())
            m_wndFileTypes.ShowDropDown(FALSE);
        OnRefresh();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CFolderPanelWnd::OnSelChangeFileTypes()
{
    int nSel = m_wndFileTypes.GetCurSel();
    if (nSel < 0)
        return;
    CString strEntry;
    m_wndFileTypes.GetLBText(nSel, strEntry);
    // The notification comes before the edit field shows the new choice, and OnRefresh reads that
    // field, so the text is set first.
    m_wndFileTypes.SetWindowText(strEntry);
    OnRefresh();
}

// Fills the tree again down to the selected item with the file types now in the box. With no
// selection, or one without a path, nothing happens and the typed file types aren't taken over.
// The path is read first because StartFill deletes the items.
void CFolderPanelWnd::OnRefresh()
{
    CString strPath = m_wndTree.GetItemPath(m_wndTree.GetSelectedItem());
    if (strPath.IsEmpty())
        return;
    CString strText;
    m_wndFileTypes.GetWindowText(strText);
    m_wndTree.m_strFileTypes = NormalizeFileTypes(strText);
    m_wndTree.StartFill(strPath, FALSE);
}

// ---- CFolderPanel

CFolderPanel::CFolderPanel()
{
    LoadLngString(m_strTitle, IDS_SIDEBAR_FOLDER);
}

CFolderPanel::~CFolderPanel()
{
    Clear();
    if (m_wndPanel.m_hWnd)
        m_wndPanel.DestroyWindow();
}

BOOL CFolderPanel::Create(CWnd* pParent)
{
    CRect rc(0, 0, 0, 0);
    if (pParent && pParent->m_hWnd)
        pParent->GetClientRect(&rc);
    // A window class names a system colour as its brush by the colour's index plus one.
    LPCTSTR lpszClass =
        AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1), nullptr);
    return m_wndPanel.CreateEx(0, lpszClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rc, pParent,
                               kPanelId);
}

void CFolderPanel::Clear()
{
    CFolderTreeCtrl& tree = m_wndPanel.m_wndTree;
    // The fill has to stop before the items go, or the next tick would go on with deleted handles.
    tree.StopFill();
    if (tree.m_hWnd)
        tree.DeleteAllItems();
}

// Returns once the fill is started, not when it is complete; FALSE if the tree has no window yet.
BOOL CFolderPanel::Fill()
{
    CFolderTreeCtrl& tree = m_wndPanel.m_wndTree;
    if (!tree.m_hWnd)
        return FALSE;
    SHFILEINFOA sfi = {};
    // The call is made for its return value, the handle of the system's small icon list; sfi isn't
    // used.
    HIMAGELIST hImages =
        (HIMAGELIST)::SHGetFileInfoA("C:\\", 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    // The system's list is shared: the tree never destroys it.
    if (hImages)
        tree.SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)hImages);
    m_wndPanel.m_wndFileTypes.SetWindowText(tree.m_strFileTypes);
    // The path stays empty because the last argument makes FillStep take the default folder when
    // it gets that far.
    tree.StartFill(CString(), TRUE, TRUE);
    return TRUE;
}

// ---- the command

void CMainFrame::OnViewSidebarFolder()
{
    ShowSidePanel(ID_VIEW_SIDEBAR_FOLDER);
}
