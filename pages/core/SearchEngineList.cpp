#include "pages/core/SearchEngineList.h"

// Reading SearchEngine.ini comes with the engines' own settings dialog and
// menus; until then the list stays as it is (empty at start-up), and the
// file, written only by that dialog, is left alone.
void CSearchEngineList::Load() {}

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
        if (!m_entries.GetAt(i)->strIcon.IsEmpty() && n-- == 0)
            return (int)i;
    }
    return -1;
}
