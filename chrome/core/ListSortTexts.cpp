#include "chrome/core/ListSortTexts.h"

#include <cstring>

CListSortTexts::CListSortTexts(int bAscending, int nRows) : m_bAscending(bAscending)
{
    // The code page's case mapping, asked once per byte value rather than
    // once per byte compared.
    const CCodePageHooks& hooks = GetCodePageHooks();
    for (int c = 0; c < 256; c++) {
        m_lower[c] = hooks.ToLower((unsigned char)c);
        m_lead[c] = c != 0 && hooks.IsLeadByte((unsigned char)c);
    }
    size_t nExpected = nRows > 0 ? (size_t)nRows : 0;
    m_nDirectLimit = (DWORD_PTR)(4 * nExpected + 1024);
    m_chars.reserve(nExpected * 32 + 1);
    m_chars += '\0';
    m_empty.offset = 0;
}

const CListSortTexts::Entry& CListSortTexts::Find(DWORD_PTR dwData) const
{
    if (dwData < m_nDirectLimit) {
        if (dwData < m_direct.size() && m_direct[dwData].offset != kAbsent)
            return m_direct[dwData];
        return m_empty;
    }
    auto it = m_index.find(dwData);
    return it == m_index.end() ? m_empty : it->second;
}

void CListSortTexts::Add(DWORD_PTR dwData, LPCTSTR pszText)
{
    Entry* pEntry;
    if (dwData < m_nDirectLimit) {
        if (dwData >= m_direct.size())
            m_direct.resize((size_t)dwData + 1);
        pEntry = &m_direct[dwData];
    } else {
        pEntry = &m_index[dwData];
    }
    if (pEntry->offset != kAbsent)
        return;  // the first row with this value keeps its text
    pEntry->offset = m_chars.size();
    // Folded as CompareNoCase folds: single-byte characters to lower case, a
    // two-byte character's bytes as they are.
    const unsigned char* p = (const unsigned char*)(pszText ? pszText : "");
    while (*p) {
        if (m_lead[*p] && p[1]) {
            m_chars += (char)*p++;
            m_chars += (char)*p++;
        } else {
            m_chars += (char)m_lower[*p++];
        }
    }
    m_chars += '\0';
    // Big-endian, padded with zeros: numbers compare as the bytes would.
    const unsigned char* folded = (const unsigned char*)m_chars.data() + pEntry->offset;
    uint64_t prefix = 0;
    bool bEnded = false;
    for (int i = 0; i < 8; i++) {
        bEnded = bEnded || folded[i] == 0;
        prefix = (prefix << 8) | (bEnded ? 0 : folded[i]);
    }
    pEntry->prefix = prefix;
}

int CListSortTexts::Compare(DWORD_PTR dwData1, DWORD_PTR dwData2) const
{
    const Entry& a = Find(dwData1);
    const Entry& b = Find(dwData2);
    int n;
    if (a.prefix != b.prefix) {
        n = a.prefix < b.prefix ? -1 : 1;
    } else {
        n = strcmp(m_chars.data() + a.offset, m_chars.data() + b.offset);
        n = (n > 0) - (n < 0);
    }
    return m_bAscending ? n : -n;
}
