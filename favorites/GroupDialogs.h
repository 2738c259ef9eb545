// The group dialogs: one member's details (CGroupUrlDlg), the group manager
// (CGroupDlg) and saving the open pages as a group (CGroupSelectDlg).
#pragma once

#include "base/CString.h"
#include "favorites/core/GroupDialogRules.h"
#include "win/Controls.h"
#include "win/Dialog.h"
#include "win/ListCtrl.h"

#include <vector>

class CImageList;

// One member: its name, address, whether it opens with its group and its
// download-control value (-1: none). The caller sets the fields, runs it
// and reads them back after IDOK.
class CGroupUrlDlg : public CDialog {
    DECLARE_DYNAMIC(CGroupUrlDlg)
public:
    explicit CGroupUrlDlg(CWnd* pParent = nullptr);

    int m_nDownloadFlags = -1;      // -1: no special download control
    BOOL m_bNameRequired = FALSE;   // OK needs a name (Add To Group)
    CButton m_btnSpecial;
    CEdit m_edtName;
    CEdit m_edtUrl;
    CButton m_btnOK;
    CString m_strName;
    CString m_strUrl;
    BOOL m_bSelected = TRUE;        // opened with its group

    INT_PTR DoModal() override;

    // Answers in the user's place when set (tests of the callers): may change
    // the fields, returns IDOK or IDCANCEL; the window is not made.
    static INT_PTR (*s_pfnAnswer)(CGroupUrlDlg& dlg);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnChangeName();
    afx_msg void OnChangeUrl();
    afx_msg void OnUseSpecialDownloadControl();

    DECLARE_MESSAGE_MAP()

private:
    void UpdateOkButton();
};

// The open pages with check boxes; OK appends the checked ones to the
// group named in the combo box, a new or an existing one.
class CGroupSelectDlg : public CDialog {
    DECLARE_DYNAMIC(CGroupSelectDlg)
public:
    explicit CGroupSelectDlg(CWnd* pParent = nullptr);

    CComboBox m_wndName;
    CListCtrl m_wndList;

    // "blank1", "blank2", ...: the first that no row of the list has.
    void MakeBlankName(CString& strName);

    // The clock Get Time reads; tests set their own.
    static GroupClock (*s_pfnClock)();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnGetTime();
    afx_msg void OnSelectAll();
    afx_msg void OnSelectNone();
    afx_msg void OnEdit();
    afx_msg void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMoveItem(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()
};

// The groups and the members of the group shown; rename, create, delete,
// the start-up group, member edits and member drags to another group.
class CGroupDlg : public CDialog {
    DECLARE_DYNAMIC(CGroupDlg)
public:
    explicit CGroupDlg(CWnd* pParent = nullptr);
    ~CGroupDlg() override;

    BOOL m_bInInit = FALSE;
    CString m_strStartGroup;
    int m_nCurrentGroup = -1;       // the row whose members are shown
    CButton m_btnCloseAll;          // 1223
    CButton m_btnShowMember;        // 1222
    CButton m_btnMemberInsert;
    CListCtrl m_wndMembers;
    CListCtrl m_wndGroups;
    CImageList* m_pDragImage = nullptr;
    BOOL m_bDragging = FALSE;
    int m_nDragItem = -1;
    int m_nDropTarget = -1;
    CWnd* m_pDropWnd = nullptr;

    // Shows the members of group row nRow (-1: none), saving the shown group first.
    void SelectGroup(int nRow);
    // Writes the member rows into group row nRow's file.
    void SaveGroup(int nRow);
    // "blank1", "blank2", ...: the first that no member row has.
    void MakeBlankName(CString& strName);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnGroupItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnGroupEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMemberBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMemberDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnNewGroup();
    afx_msg void OnDeleteGroup();
    afx_msg void OnMemberInsert();
    afx_msg void OnMemberDelete();
    afx_msg void OnMemberEdit();
    afx_msg void OnMoveItem(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    CString GroupFile(int nRow) const;
    // The user checked or unchecked a group's box: at most one stays checked.
    void OnStartUpCheckChanged(int nRow, BOOL bChecked);
    BOOL m_bSyncingChecks = FALSE;
    void EndDrag();
    void DeleteMemberRow(int nRow);
};
