// CSortableListCtrl: a report list that sorts by a column's text when its
// header is clicked, and reverses the order on a second click.
//
// Rows are told apart by their item data, which the owner keeps unique
// (RenumberItemData after filling or editing). Rows that share a value sort
// by the text of the first of them.
#pragma once

#include "win/ListCtrl.h"

class CListSortTexts;

class CSortableListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CSortableListCtrl)
public:
    CSortableListCtrl();

    // Every row's item data becomes its row index.
    void RenumberItemData();
    // The first row whose item data is dwData; -1 when none.
    int FindItemByData(DWORD_PTR dwData) const;

    // The sort callback: lParamSort is the CListSortTexts the click read
    // from the list; the list itself is not asked while it sorts.
    static int CALLBACK CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

protected:
    afx_msg void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);

    // The sort column's text of every row, by item data.
    void ReadSortTexts(CListSortTexts& texts);

    int m_nSortColumn;
    int m_bSortAscending;

    DECLARE_MESSAGE_MAP()
};
