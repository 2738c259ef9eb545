// CStatusBarWithProgress: the main frame's status bar. Pane 0 the status
// text, pane 1 a percentage progress bar while pages load, pane 2 a small
// flat toolbar of switches, pane 3 the information pane.
#pragma once

#include "chrome/PercentProgressCtrl.h"
#include "win/ImageList.h"
#include "win/Ole.h"
#include "win/StatusBar.h"
#include "win/ToolBar.h"

// Pane ids.
#define ID_INDICATOR_STATUS 59143
#define ID_INDICATOR_PROGRESS 59144
#define ID_INDICATOR_TOOLBAR 59145
#define ID_INDICATOR_INFO 59152
// The status toolbar's window id.
#define ID_STATUS_TOOLBAR 0xE804

// What is dropped on the status toolbar goes to the collector, as if it
// were dropped on the collector window.
#include "tools/CollectorDlg.h"

class CStatusBarWithProgress : public CStatusBar {
    DECLARE_DYNCREATE(CStatusBarWithProgress)
public:
    explicit CStatusBarWithProgress(int nProgressWidth = 100);

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR) override;

    // Shows or hides the progress control; the state before.
    BOOL ShowProgress(BOOL bShow);
    void RepositionProgress();
    void RepositionToolbar();
    void SetProgressText(LPCTSTR lpszText);
    // The toolbar's buttons follow their commands (the frame's UI timer).
    void UpdateToolbar();
    // "StatusTool.bmp" of the skin; missing, the buttons have no images.
    void LoadToolbarImages();

    CPercentProgressCtrl m_wndProgress;
    int m_nProgressWidth;
    BOOL m_bProgressShown = FALSE;
    CCollectorDropTarget m_dropTarget;
    CToolBar m_wndToolBar;
    int m_nToolBarWidth = 0;
    CImageList m_imgToolBar;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);

    DECLARE_MESSAGE_MAP()
};
