// What the clean-up of browsing traces removes: which URL-cache entries a
// cache or cookie clean deletes, which registry values are typed addresses,
// and what Clean All runs for its mask, in its order.
#pragma once

#include "base/CString.h"

#include <vector>

// WinINet's entry types, as the cache reports them.
inline constexpr DWORD kCookieCacheEntry = 0x00100000;      // COOKIE_CACHE_ENTRY
inline constexpr DWORD kUrlHistoryCacheEntry = 0x00200000;  // URLHISTORY_CACHE_ENTRY

// The containers walked: the content entries (no pattern) and the cookies,
// which Windows lists only for their own pattern.
inline constexpr const char* kCacheContainerPatterns[] = {nullptr, "Cookie:"};

// The entry's type with what its source name says: "Cookie:" names a
// cookie, "Visited:" and the day containers' ":" names history.
DWORD EffectiveCacheEntryType(DWORD dwType, const char* pszSourceUrl);

// bInclude: delete the entries with a type bit of dwTypeMask; clear: those
// without one. A zero mask takes every entry. History entries are never
// deleted here: they are Clean History's.
bool CacheEntryToDelete(DWORD dwType, const char* pszSourceUrl, DWORD dwTypeMask, bool bInclude);

// "url" and a decimal number, without regard to case.
bool IsTypedUrlValueName(const char* pszName);

// The bits of "CleanAllMode" and the Clean All boxes.
enum CleanItem : DWORD {
    CLEAN_COOKIES = 1,
    CLEAN_HISTORY = 2,
    CLEAN_CACHE = 4,
    CLEAN_FORM_DATA = 8,
    CLEAN_TYPED_ADDRESS = 16,
    CLEAN_TYPED_SEARCH = 32,
    CLEAN_UNDO_CLOSE = 64,
};
inline constexpr DWORD kCleanAllItems = 127;

// The box of each bit, in bit order.
struct CleanAllBox {
    DWORD dwBit;
    int nControl;
};
extern const CleanAllBox kCleanAllBoxes[7];

// The operations of a mask in the order they run: cache, cookies, form
// data, history, typed addresses, typed search keywords, undo close.
std::vector<CleanItem> CleanAllOrder(DWORD dwMask);
