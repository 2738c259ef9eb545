// CFormDataDlg: the sections of FormData.ini and the values of the chosen
// one; every change but the encrypt choice is written when its button is used.
#pragma once

#include "chrome/SortableListCtrl.h"
#include "win/Controls.h"
#include "win/Dialog.h"

class CFormDataDlg : public CDialog {
    DECLARE_DYNAMIC(CFormDataDlg)
public:
    explicit CFormDataDlg(CWnd* pParent = nullptr);

    CSortableListCtrl m_wndFormList;
    CSortableListCtrl m_wndItemList;
    CButton m_btnAutoSubmit;
    BOOL m_bEncrypt = 0;

    // Fills the item list from the section of row nRow of the form list.
    void ShowFormItems(int nRow);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnEditData();
    afx_msg void OnDeleteForm();
    afx_msg void OnDeleteAllForm();
    afx_msg void OnMainPassword();
    afx_msg void OnFillPassword();
    afx_msg void OnAutoSubmit();
    afx_msg void OnFormItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnFormDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnItemDblClk(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    // The marked row's section; FALSE when no row is marked.
    BOOL MarkedSection(CString& strSection) const;
    BOOL WriteValue(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszValue);
    void ShowFailure();
};
