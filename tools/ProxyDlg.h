// The proxy dialogs: "Set Proxy" (CProxyDlg) edits every category and proxy
// on a copy of the main frame's list and chooses the proxy and web proxy in
// use; "Proxy Item" (CProxyInfoDlg) edits one proxy; "Input Proxy Category"
// (CSelectProxyDlg) picks the category a text file goes into or comes from.
#pragma once

#include "base/CString.h"
#include "tools/core/ProxyList.h"
#include "win/Controls.h"
#include "win/Dialog.h"
#include "win/ListCtrl.h"

class CImageList;

// One proxy: name, address and speed (0-5). The caller sets the fields,
// runs it and reads them back after IDOK.
class CProxyInfoDlg : public CDialog {
    DECLARE_DYNAMIC(CProxyInfoDlg)
public:
    explicit CProxyInfoDlg(CWnd* pParent = nullptr);

    CString m_strName;
    CString m_strUrl;
    int m_nSpeed = 3;

    INT_PTR DoModal() override;
    // Answers in the user's place when set (tests of the callers): may change
    // the fields, returns IDOK or IDCANCEL; the window is not made.
    static INT_PTR (*s_pfnAnswer)(CProxyInfoDlg& dlg);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// The proxy-server categories of the main frame's list in a combo box in
// which a new name may be typed.
class CSelectProxyDlg : public CDialog {
    DECLARE_DYNAMIC(CSelectProxyDlg)
public:
    explicit CSelectProxyDlg(CWnd* pParent = nullptr);

    BOOL m_bExport = FALSE;    // "Clean Category" is then disabled
    CString m_strName;         // the combo's text
    int m_nIndex = -1;         // the chosen row, -1 when a name was typed
    BOOL m_bClean = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CProxyDlg : public CDialog {
    DECLARE_DYNAMIC(CProxyDlg)
public:
    explicit CProxyDlg(CWnd* pParent = nullptr);
    ~CProxyDlg() override;

    CString m_strProxy;            // the proxy in use
    int m_nProxyCategory = 2;      // the category holding it; set by the caller
    CString m_strWebProxy;         // the web proxy in use
    int m_nShownCategory = -1;
    BOOL m_bEnableProxy = FALSE;
    BOOL m_bEnableWebProxy = FALSE;
    CProxyList* m_pList = nullptr; // the working copy, made on opening

    CListCtrl m_wndCategories;
    CListCtrl m_wndProxies;

    CImageList* m_pDragImage = nullptr;
    BOOL m_bDragging = FALSE;
    int m_nDragItem = -1;
    int m_nDropTarget = -1;
    CWnd* m_pDropWnd = nullptr;
    BOOL m_bSkipCategoryChange = FALSE;

    // Fills the proxy list for category nIndex.
    void ShowCategory(int nIndex);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnInsertProxy();
    afx_msg void OnDeleteProxy();
    afx_msg void OnEditProxy();
    afx_msg void OnDblClkProxy(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEditProxy(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEditCategory(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMoveProxy(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMoveCategory(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnCategoryItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnProxyItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnNewCategory();
    afx_msg void OnDeleteCategory();
    afx_msg void OnChangeByPass();
    afx_msg void OnBeginDragProxy(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    CImageList* m_pCategoryImages = nullptr;
    BOOL m_bFilling = FALSE;
    CProxyCategory* ShownCategory() const;
    int InsertProxyRow(int nRow, const ProxyItem& item);
    void SelectProxyRow(int nRow);
    void SelectCategoryRow(int nRow);
    void DeleteProxyRow(int nRow);
    void EndDrag();
};

// The text of speed nSpeed (0-5) as the lists show it.
CString ProxySpeedText(int nSpeed);

// The file box of proxy import (bOpen TRUE) and export: TRUE with a chosen
// path. Tests put their own.
extern BOOL (*g_pfnChooseProxyFile)(BOOL bOpen, CWnd* pOwner, CString& strPath);
