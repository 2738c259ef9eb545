// CAddToPopupDlg: puts a page's (edited) address on the popup list and may
// close the page.
#pragma once

#include "win/Dialog.h"

class CAddToPopupDlg : public CDialog {
    DECLARE_DYNAMIC(CAddToPopupDlg)
public:
    explicit CAddToPopupDlg(CWnd* pParent = nullptr);

    CString m_strUrl;
    BOOL m_bClosePage = TRUE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
