/*
 * Edits the rows of a list in memory while keeping the selected index and the changed flag in step
 * with them. Adding, checking and selecting leave the flag alone; only a removal or a different
 * text sets it, and nothing resets it. Row numbers out of range are ignored or mean no selection.
 */
#include "options/core/DeleteList.h"

void CDeleteList::Add(const CString& strText)
{
    m_rows.push_back({strText, false});
}

void CDeleteList::SetChecked(int nRow, bool bChecked)
{
    if (nRow >= 0 && nRow < GetCount())
        m_rows[(size_t)nRow].bChecked = bChecked;
}

void CDeleteList::Select(int nRow)
{
    m_nSelected = nRow >= 0 && nRow < GetCount() ? nRow : -1;
}

void CDeleteList::DeleteChecked()
{
    for (int i = GetCount() - 1; i >= 0; i--) {
        if (!m_rows[(size_t)i].bChecked)
            continue;
        m_rows.erase(m_rows.begin() + i);
        m_bChanged = true;
        // With rows 1 and 3 checked and row 2 selected, removing 3 leaves the selection at 2 and
        // removing 1 shifts it to 1, still the same text.
        if (m_nSelected == i)
            m_nSelected = -1;
        else if (m_nSelected > i)
            m_nSelected--;
    }
}

bool CDeleteList::DeleteCurrent()
{
    if (m_nSelected < 0 || m_nSelected >= GetCount())
        return false;
    m_rows.erase(m_rows.begin() + m_nSelected);
    m_bChanged = true;
    if (m_nSelected >= GetCount())
        m_nSelected = -1;
    return true;
}

void CDeleteList::DeleteAll()
{
    if (!m_rows.empty())
        m_bChanged = true;
    m_rows.clear();
    m_nSelected = -1;
}

bool CDeleteList::EditCurrent(const CString& strText)
{
    if (m_nSelected < 0 || m_nSelected >= GetCount())
        return false;
    CString& strRow = m_rows[(size_t)m_nSelected].strText;
    if (strRow != strText) {
        strRow = strText;
        m_bChanged = true;
    }
    return true;
}

std::vector<CString> CDeleteList::TextsToKeep() const
{
    std::vector<CString> texts;
    for (const DeleteListRow& row : m_rows) {
        if (!row.strText.IsEmpty())
            texts.push_back(row.strText);
    }
    return texts;
}
