// The links of one page as the link list shows them, and the rules of the
// link list window that need no window: the shown text of a link, the
// filters, the tick patterns of its toolbar, the text it copies and which
// links it may open.
#pragma once

#include "base/CString.h"

#include <vector>

// One link: the anchor's text and its address.
struct LinkListEntry {
    CString m_strName;
    CString m_strUrl;
};

// The links of a page in document order; owns its entries.
class CLinkList {
public:
    CLinkList() = default;
    CLinkList(const CLinkList&) = delete;
    CLinkList& operator=(const CLinkList&) = delete;
    virtual ~CLinkList();

    void RemoveAll();
    void Add(const CString& strName, const CString& strUrl);
    int GetSize() const { return (int)m_entries.size(); }
    const LinkListEntry* GetAt(int i) const { return m_entries[(size_t)i]; }

    // The address of the page the links were taken from.
    CString m_strPageUrl;

private:
    std::vector<LinkListEntry*> m_entries;
};

// An anchor's inner text as a row shows it: trimmed, its line breaks,
// quotes and apostrophes written with a backslash.
CString LinkListShownName(const CString& strInner);

// The filter keeps a text that contains it, case by case; an empty filter keeps all.
bool LinkListMatches(const CString& strText, const CString& strFilter);

// The toolbar's tick patterns.
enum class LinkTick { All, None, Previous, Next, Odd, Even };
// What a pattern does to each of nRows rows with row nSelected selected
// (-1: none): 1 ticks, 0 clears, -1 leaves the row as it is.
std::vector<int> LinkListTicks(LinkTick kind, int nRows, int nSelected);

// "Copy URL": each row its address after its name and ten blanks when
// bWithNames; ticked rows end in CR LF, a lone selected row does not.
struct LinkListRow {
    CString strName;
    CString strUrl;
};
CString LinkListCopyText(const std::vector<LinkListRow>& ticked, const LinkListRow* pSelected, bool bWithNames);

// A link of a page that is not the user's own (a web page) never names a
// local file, folder, share or shell folder the program would open: those
// would go to the shell, not to a page.
bool LinkListMayOpen(const CString& strPageUrl, const CString& strLink);
