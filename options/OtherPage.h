// The Else page: menu style, the show/hide hot key, domain completion and
// the tray. "Update" registers the hot key at once and tells whether it is
// free; OK stores the key then in force, Cancel registers again the one in
// force when the page opened. The default-browser button acts at once.
#pragma once

#include "options/OptionsDlg.h"
#include "options/core/HotKeyUpdate.h"

class COtherProp : public CSAPrefsSubDlg {
public:
    COtherProp();

    int m_nMenuStyle = 0;             // Standard 0, OfficeXp 1; another value is kept as read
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

    // Writes [Settings] "ShowHideModifiers" and "ShowHideKey" when an Update
    // put another combination in force, then ends the page.
    void OnOK() override;
    // Registers again the combination the page opened with, when an Update
    // changed the registration, then ends the page.
    void OnCancel() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnShowTrayIcon();
    afx_msg void OnUpdateHotKey();
    afx_msg void OnSetDefaultBrowser();

    CHotKeyCtrl m_wndHotKey;
    // The stored combination when the page opened, the one in force, and
    // what Update, OK and Cancel do with them.
    CHotKeyUpdate m_hotKeyUpdate;

    DECLARE_MESSAGE_MAP()
};
