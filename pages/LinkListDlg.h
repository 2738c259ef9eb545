// CLinkListDlg: the modeless window over the main frame's link list. The
// user filters the rows by name or address, ticks them by patterns and
// opens, removes, copies or looks at them.
#pragma once

#include "chrome/SortableListCtrl.h"
#include "win/Controls.h"
#include "win/Dialog.h"
#include "win/ImageList.h"
#include "win/ToolBarCtrl.h"

class CLinkList;

class CLinkListDlg : public CDialog {
    DECLARE_DYNAMIC(CLinkListDlg)
public:
    CLinkListDlg();

    // One row per link of the main frame's list.
    void FillList();
    // Refills the rows from the filter that has the keyboard focus.
    void ApplyFilter();
    void UpdateTitle();

    CToolBarCtrl m_wndToolBar;
    CEdit m_editName;
    CComboBox m_comboUrl;
    CSortableListCtrl m_wndList;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    // A modeless window hides itself; the next Link List command shows it.
    void OnCancel() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListRDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnUrlSelChange();
    afx_msg void OnAll();
    afx_msg void OnNone();
    afx_msg void OnPrevious();
    afx_msg void OnNext();
    afx_msg void OnOdd();
    afx_msg void OnEven();
    afx_msg void OnOpen();
    afx_msg void OnCut();
    afx_msg void OnCopyUrl();
    afx_msg void OnEdit();
    afx_msg void OnRefresh();

    DECLARE_MESSAGE_MAP()

private:
    CLinkList* Links() const;
    // The list under the toolbar, its address column the width left.
    void Layout(int cx, int cy);
    void AddRows(bool bByName, const CString& strFilter);
    void Tick(int kind);
    int GetSelectedRow() const;
    void ShowInInput(int nRow, int nColumn);

    CImageList m_imgToolBar;
    CString m_strTip;
    int m_nToolBarRight = 0;
};
