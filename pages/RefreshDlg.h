// CRefreshDlg: the auto-refresh interval of a page, 1 to 10000 seconds.
#pragma once

#include "win/Dialog.h"

class CRefreshDlg : public CDialog {
    DECLARE_DYNAMIC(CRefreshDlg)
public:
    explicit CRefreshDlg(CWnd* pParent = nullptr);

    int m_nSeconds = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
