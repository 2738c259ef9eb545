// The Else page: menu style, the show/hide hot key, domain completion and
// the tray.
#pragma once

#include "options/OptionsDlg.h"

class COtherProp : public CSAPrefsSubDlg {
public:
    COtherProp();

    int m_nMenuStyle = 0;             // Standard 0, OfficeXp 1
    // [Domains]
    CString m_strCE1;
    CString m_strCE2;
    CString m_strSE1;
    CString m_strSE2;
    CString m_strCSE1;
    CString m_strCSE2;
    BOOL m_bShowTrayIcon = FALSE;
    BOOL m_bMinimizeToTray = FALSE;
    BOOL m_bCloseToTray = FALSE;
    BOOL m_bCloseAllWhenCloseToTray = FALSE;
};
