// "Auto Sort Save": picks or makes the category folder below the sorted-save
// root that a sorted Auto Save writes the page into, and lets the user adjust
// the file name. The caller sets the fields, runs it and reads them back
// after IDOK.
#pragma once

#include "base/CString.h"
#include "win/Dialog.h"
#include "win/ListCtrl.h"

#include <vector>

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

    afx_msg void OnAutoSave();
    afx_msg void OnNew();
    afx_msg void OnRename();
    afx_msg void OnOpen();
    afx_msg void OnSortByDate();
    afx_msg void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnNameByTitle();
    afx_msg void OnShowDialog();

    // Selects the row of the name, appending it and making its folder when
    // no row matches; FALSE (the user told) when the folder cannot be made.
    BOOL AddFolder(CString strName);
    void NameFromUrl();
    void NameFromTitle();

private:
    CListCtrl m_wndList;
    // The file-name stem of m_strUrl, made on the first rebuild from the address.
    CString m_strUrlStem;
    BOOL m_bUrlIsStem = FALSE;

    CString Root() const;
    std::vector<CString> RowTexts() const;
    int SelectedRow() const;
    void SelectRow(int nRow);
    // The typed name made fit for a folder; FALSE when cancelled or nothing is left.
    BOOL AskFolderName(const CString& strPreset, CString& strName);
    void EndWithCategory(const CString& strCategory);

    DECLARE_MESSAGE_MAP()
};
