// COpenFileDlg: File/Open, an address, file or folder typed, picked from the
// typed addresses or browsed for, opened in the active page or a new one.
#pragma once

#include "win/Controls.h"
#include "win/Dialog.h"
#include "win/ImageList.h"

class COpenFileDlg : public CDialog {
    DECLARE_DYNAMIC(COpenFileDlg)
public:
    explicit COpenFileDlg(CWnd* pParent = nullptr);

    CString m_strUrl;              // the address, out
    BOOL m_bOpenInNew = TRUE;      // "Open In New Window", in and out
    BOOL m_bDirectOpen = FALSE;    // "Direct Open Local File", in and out

    // The file box of Browse: TRUE and the chosen path; tests answer it.
    static BOOL (*s_pfnBrowseFile)(CWnd* pParent, CString& strPath);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnBrowse();

private:
    void FillTypedUrls();

    CComboBoxEx m_wndUrl;
    CImageList m_imgUrl;

    DECLARE_MESSAGE_MAP()
};
