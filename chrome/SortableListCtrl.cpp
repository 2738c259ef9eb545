#include "chrome/SortableListCtrl.h"

#include "chrome/core/ListSortTexts.h"
#include "win/Gdi.h"

#include <cstring>
#include <vector>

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
    CListSortTexts texts(m_bSortAscending, GetItemCount());
    ReadSortTexts(texts);
    SortItems(CompareItems, (DWORD_PTR)&texts);
}

void CSortableListCtrl::ReadSortTexts(CListSortTexts& texts)
{
    // Each row's item data and text before the rows move: for the first
    // column in one message; a subitem's text comes apart from the item's
    // data, which belongs to the item. A text that fills the buffer is read
    // again with a larger one, so no text is cut. The reads go straight to
    // the control's own procedure: thousands of them pass no message map.
    std::vector<TCHAR> buf(260);
    int nCount = GetItemCount();
    for (int i = 0; i < nCount; i++) {
        LPARAM lParam = 0;
        if (m_nSortColumn != 0) {
            LVITEMA data = {};
            data.mask = LVIF_PARAM;
            data.iItem = i;
            DefWindowProc(LVM_GETITEMA, 0, (LPARAM)&data);
            lParam = data.lParam;
        }
        for (;;) {
            const int nMax = (int)buf.size() - 1;
            buf[0] = '\0';
            buf[nMax] = '\0';
            LVITEMA item = {};
            item.mask = m_nSortColumn == 0 ? LVIF_TEXT | LVIF_PARAM : LVIF_TEXT;
            item.iItem = i;
            item.iSubItem = m_nSortColumn;
            item.pszText = buf.data();
            item.cchTextMax = nMax;
            DefWindowProc(m_nSortColumn == 0 ? LVM_GETITEMA : LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&item);
            if (m_nSortColumn == 0)
                lParam = item.lParam;
            if (item.pszText != buf.data()) {
                // A callback item may answer with a pointer of its own.
                texts.Add((DWORD_PTR)lParam, item.pszText == LPSTR_TEXTCALLBACKA ? "" : item.pszText);
                break;
            }
            if ((int)strnlen(buf.data(), (size_t)nMax) < nMax - 2) {
                texts.Add((DWORD_PTR)lParam, buf.data());
                break;
            }
            buf.assign(buf.size() * 2, '\0');
        }
    }
}
