/*
 * Finds the local file behind an address in the WinINet cache and reports it only while that file
 * still exists on disk. Callers go through a replaceable function pointer that starts out at this
 * lookup.
 */
#include "tools/UrlCache.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

namespace {

BOOL FindSystemUrlCacheFile(const CString& strUrl, CString& strLocalFile)
{
    strLocalFile.Empty();
    if (strUrl.IsEmpty())
        return FALSE;
    DWORD dwSize = 4096;
    std::vector<char> buffer(dwSize);
    // The first pass offers 4096 bytes. If an entry needs 6000, the call fails and leaves 6000 in
    // dwNeeded, and the second pass repeats it with a buffer of that size.
    for (int nTry = 0; nTry < 2; nTry++) {
        auto* pInfo = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
        pInfo->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOA);
        DWORD dwNeeded = (DWORD)buffer.size();
        if (::GetUrlCacheEntryInfoA(strUrl, pInfo, &dwNeeded)) {
            if (!pInfo->lpszLocalFileName || !*pInfo->lpszLocalFileName)
                return FALSE;
            // An entry whose file went away is no copy.
            if (::GetFileAttributesA(pInfo->lpszLocalFileName) == INVALID_FILE_ATTRIBUTES)
                return FALSE;
            strLocalFile = pInfo->lpszLocalFileName;
            return TRUE;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || dwNeeded <= buffer.size())
            return FALSE;
        buffer.resize(dwNeeded);
    }
    return FALSE;
}

} // namespace

BOOL (*g_pfnFindUrlCacheFile)(const CString& strUrl, CString& strLocalFile) = FindSystemUrlCacheFile;
