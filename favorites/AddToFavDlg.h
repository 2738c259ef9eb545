// CAddToFavDlg: the name, address and download control of a favorite added
// into a folder of the Favorites menu.
#pragma once

#include "win/Controls.h"
#include "win/Dialog.h"

class CAddToFavDlg : public CDialog {
    DECLARE_DYNAMIC(CAddToFavDlg)
public:
    explicit CAddToFavDlg(CWnd* pParent = nullptr);

    // The download-control value (-1: none); on OK what the boxes give.
    int m_nDownloadValue = -1;
    CString m_strFolder;   // shown read-only: the folder below the Favorites folder
    CString m_strName;
    CString m_strUrl;
    CButton m_chkSpecial;
    // What a page does by default; a value equal to it needs no special control.
    DWORD m_dwDefaultValue = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSpecialClicked();

    DECLARE_MESSAGE_MAP()
};
