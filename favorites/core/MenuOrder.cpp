/*
 * Converts the stored menu order of a favorites folder between its byte value and CMenuOrder,
 * arranges a folder listing by it, and places the column breaks of long menus. LoadBytes fills the
 * entries and an index from position to entry, which OrderFavoriteItems follows; what the order
 * does not name comes after, sorted. SaveBytes replaces that index with its own sorted one, so an
 * order that was just saved no longer lists by position. The read helpers take a bound and move
 * the pointer only on success, while the write helpers rely on the buffer size SaveBytes works out
 * first.
 */
#include "favorites/core/MenuOrder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

const char* CMenuOrder::s_pszBaseKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Favorites\\";

int MenuOrderCompareBytes(const char* a, const char* b)
{
    // A missing name compares as an empty one, so entries without a long name can be sorted too.
    return std::strcmp(a ? a : "", b ? b : "");
}

int MenuOrderCompareNoCase(const char* a, const char* b)
{
    const CCodePageHooks& hooks = GetCodePageHooks();
    // Unsigned bytes keep characters above 127 from becoming negative values in ToLower and in the
    // difference returned.
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; pa++, pb++) {
        int ca = hooks.ToLower(*pa);
        int cb = hooks.ToLower(*pb);
        if (ca != cb || !ca)
            return ca - cb;
    }
}

namespace {

char* HeapCopy(const char* psz, size_t cch)
{
    // Failure gives NULL instead of an exception. The copy is released with delete[], as the
    // entry's destructor does.
    char* pCopy = new (std::nothrow) char[cch + 1];
    if (!pCopy)
        return nullptr;
    std::memcpy(pCopy, psz, cch);
    pCopy[cch] = '\0';
    return pCopy;
}

size_t Remaining(const BYTE* p, const BYTE* pBound)
{
    // A NULL bound means no limit, expressed as the largest size_t; a pointer at or past the bound
    // has nothing left.
    return pBound ? (p < pBound ? (size_t)(pBound - p) : 0) : (size_t)-1;
}

size_t NameLength(const char* psz)
{
    return psz ? std::strlen(psz) : 0;
}

} // namespace

MenuOrderEntry::~MenuOrderEntry()
{
    delete[] pszLongName;
    delete[] pszShortName;
}

void SetMenuOrderName(char*& pszName, const char* pszValue)
{
    // The old name is freed before the new one is copied, so pszValue must not point into pszName.
    // An empty value is stored as NULL.
    delete[] pszName;
    pszName = (pszValue && *pszValue) ? HeapCopy(pszValue, std::strlen(pszValue)) : nullptr;
}

DWORD MenuOrderReadDword(const BYTE*& p, const BYTE* pBound)
{
    // Too few bytes give 0 and leave p in place, so the caller cannot tell this from a stored 0.
    if (Remaining(p, pBound) < 4)
        return 0;
    DWORD dw = (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
    p += 4;
    return dw;
}

WORD MenuOrderReadWord(const BYTE*& p, const BYTE* pBound)
{
    if (Remaining(p, pBound) < 2)
        return 0;
    WORD w = (WORD)(p[0] | (p[1] << 8));
    p += 2;
    return w;
}

char* MenuOrderReadString(const BYTE*& p, const BYTE* pBound)
{
    size_t cbLeft = Remaining(p, pBound);
    if (cbLeft == 0 || *p == 0)
        return nullptr;
    // The search for the terminator stays within the bound. Without a bound the string's own
    // length is the limit, as the largest size_t is no usable length for memchr.
    const void* pEnd = std::memchr(p, 0, cbLeft == (size_t)-1 ? std::strlen(reinterpret_cast<const char*>(p)) + 1
                                                             : cbLeft);
    if (!pEnd)
        return nullptr;
    size_t cch = (size_t)(static_cast<const BYTE*>(pEnd) - p);
    char* pszCopy = HeapCopy(reinterpret_cast<const char*>(p), cch);
    if (pszCopy)
        p += cch + 1;
    return pszCopy;
}

char* MenuOrderReadWideString(const BYTE*& p, const BYTE* pBound)
{
    // Reading goes through q, so that p stays put when the terminator is missing, the name is
    // empty or the conversion fails.
    const BYTE* q = p;
    std::vector<WCHAR> wide;
    for (;;) {
        if (Remaining(q, pBound) < 2)
            return nullptr;
        WCHAR ch = (WCHAR)(q[0] | (q[1] << 8));
        q += 2;
        if (!ch)
            break;
        wide.push_back(ch);
    }
    if (wide.empty())
        return nullptr;
    // The ANSI code page, as the files' own names are, so that a name with
    // accents matches the file it stands for.
    std::string ansi = WideToMultiByteString(wide.data(), (int)wide.size(), KV_CP_ACP);
    char* pszCopy = ansi.empty() ? nullptr : HeapCopy(ansi.data(), ansi.size());
    if (!pszCopy)
        return nullptr;
    // Zero bytes after the terminator are padding before the short name. Left in place, they would
    // make the short name read as empty.
    while (Remaining(q, pBound) > 0 && *q == 0)
        q++;
    p = q;
    return pszCopy;
}

void MenuOrderWriteWord(BYTE*& p, WORD w)
{
    p[0] = (BYTE)(w & 0xFF);
    p[1] = (BYTE)(w >> 8);
    p += 2;
}

void MenuOrderWriteDword(BYTE*& p, DWORD dw)
{
    for (int i = 0; i < 4; i++)
        p[i] = (BYTE)(dw >> (8 * i));
    p += 4;
}

void MenuOrderWriteString(BYTE*& p, const char* psz)
{
    // NULL writes nothing at all, not even a terminator. A caller that needs the terminator passes
    // "".
    if (!psz)
        return;
    size_t cb = std::strlen(psz) + 1;
    std::memcpy(p, psz, cb);
    p += cb;
}

// ---- CMenuOrder

CMenuOrder::~CMenuOrder()
{
    Clear();
}

void CMenuOrder::Clear()
{
    delete[] m_pEntries;
    m_pEntries = nullptr;
    delete[] m_pIndex;
    m_pIndex = nullptr;
    m_nCount = 0;
}

BOOL CMenuOrder::SetCount(int nCount)
{
    Clear();
    // No entries is a valid, empty order and counts as success.
    if (nCount <= 0)
        return TRUE;
    m_pEntries = new (std::nothrow) MenuOrderEntry[(size_t)nCount];
    // The index starts as zeros, so a position that no entry claims refers to entry 0.
    m_pIndex = new (std::nothrow) int[(size_t)nCount]();
    if (!m_pEntries || !m_pIndex) {
        Clear();
        return FALSE;
    }
    m_nCount = nCount;
    return TRUE;
}

CString CMenuOrder::KeyOf(LPCTSTR lpszRelativeFolder)
{
    CString strKey = CString(s_pszBaseKey) + (lpszRelativeFolder ? lpszRelativeFolder : "");
    // "" names the Favorites folder itself; a trailing backslash is optional.
    while (!strKey.IsEmpty() && strKey[strKey.GetLength() - 1] == '\\')
        strKey = strKey.Left(strKey.GetLength() - 1);
    return strKey;
}

BOOL CMenuOrder::LoadBytes(const BYTE* pData, size_t cb)
{
    Clear();
    if (!pData || cb < (size_t)kMenuOrderHeaderSize)
        return FALSE;
    const BYTE* pEnd = pData + cb;
    // The first 8 bytes are skipped unchecked; the total, a header number and the count follow, 4
    // bytes each, then the entries.
    const BYTE* p = pData + 8;
    m_nTotal = (int)MenuOrderReadDword(p, pEnd);
    m_nHeader = (int)MenuOrderReadDword(p, pEnd);
    int nCount = (int)MenuOrderReadDword(p, pEnd);
    // A count of 0x80000000 or more turns negative in the cast and is refused here too.
    if (nCount <= 0)
        return FALSE;
    // No more entries than the value can hold, whatever its count says.
    size_t nFit = (cb - kMenuOrderHeaderSize) / kMenuOrderEntryFixedSize;
    if ((size_t)nCount > nFit)
        nCount = (int)nFit;
    if (nCount <= 0 || !SetCount(nCount))
        return FALSE;

    int nRead = 0;
    for (int i = 0; i < m_nCount; i++) {
        const BYTE* pStart = p;
        DWORD dwLength = MenuOrderReadDword(p, pEnd);
        // An entry shorter than its own fields or running past the value
        // ends the reading: the rest of the value cannot be trusted.
        if (dwLength < (DWORD)kMenuOrderEntryFixedSize || dwLength > (size_t)(pEnd - pStart))
            break;
        // The fields are read up to the entry's own end, so a name without a terminator cannot run
        // on into the next entry.
        const BYTE* pEntryEnd = pStart + dwLength;
        MenuOrderEntry& e = m_pEntries[i];
        e.nLength = (int)dwLength;
        e.nPosition = (int)MenuOrderReadDword(p, pEntryEnd);
        e.wItemSize = MenuOrderReadWord(p, pEntryEnd);
        e.wType = MenuOrderReadWord(p, pEntryEnd);
        e.dwFileSize = MenuOrderReadDword(p, pEntryEnd);
        e.wDosDate = MenuOrderReadWord(p, pEntryEnd);
        e.wDosTime = MenuOrderReadWord(p, pEntryEnd);
        e.wAttributes = MenuOrderReadWord(p, pEntryEnd);
        if (e.wType & MENUORDER_TYPE_WIDE_NAME)
            e.pszLongName = MenuOrderReadWideString(p, pEntryEnd);
        else
            e.pszLongName = MenuOrderReadString(p, pEntryEnd);
        e.pszShortName = MenuOrderReadString(p, pEntryEnd);
        // A position outside the count is left out of the index. When two entries claim one
        // position, the later one gets it.
        if (e.nPosition >= 0 && e.nPosition < m_nCount)
            m_pIndex[e.nPosition] = i;
        // The next entry starts where the length says, however much of this one the reads used.
        p = pEntryEnd;
        nRead++;
    }
    // One readable entry is enough. m_nCount still includes the slots that were not reached.
    return nRead > 0;
}

BOOL CMenuOrder::SaveBytes(std::vector<BYTE>& value, MenuOrderCompareFn compare)
{
    // The sort works on entry numbers, so the names are looked up here before they are compared.
    return SaveBytes(value, [&](int a, int b) {
        return compare(m_pEntries[a].pszLongName, m_pEntries[b].pszLongName) < 0;
    });
}

// before gets two entry numbers and must be a strict ordering, FALSE for equal entries, as
// std::stable_sort requires.
BOOL CMenuOrder::SaveBytes(std::vector<BYTE>& value, const std::function<bool(int, int)>& before)
{
    if (m_nCount <= 0 || !m_pEntries)
        return FALSE;
    int* pSorted = new (std::nothrow) int[(size_t)m_nCount];
    if (!pSorted)
        return FALSE;
    // Stable on the long names: equal names keep the order they came in. A
    // merge sort, as a folder may hold thousands of favorites.
    for (int i = 0; i < m_nCount; i++)
        pSorted[i] = i;
    std::stable_sort(pSorted, pSorted + m_nCount, before);
    // From here m_pIndex holds the sorted order. The menu positions survive in each entry's
    // nPosition, which is what gets written.
    delete[] m_pIndex;
    m_pIndex = pSorted;

    // The 12 bytes are the total, the number after it and the count. The 8 bytes ahead of them are
    // not part of the total and are added to the buffer size below.
    m_nTotal = 12;
    for (int i = 0; i < m_nCount; i++) {
        MenuOrderEntry& e = m_pEntries[i];
        // Fixed fields and the closing zeros take 28 bytes, the two terminators 2. "News.url"
        // without a short name gives 8 + 0 + 2 + 28 = 38, so a value with that entry alone has a
        // total of 50 and 58 bytes. The writes below are unchecked, so this sum must change along
        // with them.
        e.nLength = (int)(NameLength(e.pszLongName) + NameLength(e.pszShortName) + 2 + 28);
        m_nTotal += e.nLength;
    }
    try {
        value.assign((size_t)m_nTotal + 8, 0);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    BYTE* p = value.data();
    MenuOrderWriteDword(p, 8);
    MenuOrderWriteDword(p, 2);
    MenuOrderWriteDword(p, (DWORD)m_nTotal);
    MenuOrderWriteDword(p, 1);
    MenuOrderWriteDword(p, (DWORD)m_nCount);
    // Folders are written first, then files, each group in sorted order.
    for (WORD wType : {(WORD)MENUORDER_TYPE_FOLDER, (WORD)MENUORDER_TYPE_FILE}) {
        for (int k = 0; k < m_nCount; k++) {
            const MenuOrderEntry& e = m_pEntries[m_pIndex[k]];
            if (e.wType != wType)
                continue;
            MenuOrderWriteDword(p, (DWORD)e.nLength);
            MenuOrderWriteDword(p, (DWORD)e.nPosition);
            // This size runs from its own field to the end of the short name: 14 bytes of fields,
            // 2 terminators and the names. For "News.url" it is 24, and the two length fields
            // before it and 6 zero bytes after it make up the 38.
            MenuOrderWriteWord(p, (WORD)(16 + NameLength(e.pszLongName) + NameLength(e.pszShortName)));
            MenuOrderWriteWord(p, e.wType);
            MenuOrderWriteDword(p, e.dwFileSize);
            MenuOrderWriteWord(p, e.wDosDate);
            MenuOrderWriteWord(p, e.wDosTime);
            MenuOrderWriteWord(p, e.wAttributes);
            // Absent names are written as their terminator alone.
            MenuOrderWriteString(p, e.pszLongName ? e.pszLongName : "");
            MenuOrderWriteString(p, e.pszShortName ? e.pszShortName : "");
            MenuOrderWriteWord(p, 0);
            MenuOrderWriteDword(p, 0);
        }
    }
    return TRUE;
}

// ---- ordering a folder listing

namespace {

// The names of a listing sorted by compareNoCase, equal names in listing
// order, so that each name of the order value is found by a binary search
// instead of a scan of the whole listing: a folder of thousands of
// favorites would otherwise cost millions of comparisons.
class NameIndex {
public:
    NameIndex(std::vector<const char*> names, MenuOrderCompareFn compareNoCase)
        : m_names(std::move(names)), m_taken(m_names.size(), false), m_compare(compareNoCase)
    {
        for (size_t i = 0; i < m_names.size(); i++)
            m_sorted.push_back(i);
        // Listing numbers are sorted, not the names, so that Take can return a place in the
        // listing.
        std::stable_sort(m_sorted.begin(), m_sorted.end(),
                         [&](size_t a, size_t b) { return m_compare(m_names[a], m_names[b]) < 0; });
    }
    // The first name of the listing, not yet taken, equal to pszName; it is
    // taken. -1 when there is none.
    std::ptrdiff_t Take(const char* pszName)
    {
        // The search must use the same comparison as the sort. For the names "b", "A", "a" the
        // sorted numbers are 1, 2, 0: Take("a") gives 1, then 2, then -1.
        auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), pszName,
                                   [&](size_t i, const char* psz) { return m_compare(m_names[i], psz) < 0; });
        for (; it != m_sorted.end() && m_compare(m_names[*it], pszName) == 0; ++it) {
            if (!m_taken[*it]) {
                m_taken[*it] = true;
                return (std::ptrdiff_t)*it;
            }
        }
        return -1;
    }
    bool Taken(size_t i) const { return m_taken[i]; }

private:
    // These are the caller's pointers, not copies, so the strings must outlive the index. m_taken
    // is sized from m_names in the constructor, so m_names must stay declared before it.
    std::vector<const char*> m_names;
    std::vector<size_t> m_sorted;
    std::vector<bool> m_taken;
    MenuOrderCompareFn m_compare;
};

} // namespace

std::vector<FavoriteListItem> OrderFavoriteItems(const CMenuOrder* pOrder, const std::vector<CString>& folders,
                                                 const std::vector<FavoriteListItem>& links,
                                                 MenuOrderCompareFn compareCase, MenuOrderCompareFn compareNoCase)
{
    std::vector<FavoriteListItem> result;
    std::vector<const char*> linkNames, folderNames;
    // By reference, as the pointers collected here must lead into the caller's strings and not
    // into a loop copy.
    for (const FavoriteListItem& link : links)
        linkNames.push_back(link.strName);
    for (const CString& strFolder : folders)
        folderNames.push_back(strFolder);
    NameIndex linkIndex(linkNames, compareNoCase);
    NameIndex folderIndex(folderNames, compareNoCase);
    if (pOrder && pOrder->m_nCount > 0 && pOrder->m_pEntries && pOrder->m_pIndex) {
        for (int p = 0; p < pOrder->m_nCount; p++) {
            // Several positions may refer to the same entry, but Take gives out each listing item
            // once, so none is listed twice.
            int nEntry = pOrder->m_pIndex[p];
            if (nEntry < 0 || nEntry >= pOrder->m_nCount)
                continue;
            const MenuOrderEntry& e = pOrder->m_pEntries[nEntry];
            const char* pszName = e.pszLongName;
            if (!pszName || !*pszName)
                continue;
            WORD a = e.wAttributes;
            // Attributes of 0 leave the kind open: a link of that name is tried first, then a
            // folder. The continue after a match keeps one entry from taking both.
            if (a == 0 || a == MENUORDER_ATTR_FILE) {
                std::ptrdiff_t k = linkIndex.Take(pszName);
                if (k >= 0) {
                    result.push_back(links[(size_t)k]);
                    continue;
                }
            }
            if (a == 0 || a == MENUORDER_ATTR_FOLDER || a == 0x14) {
                std::ptrdiff_t k = folderIndex.Take(pszName);
                if (k >= 0) {
                    FavoriteListItem item;
                    item.strName = folders[(size_t)k];
                    item.bFolder = TRUE;
                    result.push_back(item);
                }
            }
        }
    }
    // Items the order did not name, such as newly added ones, would otherwise be missing from the
    // result. Names in the order that the listing lacks are simply dropped.
    std::vector<CString> restFolders;
    for (size_t i = 0; i < folders.size(); i++) {
        if (!folderIndex.Taken(i))
            restFolders.push_back(folders[i]);
    }
    std::vector<FavoriteListItem> restLinks;
    for (size_t i = 0; i < links.size(); i++) {
        if (!linkIndex.Taken(i))
            restLinks.push_back(links[i]);
    }
    // The remaining folders are sorted with compareCase, the links with compareNoCase. Under
    // MenuOrderCompareBytes the folder "Zoo" comes before "art".
    std::stable_sort(restFolders.begin(), restFolders.end(),
                     [&](const CString& a, const CString& b) { return compareCase(a, b) < 0; });
    std::stable_sort(restLinks.begin(), restLinks.end(), [&](const FavoriteListItem& a, const FavoriteListItem& b) {
        return compareNoCase(a.strName, b.strName) < 0;
    });
    for (const CString& strFolder : restFolders) {
        FavoriteListItem item;
        item.strName = strFolder;
        item.bFolder = TRUE;
        result.push_back(item);
    }
    result.insert(result.end(), restLinks.begin(), restLinks.end());
    return result;
}

// ---- column breaks of long menus

std::vector<int> MenuColumnBreaks(int nItems, int nExtra, int cyItem, int cyAvailable)
{
    std::vector<int> breaks;
    int nTotal = nItems + nExtra;
    // The product is formed in 64 bits so that a large count cannot overflow. A menu that fits in
    // one column gets no breaks.
    if (nItems <= 0 || cyItem <= 0 || cyAvailable <= 0 || (long long)cyItem * nTotal <= cyAvailable)
        return breaks;
    int nPer = cyAvailable / cyItem;
    // The extra entries take up height but have no item number, so they bring the first break
    // forward. With 12 items, 2 extra, height 20 and 100 available, nPer is 5 and the first break
    // is 4.
    int nBreak = nPer + 1 - nExtra;
    for (;;) {
        if (nBreak >= nItems)
            break;
        // With more extra entries than fit in a column the first values are 0 or less; they name
        // no item and are passed over.
        if (nBreak > 0)
            breaks.push_back(nBreak);
        // Stops once the rest fits. In the example 10 entries remain after break 4 and need 200,
        // so 10 is added; the last 4 need 80, and the result is 4, 10.
        if ((long long)(nTotal - nBreak) * cyItem <= cyAvailable)
            break;
        // The added 1 keeps the loop moving even when nPer is 0, an item taller than the space
        // available.
        nBreak += nPer + 1;
    }
    return breaks;
}
