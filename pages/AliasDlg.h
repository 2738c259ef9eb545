// CAliasDlg: the URL aliases as rows, inserted, edited and deleted one at a
// time through CInputAliasDlg; OK puts the rows back into the map it was
// given (the caller writes section "Alias").
// CInputAliasDlg: one alias and its address.
#pragma once

#include "base/Collections.h"
#include "win/Controls.h"
#include "win/Dialog.h"
#include "win/ListCtrl.h"

#include <utility>
#include <vector>

class CInputAliasDlg : public CDialog {
    DECLARE_DYNAMIC(CInputAliasDlg)
public:
    explicit CInputAliasDlg(CWnd* pParent = nullptr);

    CString m_strAlias;
    CString m_strUrl;
    CEdit m_edtUrl;

    // The alias trimmed at both ends and the address without leading white
    // space, into the two texts; FALSE when either is then empty.
    BOOL GetEntry(CString& strAlias, CString& strUrl) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CAliasDlg : public CDialog {
    DECLARE_DYNAMIC(CAliasDlg)
public:
    explicit CAliasDlg(CMapStringToString* pMap, CWnd* pParent = nullptr);

    CListCtrl m_wndList;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnInsert();
    afx_msg void OnEdit();
    afx_msg void OnDelete();

    DECLARE_MESSAGE_MAP()

private:
    int GetSelectedRow() const;
    void AddRow(const CString& strAlias, const CString& strUrl);
    void SelectRow(int nRow);

    CMapStringToString* m_pMap;
    // The rows as edited; the list only shows them, so a long address is
    // never cut to what a list row holds.
    std::vector<std::pair<CString, CString>> m_rows;
};
