// The group dialogs as the Groups menu's commands use them: one member's
// details (CGroupUrlDlg), the group manager (CGroupDlg) and saving the open
// pages as a group (CGroupSelectDlg). Their windows are not in the program
// yet: each answers as noted, and tests answer in the user's place.
#pragma once

#include "base/CString.h"
#include "win/WinTypes.h"

class CGroupUrlDlg {
public:
    int m_nDownloadFlags = -1;      // -1: no special download control
    BOOL m_bNameRequired = FALSE;   // OK needs a name (Add To Group)
    CString m_strName;
    CString m_strUrl;
    BOOL m_bSelected = TRUE;        // opened with its group

    // IDOK when the member is taken as it stands: the address (and the name
    // when required) is not blank, as the dialog's OK button asks; IDCANCEL
    // otherwise.
    INT_PTR DoModal();

    // The user's answer in tests: may change the fields, returns IDOK or IDCANCEL.
    static INT_PTR (*s_pfnAnswer)(CGroupUrlDlg& dlg);
};

class CGroupDlg {
public:
    // IDCANCEL: nothing changes.
    INT_PTR DoModal();
};

class CGroupSelectDlg {
public:
    // IDCANCEL: no group file is written.
    INT_PTR DoModal();
};
