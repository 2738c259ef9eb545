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

class COptionsDlg;

class CSAPrefsSubDlg : public CDialog {
    DECLARE_DYNCREATE(CSAPrefsSubDlg)
public:
    CSAPrefsSubDlg();
    explicit CSAPrefsSubDlg(UINT nIDTemplate, CWnd* pParent = nullptr);
    ~CSAPrefsSubDlg() override;

    UINT GetTemplateID() const { return m_nIDTemplate; }

    // Esc goes to the host (it cancels the whole dialog); Enter in a
    // want-return edit becomes a new line; other keys are left to the host.
    // Both keys stay with a list's or tree's label edit and with a dropped
    // combo box, which they end.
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

    // What the user reads as the name of a control: a check box's or radio
    // button's own text, else the label just before it in tab order; without
    // "&" and without a trailing colon. "" when it has none.
    static CString FieldLabel(HWND hWndCtrl);
    // "page / field: why", or "page: why" for a field without a label.
    CString RefusalText(HWND hWndCtrl, LPCTSTR lpszWhy) const;

protected:
    // The host the page is shown in; NULL outside one.
    COptionsDlg* GetHost() const;

private:
    friend class COptionsDlg;
    // The field the last refusal or failed exchange pointed at.
    HWND m_hWndFailedField = nullptr;

    DECLARE_MESSAGE_MAP()
};

// A check box of a setting read as any number: shown checked when the number
// is not 0; saving keeps the number unless the box was changed, so a value
// the box cannot show stays as read.
void DDX_CheckSetting(CDataExchange* pDX, int nIDC, BOOL& value);
// A drop-down list's position: a value the list has no entry for shows no
// selection, and saving leaves such a value as it was read (a drop-down list
// cannot be cleared by the user).
void DDX_ListPosition(CDataExchange* pDX, int nIDC, int& value);
// The same for a radio group: no button checked keeps the value.
void DDX_RadioPosition(CDataExchange* pDX, int nIDC, int& value);

// The page's texts from the language file's section, when one is in use.
void TranslatePage(CWnd* pPage, LPCTSTR lpszSection);
// A drop-down list's entries in this order (the language file may translate
// them afterwards).
void FillList(CWnd* pPage, int nIDC, const char* const* ppszEntries, int nCount);
template <size_t N>
void FillList(CWnd* pPage, int nIDC, const char* const (&entries)[N])
{
    FillList(pPage, nIDC, entries, (int)N);
}
// An up-down control's range.
void SetSpinRange(CWnd* pPage, int nIDSpin, int nLow, int nHigh);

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

    // Shows page nPage (creating its window the first time); does not make
    // it current. FALSE, and nothing changed, for an index outside the pages
    // or a page whose window cannot be made.
    BOOL ShowPage(int nPage);
    // Shows the page and makes it current; FALSE when it is not registered.
    BOOL ShowPageWnd(CSAPrefsSubDlg* pPage);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    void OnCancel() override;

    int GetPageCount() const { return (int)m_pages.size(); }
    CSAPrefsSubDlg* GetPage(int nPage) const;
    // The page's index, -1 when it is not registered.
    int FindPage(const CSAPrefsSubDlg* pPage) const;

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

private:
    friend class CSAPrefsSubDlg;
    class CFailHook;
    // Shows a refused page and makes it current, before the user is told.
    void BringPageForward(int nPage);
    // Puts the focus on a refused field, an edit with its text selected.
    static void FocusField(HWND hWndField);

    // Set while ShowPage selects the page's item: that selection is no
    // request to switch.
    BOOL m_bSelectingItem = FALSE;

    DECLARE_MESSAGE_MAP()
};
