// CPageManagerDlg: one modal dialog with four tabs over the pages of the
// last run (LastVisit.ini), the pages closed in the last run
// (LastClose.ini), the tabs open now and the undo-close ring. The user ticks,
// edits, opens and deletes rows.
#pragma once

#include "chrome/SortableListCtrl.h"
#include "win/Dialog.h"
#include "win/ImageList.h"
#include "win/TabCtrl.h"

#include <map>

#define PAGEMANAGER_LAST_VISITING 0
#define PAGEMANAGER_LAST_CLOSED 1
#define PAGEMANAGER_CURRENT_VISITING 2
#define PAGEMANAGER_CURRENT_CLOSED 3

class CChildFrame;

class CPageManagerDlg : public CDialog {
    DECLARE_DYNAMIC(CPageManagerDlg)
public:
    explicit CPageManagerDlg(CWnd* pParent = nullptr);

    int m_nMode = PAGEMANAGER_LAST_VISITING;
    CTabCtrl m_wndTab;
    CSortableListCtrl m_wndList;

    // The tab a row of mode 2 was filled from; NULL when that tab closed.
    CChildFrame* GetRowFrame(int nRow) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnSelectAll();
    afx_msg void OnSelectNone();
    afx_msg void OnOpenCurrent();
    afx_msg void OnOpenSelected();
    afx_msg void OnDeleteCurrent();
    afx_msg void OnDeleteSelected();
    afx_msg void OnEditTitle();
    afx_msg void OnEditUrl();
    afx_msg void OnWorkOffline();
    afx_msg void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListRDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTabSelChange(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    void FillList();
    int AddRow(int nPos, const CString& strTitle, const CString& strUrl, int nImage);
    int GetSelectedRow() const;
    void OpenCheckedRows();
    void OpenRow(int nRow);
    // Mode 2: closes the row's tab unless it is locked or closing already.
    void CloseRowTab(int nRow);
    void EditCell(int nColumn);
    int GetRowImage(int nRow) const;

    CImageList m_imgTabs;
    // Mode 2: each row's tab, by the row's item data, as a window handle so
    // that a tab closed meanwhile is known to be gone.
    std::map<DWORD_PTR, HWND> m_rowFrames;
};
