// The side bar's Favorites page: a small toolbar (Add, Organize, FolderOnly)
// above the Favorites tree.
#pragma once

#include "chrome/ChevBar.h"
#include "chrome/SideBarPanel.h"
#include "favorites/FavoritesTree.h"
#include "win/ToolBar.h"

class CFavoritesPanel;

// The page's toolbar: its buttons' states come from the page window, not
// from the frame, which has no handlers for them.
class CFavoritesPaneToolBar : public CToolBar {
public:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
};

class CFavoritesPanelWnd : public CWnd {
    DECLARE_DYNAMIC(CFavoritesPanelWnd)
public:
    // When set, links are not listed, only folders.
    BOOL m_bFolderOnly = FALSE;
    CChevBar m_wndReBar;
    CFavoritesPaneToolBar m_wndToolBar;
    CFavoritesTreeCtrl m_wndTree;
    CFavoritesPanel* m_pPanel = nullptr;

    // The tree's images from the skin's FavBar.bmp.
    void SetTreeImages();
    // Toggles the folder-only flag, refreshes the page and checks the button.
    void ToggleFolderOnly();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnFolderOnly();
    afx_msg void OnUpdateEnabled(CCmdUI* pCmdUI);
    afx_msg void OnUpdateFolderOnly(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    CImageList m_imgTree;
    CImageList m_imgToolBar;
};

class CFavoritesPanel : public CSideBarPanel {
public:
    CFavoritesPanel();
    ~CFavoritesPanel() override;
    BOOL Refresh(BOOL bAll) override;
    void Clear() override;
    BOOL Fill() override;
    BOOL Create(CWnd* pParent) override;
    CWnd* GetWindow() override;
    CString GetTitle() override;

    // Inserts one folder's contents under hParent (NULL: the top level);
    // the next free target index.
    int FillFolder(LPCTSTR lpszFolder, int nFirstIndex, HTREEITEM hParent);

    CFavoritesPanelWnd m_wndPanel;

private:
    CString m_strTitle;
};
