/*
 * Owns the search engine entries through raw pointers and finds them by name or by place among
 * those with an icon. Add takes an entry over and RemoveAll, which the destructor also calls,
 * deletes them all, so pointers from GetAt must not outlive it.
 */
#include "pages/core/SearchEngineList.h"

#include "pages/core/SearchRules.h"

void CSearchEngineList::LoadFile(LPCTSTR lpszFile)
{
    for (const SearchEngineEntry& e : ReadSearchEngineFile(lpszFile))
        Add(new SearchEngineEntry(e));
}

void CSearchEngineList::RemoveAll()
{
    for (INT_PTR i = 0; i < m_entries.GetSize(); i++)
        delete m_entries.GetAt(i);
    m_entries.RemoveAll();
    m_nIconCount = 0;
}

void CSearchEngineList::Add(SearchEngineEntry* pEntry)
{
    m_entries.Add(pEntry);
    if (!pEntry->strIcon.IsEmpty())
        m_nIconCount++;
}

int CSearchEngineList::FindByName(LPCTSTR name, CString& url) const
{
    for (INT_PTR i = 0; i < m_entries.GetSize(); i++) {
        if (m_entries.GetAt(i)->strName == name) {
            url = m_entries.GetAt(i)->strUrl;
            return (int)i;
        }
    }
    return -1;
}

int CSearchEngineList::FindIconEngine(int n) const
{
    if (n < 0)
        return -1;
    for (INT_PTR i = 0; i < m_entries.GetSize(); i++) {
        // n drops only at engines with an icon: with icons at 0, 2 and 5, n = 1 gives 2.
        if (!m_entries.GetAt(i)->strIcon.IsEmpty() && n-- == 0)
            return (int)i;
    }
    return -1;
}

int CSearchEngineList::GetIconButtonCount() const
{
    int n = 0;
    for (INT_PTR i = 0; i < m_entries.GetSize() && i < kSearchEngineCommandCount; i++) {
        if (!m_entries.GetAt(i)->strIcon.IsEmpty())
            n++;
    }
    return n;
}
