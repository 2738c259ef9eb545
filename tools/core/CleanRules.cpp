/*
 * Decides from type bits and name prefixes which cache entries a clean deletes, recognises the
 * registry names of typed addresses and turns a mask into an ordered list of operations. It
 * deletes nothing itself. CacheEntryToDelete tests the type as widened by EffectiveCacheEntryType,
 * so the source name counts even where the reported bits are silent.
 */
#include "tools/core/CleanRules.h"

#include <cctype>
#include <cstring>

namespace {

bool StartsWithNoCase(const char* psz, const char* pszPrefix)
{
    // If psz is the shorter text, its terminating zero differs from the prefix character and ends
    // the loop before anything behind it is read.
    for (; *pszPrefix; psz++, pszPrefix++) {
        if (std::tolower((unsigned char)*psz) != std::tolower((unsigned char)*pszPrefix))
            return false;
    }
    return true;
}

} // namespace

const CleanAllBox kCleanAllBoxes[7] = {
    {CLEAN_COOKIES, 1313},       {CLEAN_HISTORY, 1314},       {CLEAN_CACHE, 1315},     {CLEAN_FORM_DATA, 1316},
    {CLEAN_TYPED_ADDRESS, 1317}, {CLEAN_TYPED_SEARCH, 1318}, {CLEAN_UNDO_CLOSE, 1319},
};

DWORD EffectiveCacheEntryType(DWORD dwType, const char* pszSourceUrl)
{
    if (!pszSourceUrl)
        return dwType;
    if (StartsWithNoCase(pszSourceUrl, "Cookie:"))
        dwType |= kCookieCacheEntry;
    // No web address begins with a colon; the history's day containers do.
    if (StartsWithNoCase(pszSourceUrl, "Visited:") || pszSourceUrl[0] == ':')
        dwType |= kUrlHistoryCacheEntry;
    return dwType;
}

bool CacheEntryToDelete(DWORD dwType, const char* pszSourceUrl, DWORD dwTypeMask, bool bInclude)
{
    if (!pszSourceUrl || !*pszSourceUrl)
        return false;
    DWORD dwEffective = EffectiveCacheEntryType(dwType, pszSourceUrl);
    // This test must stay ahead of the zero-mask case, which would otherwise take history entries
    // too.
    if (dwEffective & kUrlHistoryCacheEntry)
        return false;
    if (dwTypeMask == 0)
        return true;
    bool bHasBit = (dwEffective & dwTypeMask) != 0;
    // With kCookieCacheEntry as the mask, bInclude set picks the cookies and bInclude clear picks
    // the entries that are not cookies.
    return bInclude ? bHasBit : !bHasBit;
}

bool IsTypedUrlValueName(const char* pszName)
{
    if (!pszName || !StartsWithNoCase(pszName, "url"))
        return false;
    const char* pszNumber = pszName + 3;
    // A bare "url" has no number and is refused; "URL12" passes and "url1a" does not.
    if (!*pszNumber)
        return false;
    for (const char* p = pszNumber; *p; p++) {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

std::vector<CleanItem> CleanAllOrder(DWORD dwMask)
{
    static const CleanItem kOrder[] = {CLEAN_CACHE,         CLEAN_COOKIES,      CLEAN_FORM_DATA,  CLEAN_HISTORY,
                                       CLEAN_TYPED_ADDRESS, CLEAN_TYPED_SEARCH, CLEAN_UNDO_CLOSE};
    std::vector<CleanItem> order;
    for (CleanItem item : kOrder) {
        if (dwMask & item)
            order.push_back(item);
    }
    return order;
}
