// The side bar's Folder page: the shell's namespace (desktop, drives,
// folders, files) as a tree, files filtered by the file-type box, folders
// filled when first expanded, each item's shell context menu; a click runs
// a program or opens any other file in a page.
#pragma once

#include "chrome/SideBarPanel.h"
#include "chrome/core/FolderTreeRules.h"
#include "win/Controls.h"
#include "win/ImageList.h"
#include "win/ToolBarCtrl.h"
#include "win/TreeCtrl.h"

#include <memory>
#include <shlobj.h>

// Item-ID-list routines on the shell's allocator.
class CShellItemHelper {
public:
    // The item after the first one; NULL at the end of the list.
    static LPITEMIDLIST GetNextItem(LPCITEMIDLIST pidl);
    // The list's size in bytes with its terminating zero; 0 for NULL.
    static UINT GetSize(LPCITEMIDLIST pidl);
    // A zeroed list of cb bytes; NULL when out of memory.
    static LPITEMIDLIST Create(UINT cb);
    // A new list of pidl1's items followed by pidl2's (either may be NULL).
    static LPITEMIDLIST Concat(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2);
    // A new list of the first item alone.
    static LPITEMIDLIST CopyFirstItem(LPCITEMIDLIST pidl);
    static void Free(LPITEMIDLIST pidl);
    // The item's name as the folder shows it (dwFlags: SHGDN_*); "" on failure.
    static CString GetName(IShellFolder* pFolder, LPCITEMIDLIST pidl, DWORD dwFlags);
    // The system image list's index of a list from the desktop; uFlags
    // adds SHGFI_SMALLICON, SHGFI_OPENICON and the like.
    static int GetIconIndex(LPCITEMIDLIST pidlAbsolute, UINT uFlags);
    // The list's file-system path; "" for an item without one.
    static CString GetPath(LPCITEMIDLIST pidlAbsolute);
    // The item's context menu at a screen point, the chosen command carried
    // out with hwndOwner as owner; failures end it silently.
    static void ShowContextMenu(HWND hwndOwner, IShellFolder* pFolder, LPCITEMIDLIST pidlChild, POINT ptScreen);
};

// A tree item's data, from the shell's allocator.
struct FolderItemData {
    IShellFolder* pParentFolder;   // counted
    LPITEMIDLIST pidlChild;        // the item itself, one item
    LPITEMIDLIST pidlAbsolute;     // from the desktop
    ULONG ulAttributes;            // SFGAO_FOLDER, SFGAO_HASSUBFOLDER, SFGAO_FILESYSTEM
    BOOL bFilled;                  // its children were added
};

class CFolderFill;

class CFolderTreeCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(CFolderTreeCtrl)
public:
    // Reads "FileTypes"; writes it back when destroyed.
    CFolderTreeCtrl();
    ~CFolderTreeCtrl() override;

    CString m_strFileTypes;
    BOOL m_bShowFiles = TRUE;

    // Rebuilds the tree from the desktop, then selects strSelectPath ("":
    // none). The work is done a slice at a time from a timer, so that the
    // window stays responsive; the tree is not redrawn until it is done.
    // bReportMissing: a path that does not exist is told once per tree.
    // bDefaultFolder: the path is the default save folder as it is when the
    // walk begins (at start-up the page opens before that folder is read).
    void StartFill(const CString& strSelectPath, BOOL bReportMissing, BOOL bDefaultFolder = FALSE);
    // Ends the fill where it is; the items added so far stay.
    void StopFill();
    BOOL IsFilling() const { return m_nPhase != FillPhase::Idle; }
    // One slice of the fill; the timer calls it.
    void FillStep();
    // Adds a folder's children at once and sorts them (expanding by the user).
    void FillItem(HTREEITEM hItem);
    BOOL IsItemFilled(HTREEITEM hItem) const;

    BOOL MatchesFileTypes(LPCTSTR lpszName) const { return ::MatchesFileTypes(m_strFileTypes, lpszName); }
    FolderItemData* GetData(HTREEITEM hItem) const;
    // The item's file-system path; "" for a virtual item or none.
    CString GetItemPath(HTREEITEM hItem) const;
    static int CALLBACK CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

    // What says that a folder to select is gone; tests put a recorder here.
    static int (*s_pfnMessageBox)(HWND hWnd, LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType);
    // The item's context menu; tests put a recorder here.
    static void (*s_pfnShowContextMenu)(HWND hwndOwner, IShellFolder* pFolder, LPCITEMIDLIST pidlChild,
                                        POINT ptScreen);
    // Item records not yet freed, in all trees.
    static int s_nLiveItems;
    // Items enumerated per slice, at most.
    static int s_nItemsPerStep;

protected:
    afx_msg void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    friend class CFolderFill;
    friend class CFolderTreeWalk;
    enum class FillPhase { Idle, Desktop, FirstItem, Walk };

    // The item under the cursor when the flags say icon, label or state icon.
    HTREEITEM ItemAtCursor(BOOL bSelect);
    // Adds up to nBudget more children of hItem (TVI_ROOT: the desktop's)
    // until the deadline (0: none); TRUE when they are all in, sorted and
    // the item marked filled. bJob keeps an unfinished folder for the next
    // slice.
    BOOL FillSome(HTREEITEM hItem, int& nBudget, DWORD dwDeadline, BOOL bJob);
    void MarkFilled(HTREEITEM hItem);
    void SortChildren(HTREEITEM hItem);
    void EndFill();
    // The item the current phase needs filled; NULL when none.
    HTREEITEM FillTarget();

    FillPhase m_nPhase = FillPhase::Idle;
    std::unique_ptr<CFolderFill> m_pFill;
    FolderPathWalk m_walk;
    HTREEITEM m_hWalkTarget = nullptr;
    CString m_strSelectPath;
    BOOL m_bReportMissing = FALSE;
    BOOL m_bSelectDefaultFolder = FALSE;
    BOOL m_bMissingReported = FALSE;
    BOOL m_bRootFilled = FALSE;
    BOOL m_bInStep = FALSE;
};

class CFolderPanel;

class CFolderPanelWnd : public CWnd {
    DECLARE_DYNAMIC(CFolderPanelWnd)
public:
    CFolderTreeCtrl m_wndTree;
    CComboBox m_wndFileTypes;
    CToolBarCtrl m_wndToolBar;

    // The refresh button and Enter in the file-type box: with a file-system
    // item selected, the box's text becomes the file types and the tree is
    // rebuilt with that item selected again.
    void OnRefresh();

protected:
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSelChangeFileTypes();
    DECLARE_MESSAGE_MAP()

private:
    CImageList m_imgToolBar;
    CString m_strTip;
};

class CFolderPanel : public CSideBarPanel {
public:
    CFolderPanel();
    ~CFolderPanel() override;

    // The shell's namespace has nothing to bring up to date by itself.
    BOOL Refresh(BOOL) override { return TRUE; }
    void Clear() override;
    // The system's small icons, the file types in the box, and the tree
    // built from the desktop with the default save folder selected.
    BOOL Fill() override;
    BOOL Create(CWnd* pParent) override;
    CWnd* GetWindow() override { return &m_wndPanel; }
    CString GetTitle() override { return m_strTitle; }

    CFolderPanelWnd m_wndPanel;

private:
    CString m_strTitle;
};
