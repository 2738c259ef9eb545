// The "Popup Filter" and "Content Filter" pages: each filter list and its
// exception list as editable one-column lists, and the filter's option
// boxes. The lists come from the main frame when a page opens and go back
// to it, and to Filter.ini, from the page's OK handler.
#pragma once

#include "options/OptionsDlg.h"
#include "options/core/LabelEditEnding.h"
#include "win/ListCtrl.h"

#include <vector>

// The list editing both pages share: Insert, Edit and Delete on one list,
// and the label edit of either list, whose Esc keeps the item's old text.
class CFilterListEditing {
public:
    // A new "http://www." item at the end, its label edit started.
    static void Insert(CListCtrl& list);
    // The label edit of the selected item, if there is one.
    static void Edit(CListCtrl& list);
    // The selected item goes; the one that takes its place is selected.
    static void Delete(CListCtrl& list);

    static void Fill(CListCtrl& list, const std::vector<CString>& entries);
    // The items' texts in list order.
    static std::vector<CString> Texts(const CListCtrl& list);

    void OnBeginLabelEdit(LRESULT* pResult);
    void OnEndLabelEdit(CListCtrl& list, NMHDR* pNMHDR, LRESULT* pResult);
    // TRUE when the message was a key for the active label edit of one of
    // the lists and has been handed to it.
    BOOL PreTranslateMessage(MSG* pMsg, const CListCtrl& list1, const CListCtrl& list2);

private:
    CLabelEditEnding m_ending;
};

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
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // Check boxes 1222, 1127 and 1000, then the lists as box 1000 shows.
    void EnablePopupOptions(BOOL bEnable);
    // Both lists, their buttons and the exception list's label.
    void EnableListControls(BOOL bEnable);

    afx_msg void OnInsertFilter();
    afx_msg void OnEditFilter();
    afx_msg void OnDeleteFilter();
    afx_msg void OnInsertUnFilter();
    afx_msg void OnEditUnFilter();
    afx_msg void OnDeleteUnFilter();
    afx_msg void OnDblClkFilter(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDblClkUnFilter(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEditFilter(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEditUnFilter(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnKillPop();
    afx_msg void OnKillListWin();
    afx_msg LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);

    CFilterListEditing m_editing;
    // The slider shows 80..160 only: a value read outside that range stays
    // as it was unless the user moves the slider.
    BOOL m_bBoundMoved = FALSE;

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
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void EnableListControls(BOOL bEnable);

    afx_msg void OnInsertFilter();
    afx_msg void OnEditFilter();
    afx_msg void OnDeleteFilter();
    afx_msg void OnInsertUnFilter();
    afx_msg void OnEditUnFilter();
    afx_msg void OnDeleteUnFilter();
    afx_msg void OnDblClkFilter(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDblClkUnFilter(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEditFilter(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEditUnFilter(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnUseUrlFilter();

    CFilterListEditing m_editing;

    DECLARE_MESSAGE_MAP()
};
