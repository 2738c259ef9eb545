/*
 * Holds a page's links as heap entries that the list deletes itself, and works out tick patterns,
 * copied text and whether a link may be opened. Apart from the list, the functions keep no state:
 * each result comes from the arguments.
 */
#include "pages/core/LinkList.h"

#include "pages/core/PageRules.h"

#include <cstring>

CLinkList::~CLinkList()
{
    RemoveAll();
}

void CLinkList::RemoveAll()
{
    for (LinkListEntry* p : m_entries)
        delete p;
    m_entries.clear();
}

void CLinkList::Add(const CString& strName, const CString& strUrl)
{
    m_entries.push_back(new LinkListEntry{strName, strUrl});
}

CString LinkListShownName(const CString& strInner)
{
    CString s = strInner;
    // Trimming comes first, because the replacements turn line breaks into visible characters that
    // a later trim would keep.
    s.Trim();
    s.Replace("\n", "\\n");
    s.Replace("\r", "\\r");
    s.Replace("\"", "\\\"");
    s.Replace("'", "\\'");
    return s;
}

bool LinkListMatches(const CString& strText, const CString& strFilter)
{
    return strFilter.IsEmpty() || strText.Find(strFilter) >= 0;
}

std::vector<int> LinkListTicks(LinkTick kind, int nRows, int nSelected)
{
    if (nRows < 0)
        nRows = 0;
    // A selection beyond the last row counts as none. Previous then leaves each row as it is,
    // while Next ticks them all, since i >= -1 holds from row 0 on.
    if (nSelected >= nRows)
        nSelected = -1;
    std::vector<int> ticks((size_t)nRows, -1);
    for (int i = 0; i < nRows; i++) {
        int& t = ticks[(size_t)i];
        switch (kind) {
        case LinkTick::All: t = 1; break;
        case LinkTick::None: t = 0; break;
        case LinkTick::Previous: t = nSelected >= 0 && i <= nSelected ? 1 : -1; break;
        case LinkTick::Next: t = i >= nSelected ? 1 : -1; break;
        // Rows count from 1 for the user, so index 0 is odd: four rows give 1, 0, 1, 0.
        case LinkTick::Odd: t = i % 2 == 0 ? 1 : 0; break;
        case LinkTick::Even: t = i % 2 == 1 ? 1 : 0; break;
        }
    }
    return ticks;
}

namespace {

CString RowText(const LinkListRow& row, bool bWithNames)
{
    return bWithNames ? row.strName + "          " + row.strUrl : row.strUrl;
}

} // namespace

CString LinkListCopyText(const std::vector<LinkListRow>& ticked, const LinkListRow* pSelected, bool bWithNames)
{
    CString text;
    for (const LinkListRow& row : ticked)
        text += RowText(row, bWithNames) + "\r\n";
    // The selected row matters only when nothing is ticked; otherwise pSelected is ignored.
    if (ticked.empty() && pSelected)
        text = RowText(*pSelected, bWithNames);
    return text;
}

namespace {

bool StartsWithNoCase(const CString& text, const char* prefix)
{
    CString head = text.Left((int)strlen(prefix));
    return head.CompareNoCase(prefix) == 0;
}

} // namespace

bool LinkListMayOpen(const CString& strPageUrl, const CString& strLink)
{
    if (IsLocalPageAddress(strPageUrl))
        return true;
    // The tests look at how the address begins, so they need the cleaned form rather than the raw
    // link.
    CString s = CleanOpenAddress(strLink);
    // The opening code expands "%...%" and ".\" before it asks the shell.
    return !(StartsWithNoCase(s, "file:") || StartsWith(s, "\\\\") ||
             StartsWithNoCase(s, "shell:") || IsDrivePath(s) || StartsWith(s, "%") || StartsWith(s, ".\\"));
}
