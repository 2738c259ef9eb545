#include "chrome/core/ListSortTexts.h"

CListSortTexts::CListSortTexts(int bAscending, int nRows) : m_bAscending(bAscending)
{
    if (nRows > 0) {
        m_index.reserve((size_t)nRows);
        m_texts.reserve((size_t)nRows);
    }
}

void CListSortTexts::Add(DWORD_PTR dwData, const CString& text)
{
    if (m_index.emplace(dwData, m_texts.size()).second)
        m_texts.push_back(text);
}

const CString& CListSortTexts::TextOf(DWORD_PTR dwData) const
{
    auto it = m_index.find(dwData);
    return it == m_index.end() ? m_strNone : m_texts[it->second];
}

int CListSortTexts::Compare(DWORD_PTR dwData1, DWORD_PTR dwData2) const
{
    int n = TextOf(dwData1).CompareNoCase(TextOf(dwData2));
    return m_bAscending ? n : -n;
}
