// CPopupConfirmDlg: asks whether a popup's page is to be blocked, and may
// put its (edited) address on the popup list.
#pragma once

#include "win/Dialog.h"

class CPopupConfirmDlg : public CDialog {
    DECLARE_DYNAMIC(CPopupConfirmDlg)
public:
    explicit CPopupConfirmDlg(CWnd* pParent = nullptr);

    CString m_strUrl;
    BOOL m_bNotConfirm = FALSE;
    BOOL m_bAddToList = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
