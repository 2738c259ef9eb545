#include "chrome/SortableListCtrl.h"

#include "chrome/core/ListSortTexts.h"
#include "win/Gdi.h"

IMPLEMENT_DYNAMIC(CSortableListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CSortableListCtrl, CListCtrl)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
END_MESSAGE_MAP()

CSortableListCtrl::CSortableListCtrl() : m_nSortColumn(0), m_bSortAscending(0) {}

void CSortableListCtrl::RenumberItemData()
{
    int nCount = GetItemCount();
    for (int i = 0; i < nCount; i++)
        SetItemData(i, (DWORD_PTR)i);
}

int CSortableListCtrl::FindItemByData(DWORD_PTR dwData) const
{
    LVFINDINFOA info = {};
    info.flags = LVFI_PARAM;
    info.lParam = (LPARAM)dwData;
    return (int)::SendMessageA(m_hWnd, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&info);
}

int CALLBACK CSortableListCtrl::CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    const CListSortTexts* pTexts = reinterpret_cast<const CListSortTexts*>(lParamSort);
    return pTexts->Compare((DWORD_PTR)lParam1, (DWORD_PTR)lParam2);
}

void CSortableListCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMLISTVIEW* pInfo = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    if (pInfo->iSubItem == m_nSortColumn) {
        m_bSortAscending = !m_bSortAscending;
    } else {
        m_nSortColumn = pInfo->iSubItem;
        m_bSortAscending = 1;
    }
    *pResult = 0;

    CWaitCursor wait;
    // Each row's text is read once, by item data, before the rows move.
    int nCount = GetItemCount();
    CListSortTexts texts(m_bSortAscending, nCount);
    for (int i = 0; i < nCount; i++)
        texts.Add(GetItemData(i), GetItemText(i, m_nSortColumn));
    SortItems(CompareItems, (DWORD_PTR)&texts);
}
