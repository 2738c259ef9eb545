// CSelectLangDlg: the list of language files in Language\, headed by the
// built-in English; OK loads the chosen one and records the choice.
#pragma once

#include "win/Dialog.h"
#include "win/ListCtrl.h"

class CSelectLangDlg : public CDialog {
    DECLARE_DYNAMIC(CSelectLangDlg)
public:
    explicit CSelectLangDlg(CWnd* pParent = nullptr);

    CListCtrl m_wndList;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDblClkList(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()
};
