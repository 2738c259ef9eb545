// "Clean All": which browsing traces Tools / Clean System All Data removes,
// as the bits of "CleanAllMode". The caller sets m_dwMode, runs the box and
// reads the mask back after IDOK.
#pragma once

#include "win/Dialog.h"

class CCleanAllDlg : public CDialog {
    DECLARE_DYNAMIC(CCleanAllDlg)
public:
    explicit CCleanAllDlg(CWnd* pParent = nullptr);

    DWORD m_dwMode = 0;
    BOOL m_bCookies = FALSE;
    BOOL m_bHistory = FALSE;
    BOOL m_bCache = FALSE;
    BOOL m_bFormData = FALSE;
    BOOL m_bTypedAddress = FALSE;
    BOOL m_bTypedSearch = FALSE;
    BOOL m_bUndoClose = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSelectAll();
    afx_msg void OnSelectNone();

private:
    // The box of each bit, in kCleanAllBoxes' order.
    BOOL* Boxes(int nIndex);
    void SetAll(BOOL bChecked);

    DECLARE_MESSAGE_MAP()
};
