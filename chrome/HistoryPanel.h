// The side bar's History page: the visited pages as a tree. Where the shell
// offers a History folder the tree shows it, read folder by folder as the
// user clicks; otherwise the page builds the tree itself from the URL
// history, grouped by day and week, then by site.
#pragma once

#include "base/Collections.h"
#include "chrome/SideBarPanel.h"
#include "engine/UrlHistory.h"
#include "win/ImageList.h"
#include "win/TreeCtrl.h"

#include <shlobj.h>

#include <vector>

class CHistoryPanel;

// Where the page reads from: the shell's History folder, the URL history,
// the Internet cache and the clock. Tests give their own.
class CHistorySource {
public:
    virtual ~CHistorySource() = default;
    // The History folder's item ID list, from the shell's allocator; FALSE
    // when the shell has none.
    virtual BOOL GetHistoryFolder(LPITEMIDLIST* ppidl);
    // Every entry of the URL history; FALSE when it cannot be read.
    virtual BOOL ReadUrlHistory(std::vector<UrlHistoryEntry>& entries);
    // TRUE when the Internet cache holds the address.
    virtual BOOL IsInCache(LPCTSTR lpszUrl);
    virtual void GetLocalNow(SYSTEMTIME* pst);
};

class CHistoryTreeCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(CHistoryTreeCtrl)
public:
    // The addresses of the page items; a page item's data is its 1-based
    // index here, 0 for a page without an address.
    CStringArray m_astrUrls;
    CHistoryPanel* m_pPanel = nullptr;

    // The child of pFolder whose display name is lpszName exactly, from
    // the shell's allocator; NULL when there is none.
    LPITEMIDLIST FindChildByName(IShellFolder* pFolder, LPCTSTR lpszName);
    // The address of a page item; FALSE for any other item.
    BOOL GetItemUrl(HTREEITEM hItem, CString& strUrl) const;
    BOOL IsPageItem(HTREEITEM hItem) const;
    // Through the page's shell allocator.
    void FreeIdList(LPITEMIDLIST pidl);

protected:
    afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // Fills a shell folder item on its first click.
    void FillShellItem(HTREEITEM hItem);
    HTREEITEM m_hLastHover = nullptr;
};

class CHistoryPanel : public CSideBarPanel {
public:
    CHistoryPanel();
    ~CHistoryPanel() override;

    // Shell mode: Today's folder read again. URL-history mode: Today's
    // group built again, or the whole tree on another day than the last
    // fill's; bAll changes nothing there.
    BOOL Refresh(BOOL bAll) override;
    void Clear() override;
    // The whole tree afresh.
    BOOL Fill() override;
    BOOL Create(CWnd* pParent) override;
    CWnd* GetWindow() override { return &m_wndTree; }
    CString GetTitle() override { return m_strTitle; }

    // Enumerates pFolder under hParent: folders, files and hidden items.
    // Image 0 goes last with nSelectedImage; other images in sorted order.
    // Pages (image 2) carry their shell link's target. bSkipSame: an item
    // whose name a child of hParent has already is left out.
    void EnumerateFolder(IShellFolder* pFolder, HTREEITEM hParent, int nImage, int nSelectedImage, BOOL bSkipSame);
    // The shell's History folder bound as a folder; NULL when it cannot be.
    IShellFolder* BindHistoryFolder();
    // Frees an item ID list with the shell's allocator.
    void FreeIdList(LPITEMIDLIST pidl);
    BOOL IsUrlHistoryMode() const { return m_bUrlHistory; }

    // NULL: the system's.
    static CHistorySource* s_pSource;
    static CHistorySource& Source();

    CHistoryTreeCtrl m_wndTree;

private:
    // One URL-history entry by the grouping rule; FALSE when it is not listed.
    BOOL AddEntry(const UrlHistoryEntry& entry, int nNumber);
    void FillFromUrlHistory();
    HTREEITEM GroupNode(int nKey, const CString& strText);
    HTREEITEM SiteNode(HTREEITEM hGroup, const CString& strSite);
    // The local day number now and this week, from the source's clock.
    long Today();
    // The root item named Today (ignoring case); NULL when none.
    HTREEITEM FindTodayRoot();
    CString GroupText(int nTextId, int nWeeks);

    CString m_strTitle;
    BOOL m_bUrlHistory = FALSE;
    // The URL-history mode's week: its Monday and today's weekday number
    // (1 = Sunday ... 7 = Saturday).
    long m_nWeekStart = 0;
    int m_nTodayWeekday = 1;
    IMalloc* m_pMalloc = nullptr;
    // The day of the last fill in URL-history mode.
    long m_nFilledDay = 0;
    CImageList m_imgTree;
};
