// The "General" page and its children "Confirm", "Start/Close" and
// "Delete". The first three carry settings the options command fills and
// applies; the Delete page edits the address-box and search-box histories
// itself on OK.
#pragma once

#include "options/OptionsDlg.h"
#include "options/core/DeleteList.h"
#include "win/ListCtrl.h"

class CGeneralProp : public CSAPrefsSubDlg {
public:
    CGeneralProp();

    BOOL m_bSilent = FALSE;            // "Silent"
    BOOL m_bAnimateIcon = FALSE;       // "AnimateIcon"
    BOOL m_bLockHomepage = FALSE;      // "LockHomepage"
    BOOL m_bForbidMult = FALSE;        // "ForbidMult"
    BOOL m_bForbidMainTitle = FALSE;   // "ForbidMainTitle"
    CString m_strSkinPath;             // "SkinPath"
    CString m_strGroupPath;            // "GroupPath"
    BOOL m_bUseDefaultFavPath = FALSE; // "UseDefaultFavPath"
    CString m_strFavPath;              // "FavPath"
    BOOL m_bUseDefaultLinkPath = FALSE;// "UseDefaultLinkPath"
    CString m_strLinkPath;             // "LinkPath"
    BOOL m_bAutoRun = FALSE;           // the Run value names this program

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL ValidatePage() override;

    void EnableFavPath(BOOL bEnable);
    void EnableLinkPath(BOOL bEnable);
    afx_msg void OnUseIEFavPath();
    afx_msg void OnUseDefaultLinkPath();
    afx_msg void OnBrowseSkinPath();
    afx_msg void OnBrowseGroupPath();
    afx_msg void OnBrowseFavPath();
    afx_msg void OnBrowseLinkPath();

private:
    // The picker on strPath; a chosen folder goes to the member and the edit.
    void BrowseInto(int nIDEdit, CString& strPath);

    DECLARE_MESSAGE_MAP()
};

class CConfirmProp : public CSAPrefsSubDlg {
public:
    CConfirmProp();

    BOOL m_bConfirmExit = FALSE;
    BOOL m_bConfirmExitDowning = FALSE;
    BOOL m_bConfirmCloseAll = FALSE;
    BOOL m_bConfirmCloseAllKeepCur = FALSE;
    BOOL m_bConfirmCloseLock = FALSE;
    BOOL m_bConfirmUnsafePage = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CStartProp : public CSAPrefsSubDlg {
public:
    CStartProp();

    int m_nStartupMode = 0;            // "StartupMode", 0..6 by the radio order
    BOOL m_bMenuLoadLastClose = FALSE; // "MenuLoadLastClose"
    // [CloseMode]
    BOOL m_bCloseCleanCookies = FALSE;
    BOOL m_bCloseCleanHistory = FALSE;
    BOOL m_bCloseCleanCache = FALSE;
    BOOL m_bCloseCleanFormData = FALSE;
    BOOL m_bCloseCleanTypedAddress = FALSE;
    BOOL m_bCloseCleanTypedSearch = FALSE;
    BOOL m_bCloseCleanUndoClose = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CDeleteProp : public CSAPrefsSubDlg {
public:
    CDeleteProp();

    // Empties and refills the address box and the search box from the rows,
    // saves both histories, then ends the page.
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnDeleteSelectedAddress();
    afx_msg void OnDeleteCurrentAddress();
    afx_msg void OnDeleteAllAddress();
    afx_msg void OnEditAddress();
    afx_msg void OnDblClkAddress(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDeleteSelectedKeyword();
    afx_msg void OnDeleteCurrentKeyword();
    afx_msg void OnDeleteAllKeyword();
    afx_msg void OnEditKeyword();
    afx_msg void OnDblClkKeyword(NMHDR* pNMHDR, LRESULT* pResult);

    CListCtrl m_wndAddressList;
    CListCtrl m_wndKeywordList;
    // The rows the lists show, whole; the boxes are refilled from these.
    CDeleteList m_rowsAddress;
    CDeleteList m_rowsKeyword;

private:
    // The control takes the rows (checks and selection too), or gives the
    // user's check marks and selection back to them.
    static void ShowRows(CListCtrl& list, const CDeleteList& rows);
    static void ReadRows(const CListCtrl& list, CDeleteList& rows);
    void DeleteSelected(CListCtrl& list, CDeleteList& rows);
    void DeleteCurrent(CListCtrl& list, CDeleteList& rows);
    void DeleteAll(CListCtrl& list, CDeleteList& rows);
    void EditRow(CListCtrl& list, CDeleteList& rows, UINT nPrompt);

    DECLARE_MESSAGE_MAP()
};
