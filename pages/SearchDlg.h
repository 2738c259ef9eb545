// CSearchDlg: the list of search engines, edited row by row; OK puts the
// rows back into the list it was given.
#pragma once

#include "pages/core/SearchEngineList.h"
#include "win/Controls.h"
#include "win/Dialog.h"
#include "win/ListCtrl.h"

#include <vector>

class CSearchDlg : public CDialog {
    DECLARE_DYNAMIC(CSearchDlg)
public:
    CSearchDlg(CSearchEngineList* pList, CWnd* pParent = nullptr);

    CEdit m_edtIcon;
    CEdit m_edtUrl;
    CEdit m_edtName;
    CListCtrl m_wndList;
    BOOL m_bUpdating = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnInsert();
    afx_msg void OnUpdateRow();
    afx_msg void OnDelete();
    afx_msg void OnClean();
    afx_msg void OnBrowseIcon();
    afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMove(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    // FALSE when Update refused the edits with a message.
    BOOL UpdateSelectedRow();
    int GetSelectedRow() const;
    std::vector<CString> RowNames() const;
    void SetRow(int nRow, const CString& strName, const CString& strUrl, const CString& strIcon);
    int InsertRow(int nRow, const CString& strName, const CString& strUrl, const CString& strIcon, BOOL bChecked);
    void SelectRow(int nRow);
    void ClearEdits();
    void ShowMessage(UINT nID);

    CSearchEngineList* m_pList;
};
