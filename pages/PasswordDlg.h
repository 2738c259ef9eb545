// CPasswordDlg: the password prompt, with an optional "Remember the
// Password" box that shows only when the caller sets m_bRemember first.
#pragma once

#include "win/Dialog.h"

class CPasswordDlg : public CDialog {
    DECLARE_DYNAMIC(CPasswordDlg)
public:
    explicit CPasswordDlg(CWnd* pParent = nullptr);

    CString m_strPassword;
    BOOL m_bRemember = 0;  // nonzero before DoModal shows the box; its state after IDOK

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
