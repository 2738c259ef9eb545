// CKeyDlg: the quick keys F2 to F12 and their bindings, edited one key at a
// time; OK writes them, and the browser-key choice, to section "Shortcuts".
#pragma once

#include "win/Controls.h"
#include "win/Dialog.h"
#include "win/ListCtrl.h"

class CKeyDlg : public CDialog {
    DECLARE_DYNAMIC(CKeyDlg)
public:
    explicit CKeyDlg(CWnd* pParent = nullptr);

    CString m_strUrl;       // the edit's text; a caller may preset an address
    BOOL m_bUseIeKey = FALSE;
    CComboBox m_wndKey;
    CEdit m_edtUrl;
    CListCtrl m_wndList;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnUpdateKey();
    afx_msg void OnAppendKey();
    afx_msg void OnSelectKey();
    afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    CString EditText() const;
    void SetBinding(int nKey, const CString& strBinding);

    // The bindings as edited; the list only shows them, so a long one is
    // never cut to what a list row holds.
    CString m_strBindings[12];
};
