// The options dialog: a tree of page names on the left and one page at a
// time on the right. Each page is a child dialog of a class derived from
// CSAPrefsSubDlg, created the first time it is shown. The host knows
// nothing of the settings: the options command fills the page members
// before the run and reads them after it.
#pragma once

#include "base/Collections.h"
#include "base/CString.h"
#include "win/Controls.h"
#include "win/Dialog.h"
#include "win/TreeCtrl.h"

#include <vector>

// Posted by the host to itself: wParam = the page index to show.
#define WM_OPTIONS_SHOW_PAGE (WM_APP + 100)

class CSAPrefsSubDlg : public CDialog {
    DECLARE_DYNCREATE(CSAPrefsSubDlg)
public:
    CSAPrefsSubDlg();
    explicit CSAPrefsSubDlg(UINT nIDTemplate, CWnd* pParent = nullptr);
    ~CSAPrefsSubDlg() override;

    UINT GetTemplateID() const { return m_nIDTemplate; }

    // Esc goes to the host (it cancels the whole dialog); Enter in a
    // want-return edit becomes a new line; other keys are left to the host.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // End the page with IDOK / IDCANCEL; the host has exchanged the data.
    void OnOK() override;
    void OnCancel() override;

    // Rules between fields, run on OK after the exchange has saved the
    // members and before any page's OK handler. A refusal goes through
    // RefuseField and returns FALSE.
    virtual BOOL ValidatePage() { return TRUE; }
    // Tells the user why the field nIDC is refused, naming this page and the
    // field, and puts the focus on the field. Always FALSE.
    BOOL RefuseField(int nIDC, LPCTSTR lpszWhy);

    // The page's caption in the tree, set by the host when it is registered.
    CString m_strPageCaption;

    DECLARE_MESSAGE_MAP()
};

struct OptionsPageEntry {
    CSAPrefsSubDlg* pPage = nullptr;  // not owned
    UINT nIDTemplate = 0;
    CSAPrefsSubDlg* pParent = nullptr;
    CString strCaption;
};

class COptionsDlg : public CDialog {
    DECLARE_DYNAMIC(COptionsDlg)
public:
    explicit COptionsDlg(CWnd* pParent = nullptr);
    ~COptionsDlg() override;

    // Appends a page; FALSE, and nothing registered, once the window exists.
    // Parents are registered before their children.
    BOOL AddPage(CSAPrefsSubDlg& page, LPCTSTR lpszCaption, CSAPrefsSubDlg* pParent = nullptr);

    // Set before DoModal; the current page is read after it.
    void SetStartPage(int nPage) { m_nStartPage = nPage; }
    int GetCurrentPage() const { return m_nCurPage; }

    BOOL ShowPage(int nPage);
    BOOL ShowPageWnd(CSAPrefsSubDlg* pPage);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    void OnCancel() override;

    int GetPageCount() const { return (int)m_pages.size(); }
    CSAPrefsSubDlg* GetPage(int nPage) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Every created page passes its exchange and its rules, then every
    // created page gets its OK handler. FALSE: a page refused, it is shown.
    BOOL CommitPages();

    afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnShowPageMessage(WPARAM wParam, LPARAM lParam);

    CStatic m_wndFrame;
    CTreeCtrl m_wndTree;

    std::vector<OptionsPageEntry*> m_pages;
    int m_nCurPage = -1;
    int m_nStartPage = 0;
    RECT m_rcPage = {};
    CMapPtrToPtr m_mapPageToItem;

    DECLARE_MESSAGE_MAP()
};
