// "Auto Sort Save": picks or makes the category folder below the sorted-save
// root that a sorted Auto Save writes the page into, and lets the user adjust
// the file name. The caller sets the fields, runs it and reads them back
// after IDOK.
#pragma once

#include "base/CString.h"
#include "win/Dialog.h"

class CSortSaveDlg : public CDialog {
    DECLARE_DYNAMIC(CSortSaveDlg)
public:
    explicit CSortSaveDlg(CWnd* pParent = nullptr);

    CString m_strUrl;
    CString m_strTitle;          // the tab's fixed title when it has one
    CString m_strCategory;       // in: the last category; out: the chosen one, "" for the default folder
    CString m_strFileName;       // edit 1456
    BOOL m_bNameByTitle = FALSE; // check 1203; the caller sets the main frame's setting

    INT_PTR DoModal() override;
    // Answers in the user's place when set (tests of the callers): may change
    // the fields, returns IDOK or IDCANCEL; the window is not made.
    static INT_PTR (*s_pfnAnswer)(CSortSaveDlg& dlg);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
