// The favorites order as the shell keeps it: one binary "Order" value per
// folder under the MenuOrder key, the codec of that value, and the rule that
// orders a folder listing by it. The codec works on the value's bytes; the
// registry reading and writing is in favorites/MenuOrder.cpp.
#pragma once

#include "base/CString.h"
#include "base/CharModel.h"

#include <cstddef>
#include <functional>
#include <vector>

// Type words and attribute words of an entry.
enum : WORD {
    MENUORDER_TYPE_FOLDER = 0x31,
    MENUORDER_TYPE_FILE = 0x32,
    MENUORDER_TYPE_WIDE_NAME = 0x04,   // bit of the low byte: the long name is UTF-16
    MENUORDER_ATTR_FOLDER = 0x10,
    MENUORDER_ATTR_FILE = 0x20,
};

// Header: 8, 2, total, header word, count (four bytes each).
const int kMenuOrderHeaderSize = 20;
// Entry length, position, item size, type, file size, date, time, attributes.
const int kMenuOrderEntryFixedSize = 22;

// Text comparison of the ordering and the saving: lstrcmpA / lstrcmpiA on
// Windows, byte and case-folded byte order elsewhere.
typedef int (*MenuOrderCompareFn)(const char* a, const char* b);
int MenuOrderCompareBytes(const char* a, const char* b);
int MenuOrderCompareNoCase(const char* a, const char* b);

struct MenuOrderEntry {
    MenuOrderEntry() = default;
    MenuOrderEntry(const MenuOrderEntry&) = delete;
    MenuOrderEntry& operator=(const MenuOrderEntry&) = delete;
    ~MenuOrderEntry();

    int nLength = 0;
    int nPosition = 0;
    WORD wItemSize = 0;
    WORD wType = 0;
    DWORD dwFileSize = 0;
    WORD wDosDate = 0;
    WORD wDosTime = 0;
    WORD wAttributes = 0;
    char* pszLongName = nullptr;    // heap copy, NULL when absent
    char* pszShortName = nullptr;   // heap copy, NULL when absent
};

// Replaces a name of an entry with a heap copy (NULL or "" clears it).
void SetMenuOrderName(char*& pszName, const char* pszValue);

// Cursor helpers: each reads at p and advances it; pBound (NULL: none) is the
// first byte it may not read.
DWORD MenuOrderReadDword(const BYTE*& p, const BYTE* pBound);
WORD MenuOrderReadWord(const BYTE*& p, const BYTE* pBound);
char* MenuOrderReadString(const BYTE*& p, const BYTE* pBound);
// The UTF-16 name converted with the ANSI code page; afterwards the cursor
// stands on the first non-zero byte after the terminator (or the bound).
char* MenuOrderReadWideString(const BYTE*& p, const BYTE* pBound);
void MenuOrderWriteWord(BYTE*& p, WORD w);
void MenuOrderWriteDword(BYTE*& p, DWORD dw);
void MenuOrderWriteString(BYTE*& p, const char* psz);

class CMenuOrder {
public:
    CMenuOrder() = default;
    CMenuOrder(const CMenuOrder&) = delete;
    CMenuOrder& operator=(const CMenuOrder&) = delete;
    ~CMenuOrder();

    // The folder's value in the registry (Windows only); TRUE when at least
    // one entry was read.
    BOOL Load(LPCTSTR lpszRelativeFolder);
    // FALSE when there is no entry or the key or the buffer cannot be had.
    BOOL Save(LPCTSTR lpszRelativeFolder);

    // Discards what was held, then reads a value's bytes; TRUE when at least
    // one entry was read. Never reads outside [pData, pData + cb).
    BOOL LoadBytes(const BYTE* pData, size_t cb);
    // The value Save writes: folders, then files, each group in the order
    // of compare on the long names. FALSE (nothing written) without entries
    // or memory.
    BOOL SaveBytes(std::vector<BYTE>& value, MenuOrderCompareFn compare = MenuOrderCompareNoCase);
    // The same with the entries ranked by before(a, b): entry a goes before
    // entry b; it must order as compare would on their long names.
    BOOL SaveBytes(std::vector<BYTE>& value, const std::function<bool(int, int)>& before);

    // Makes room for nCount fresh entries (the old ones are freed); FALSE
    // without memory.
    BOOL SetCount(int nCount);
    void Clear();

    // The registry key below HKEY_CURRENT_USER that holds the folders' keys,
    // with its trailing backslash; tests point it at a key of their own.
    static const char* s_pszBaseKey;
    static CString KeyOf(LPCTSTR lpszRelativeFolder);

    int m_nTotal = 0;
    int m_nHeader = 0;
    int m_nCount = 0;
    MenuOrderEntry* m_pEntries = nullptr;
    int* m_pIndex = nullptr;          // m_pIndex[p]: the entry shown at position p
    CString m_strKey;
};

// One item of a scanned folder: a sub-folder by its name, or a link by its
// file name with the identifier the caller gave it.
struct FavoriteListItem {
    CString strName;
    BOOL bFolder = FALSE;
    int nId = 0;
};

// The items in display order: those the order value places, in its
// positions (names matched by compareNoCase); then the other folders sorted
// by compareCase, then the other links by compareNoCase. pOrder NULL (or
// empty): no value.
std::vector<FavoriteListItem> OrderFavoriteItems(const CMenuOrder* pOrder, const std::vector<CString>& folders,
                                                 const std::vector<FavoriteListItem>& links,
                                                 MenuOrderCompareFn compareCase = MenuOrderCompareBytes,
                                                 MenuOrderCompareFn compareNoCase = MenuOrderCompareNoCase);

// Where a long menu gets its column breaks: positions of the items (counted
// before nExtra items are put on top) that start a new column, when nItems +
// nExtra items of cyItem pixels do not fit into cyAvailable.
std::vector<int> MenuColumnBreaks(int nItems, int nExtra, int cyItem, int cyAvailable);
