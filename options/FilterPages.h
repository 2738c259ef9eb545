// The "Popup Filter" and "Content Filter" pages: each filter list and its
// exception list as editable one-column lists, and the filter's option
// boxes. The lists come from the main frame when a page opens and go back
// to it, and to Filter.ini, from the page's OK handler.
#pragma once

#include "options/OptionsDlg.h"
#include "win/ListCtrl.h"

class CPopupDlg : public CSAPrefsSubDlg {
public:
    CPopupDlg();

    CListCtrl m_wndUnFilterList;       // 142, m_listPopUnFilter
    CListCtrl m_wndFilterList;         // 141, m_listPopFilter
    BOOL m_bKillAutoWin = FALSE;
    BOOL m_bKillDupWin = FALSE;
    BOOL m_bKillListWin = FALSE;
    BOOL m_bKillPop = FALSE;
    BOOL m_bNotConfirm = FALSE;        // "NotConfirmPopupFilter"
    BOOL m_bPlaySound = FALSE;         // "PlayPopupFilterSound"
    int m_nPopupBound = 0;             // hundredths of a second
    BOOL m_bFilterRefresh = FALSE;
    BOOL m_bNotFilterClickDialog = FALSE;

    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};

class CUrlFilterProp : public CSAPrefsSubDlg {
public:
    CUrlFilterProp();

    CListCtrl m_wndUnFilterList;       // 1102, m_arrUrlUnFilter
    CListCtrl m_wndFilterList;         // 1101, m_arrUrlFilter
    BOOL m_bUseUrlFilter = FALSE;
    CString m_strBlankContent;         // [Filter] "BlankContent"
    BOOL m_bKillBlank = FALSE;         // [Filter] "KillBlank"

    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
