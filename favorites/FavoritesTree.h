// The side bar's Favorites tree: folders and links of the Favorites folder
// in the shell's order, sub-folders filled when first clicked, the context
// menus of links and folders, renaming in place and the startup folder in
// bold.
#pragma once

#include "base/Collections.h"
#include "win/ImageList.h"
#include "win/TreeCtrl.h"

class CFavoritesPanel;

class CFavoritesTreeCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(CFavoritesTreeCtrl)
public:
    CFavoritesTreeCtrl();
    ~CFavoritesTreeCtrl() override;

    // One entry per link item inserted since the last full fill; a link
    // item's data is its index here, a folder's -1.
    CStringList m_listTargets;
    CString m_strOldLabel;
    // What a drag uses.
    UINT m_nScrollTimer = 1;
    UINT m_nHoverTimer = 1000;
    int m_nHalfItemHeight = 0;
    BOOL m_bDropOnto = FALSE;
    HTREEITEM m_hDragItem = nullptr;
    HTREEITEM m_hDropTarget = nullptr;
    HTREEITEM m_hLastHover = nullptr;
    BOOL m_bDragging = FALSE;
    // NULL when the startup folder is not shown or is the Favorites folder.
    HTREEITEM m_hStartFolderItem = nullptr;
    // The item of the last right-click: the context menu acts on it.
    HTREEITEM m_hClickedItem = nullptr;
    CFavoritesPanel* m_pPanel = nullptr;
    CImageList* m_pDragImage = nullptr;
    // Scroll-timer ticks of the current drag.
    int m_nScrollTicks = 0;

    // Fills a folder item that has no children yet; the next free target
    // index, 0 when nothing was filled.
    int RefreshFolder(HTREEITEM hItem);
    // The ancestors' names, outermost first, each with a backslash.
    void GetItemPath(HTREEITEM hItem, CString& strPath);
    // target = entry; a shortcut entry is resolved, and then both become the
    // resolved path; "about:blank" when it does not resolve.
    BOOL ResolveTarget(CString& strEntry, CString& strTarget);

    BOOL IsFolderItem(HTREEITEM hItem) const;
    // The Favorites folder, a backslash and the ancestors' part.
    CString GetFolderPath(HTREEITEM hItem);
    // A folder item's own path with its backslash.
    CString GetFolderFullPath(HTREEITEM hItem);
    // A link item's file: name.url, or name.lnk when there is no .url.
    CString GetLinkFile(HTREEITEM hItem);
    // The address a link item opens; FALSE for a folder or an item without
    // a target. A .url file is read again: its properties may have changed.
    BOOL GetItemTarget(HTREEITEM hItem, CString& strTarget);
    // The stored entry of a link item, "" without one.
    CString GetStoredEntry(HTREEITEM hItem);
    // Makes hItem (NULL: none) the bold startup folder item.
    void SetStartFolderItem(HTREEITEM hItem);

    // Writes one folder's order value from the current children of its item
    // (NULL: the top level, the Favorites folder itself).
    void SaveFolderOrder(CString strFolderPath, HTREEITEM hFolderItem);
    // Moves the order values of a moved or renamed folder and of all below
    // it (paths relative to the Favorites folder).
    void MoveOrderKey(LPCTSTR lpszOldRelative, LPCTSTR lpszNewRelative);
    // Drops hDrag onto hTarget as a drag ends: bOnto with a folder target
    // means into it, otherwise directly after the target. A link is copied
    // and, unless bCopy, its source deleted; a folder is moved. FALSE when
    // nothing changed.
    BOOL DropItem(HTREEITEM hDrag, HTREEITEM hTarget, BOOL bOnto, BOOL bCopy);

protected:
    afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDestroy();
    afx_msg void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnCopyUrl();
    afx_msg void OnDelete();
    afx_msg void OnOpenAllLinks();
    afx_msg void OnSetAsStartupFolder();
    afx_msg void OnAddToStartupFolder();
    afx_msg void OnOpenInNewWindow();
    afx_msg void OnAddToQuickKey();
    afx_msg void OnAddToUrlAlias();
    afx_msg void OnFind();
    afx_msg void OnProperty();
    afx_msg void OnResetOrder();
    afx_msg void OnRename();
    afx_msg void OnFolderOnly();
    afx_msg void OnAddToGroup(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    POSITION TargetPosition(HTREEITEM hItem);
    HTREEITEM ItemAtCursor();
    // Ends the drag image, the timers and the capture of a drag.
    void EndDragging();
    // A copy of hSource (text, images, data) at its new place; NULL for
    // FAVDROP_INSERT_NONE.
    HTREEITEM InsertMovedItem(HTREEITEM hSource, const CString& strText, HTREEITEM hTarget, int nInsert);
    // The drag image at the pointer; while it is hidden the tree may change.
    void MoveDragImage();
    BOOL m_bHoverTimer = FALSE;
    // The item whose label is being edited; NULL once its edit ended, so that
    // a second end of the same edit (Wine sends one) does nothing.
    HTREEITEM m_hEditItem = nullptr;
};
