// The collector: a modeless window of three text panes (collected text, the
// output log of what was saved or filtered, page scripts), each kept in a
// file of the user folder, and the drop target that takes text, links and
// pictures into it.
#pragma once

#include "tools/core/CollectorRules.h"
#include "win/Controls.h"
#include "win/Dialog.h"
#include "win/ImageList.h"
#include "win/Ole.h"
#include "win/ToolBarCtrl.h"

// Posted to the main frame by a thread other than its own: lParam an entry
// (CCollectorDlg::CPostedEntry) the handler adds and deletes.
#define WM_COLLECTOR_ADD_ENTRY 0x1430
// Posted to the collector when a pane is full: wParam the pane.
#define WM_COLLECTOR_PANE_FULL 0x1431

// Takes what is dropped on the collector, or on a window that stands for
// it (the status toolbar): text and links become lines of the text pane,
// a dropped picture file is copied into the image folder.
class CCollectorDropTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
};

class CCollectorDlg : public CDialog {
public:
    CCollectorDlg();

    // The window, NULL while it was never made.
    static CCollectorDlg* Get();

    // Adds an entry of kind nKind (COLLECT_TEXT or an output kind) to its
    // pane, or to the pane's file while there is no window.
    static void AddEntry(CString strText, int nKind);
    void SavePanes();
    void UpdateTransparency(int nAlpha);
    void ClearOutput();
    // Fills the panes from their files (what fits; the rest is kept for saving).
    void LoadPanes();

    // An entry handed over from another thread.
    struct CPostedEntry {
        CString strText;
        int nKind;
    };

    // Puts an entry's text into its pane at the top or the bottom; a full
    // pane drops it and tells the user once, later.
    void InsertEntry(int nPane, const CString& strText);

    CEdit* GetPane(int nPane);
    int GetShownPane() const { return m_nShownPane; }
    // Shows the window and gives the shown pane the keyboard.
    void ShowAndFocus();
    int GetAlpha() const { return m_nAlpha; }

    CCollectorDropTarget m_dropTarget;
    CEdit m_wndPane[3];
    CToolBarCtrl m_wndToolBar;

    // Hooks for the tests: the local time of the stamp, the message boxes,
    // the save-file box (TRUE and the path on OK).
    static void (*s_pfnLocalTime)(SYSTEMTIME* pTime);
    static int (*s_pfnMessageBox)(UINT idPrompt, UINT nType);
    static BOOL (*s_pfnAskSavePath)(CWnd* pOwner, CString& strPath);

    static CString PaneFile(int nPane);

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnPaneFull(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnShowText();
    afx_msg void OnShowOutput();
    afx_msg void OnShowScript();
    afx_msg void OnSave();
    afx_msg void OnClean();
    afx_msg void OnTransparent();
    afx_msg void OnRunScript();
    afx_msg void OnOpenSelectedText();
    afx_msg void OnOpenCursorLineUrl();

    DECLARE_MESSAGE_MAP()

private:
    void ShowPane(int nPane);
    void ToggleTransparency(int nAlpha);
    void OpenIfUrl(CString strText);
    CString GetSelectedText(int nPane);

    int m_nShownPane = -1;
    int m_nAlpha = 255;
    CImageList m_imgToolBar;
    CString m_strTip;
    // What of a pane's file did not fit, and whether it comes before the
    // pane's text in the file.
    CString m_strHeld[3];
    BOOL m_bHeldBefore[3] = {FALSE, FALSE, FALSE};
    // A full pane told the user once; cleared when an entry fits again.
    BOOL m_bFullTold[3] = {FALSE, FALSE, FALSE};
};
