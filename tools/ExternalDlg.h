// "Set External Toolbar": the user's list of external tools, edited on a
// copy that OK hands back to the main frame.
#pragma once

#include "tools/core/ExternalTools.h"
#include "win/Controls.h"
#include "win/Dialog.h"
#include "win/ListCtrl.h"

class CExternalDlg : public CDialog {
    DECLARE_DYNAMIC(CExternalDlg)
public:
    explicit CExternalDlg(CWnd* pParent = nullptr);

    CExternalToolList m_listTools;
    CListCtrl m_wndList;

    // The file and folder pickers; tests put their own. TRUE with a choice.
    static BOOL (*s_pfnBrowseFile)(CWnd* pOwner, LPCTSTR lpszFilter, CString& strPath);
    static BOOL (*s_pfnBrowseFolder)(CWnd* pOwner, CString& strFolder);

    // A chosen file into the Name and Command edits.
    void SetCommandPath(const CString& strPath);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnInsert();
    afx_msg void OnUpdate();
    afx_msg void OnDelete();
    afx_msg void OnClean();
    afx_msg void OnAutoRun();
    afx_msg void OnBrowseCommand();
    afx_msg void OnBrowsePath();
    afx_msg void OnImportPlugin();
    afx_msg void OnMoveItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDblClkList(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bFilling = FALSE;
    int SelectedRow() const;
    void ShowRow(int nRow);
    int InsertRow(int nRow, const CString& strName, const CString& strCommand, BOOL bCheck);
    CString EditText(int nId) const;
    BOOL IsChecked(int nId) const;
};
